// The instruction set decoded by the fields of the opcode byte (x: bits 7-6,
// y: 5-3, z: 2-0, p: y / 2, q: y % 2), so that each family is one case.
#include "play/z80.h"

#include <utility>

#include "play/z80_decoding.h"

namespace play {
namespace {

// Flags that depend on a result byte alone, worked out at compile time so each instruction looks
// them up by the byte. 0x00 gives Z, and in sz53p P/V as well, since zero set bits are an even
// count; 0x80 gives S.
struct FlagTables {
  std::array<std::uint8_t, 256> sz53{};   // S, Z and bits 5 and 3 of a result
  std::array<std::uint8_t, 256> sz53p{};  // the same with even parity as P/V
  constexpr FlagTables() {
    for (int value = 0; value < 256; ++value) {
      int ones = 0;
      for (int bit = 0; bit < 8; ++bit) ones += (value >> bit) & 1;
      const auto flags = static_cast<std::uint8_t>((value & (kFlagS | kFlag5 | kFlag3)) |
                                                   (value == 0 ? kFlagZ : 0));
      sz53[static_cast<std::size_t>(value)] = flags;
      sz53p[static_cast<std::size_t>(value)] =
          static_cast<std::uint8_t>(flags | ((ones & 1) == 0 ? kFlagPV : 0));
    }
  }
};
constexpr FlagTables kFlags;

// True when the byte has an even number of set bits; bits above the low 8 are masked off.
[[gnu::always_inline]] inline bool EvenParity(int value) {
  return (kFlags.sz53p[value & 0xFF] & kFlagPV) != 0;
}

[[gnu::always_inline]] inline std::uint8_t Low(std::uint16_t pair) {
  return static_cast<std::uint8_t>(pair);
}
[[gnu::always_inline]] inline std::uint8_t High(std::uint16_t pair) {
  return static_cast<std::uint8_t>(pair >> 8);
}
[[gnu::always_inline]] inline void SetHigh(std::uint16_t& pair, std::uint8_t value) {
  pair = static_cast<std::uint16_t>((pair & 0x00FF) | (value << 8));
}
[[gnu::always_inline]] inline void SetLow(std::uint16_t& pair, std::uint8_t value) {
  pair = static_cast<std::uint16_t>((pair & 0xFF00) | value);
}
// The displacement is signed and the sum wraps in 16 bits: 0x8000 with 0xFE gives 0x7FFE, 0xFFFF
// with 0x01 gives 0x0000.
[[gnu::always_inline]] inline std::uint16_t Offset(std::uint16_t address,
                                                   std::uint8_t displacement) {
  return static_cast<std::uint16_t>(address + static_cast<std::int8_t>(displacement));
}

// The processor while it runs: a local object of the function running it,
// every member inlined there and nothing taking its address, so that the
// compiler keeps the registers in the machine's own instead of going through
// memory at each instruction. Its state is copied in and, by Finish, out.
class Running {
 public:
  // Copies the registers, the interrupt block and the clock into members and keeps pointers to
  // their homes for Finish; memory and ports are used in place, not copied. Bit 7 of R is set
  // apart at once.
  Running(Z80Registers& regs, Z80Memory& memory, Z80Ports& ports, bool& interrupt_blocked,
          std::int64_t& clock)
      : home_(&regs),
        blocked_home_(&interrupt_blocked),
        clock_home_(&clock),
        memory_(memory.data()),
        ports_(&ports),
        regs_(regs),
        r7_(static_cast<std::uint8_t>(regs.r & 0x80)),
        interrupt_blocked_(interrupt_blocked),
        clock_(clock) {}

  // Without it the run's work on the registers, the block and the clock is lost; R is rebuilt from
  // its counted low bits and the kept bit 7.
  void Finish() {
    *home_ = regs_;
    home_->r = R();
    *blocked_home_ = interrupt_blocked_;
    *clock_home_ = clock_;
  }

  // What the processor does (see z80.h); Idle is a halted one's step.
  [[gnu::always_inline]] inline int Idle();
  void RunUntil(std::int64_t end);
  [[gnu::always_inline]] inline int Interrupt(std::uint8_t bus);
  [[gnu::always_inline]] std::int64_t& clock() { return clock_; }

  enum class Index { kHL, kIX, kIY };

 private:
  // The machine's ports see the clock at the instruction writing them.
  [[gnu::always_inline]] Z80Ports& PortsAt() {
    *clock_home_ = clock_;
    return *ports_;
  }
  // PC wraps from 0xFFFF to 0x0000 through its 16-bit type.
  [[gnu::always_inline]] std::uint8_t Fetch() { return memory_[regs_.pc++]; }
  // Low byte first, as the processor stores words.
  [[gnu::always_inline]] inline std::uint16_t FetchWord();
  [[gnu::always_inline]] inline std::uint16_t ReadWord(std::uint16_t address) const;
  [[gnu::always_inline]] inline void WriteWord(std::uint16_t address, std::uint16_t value);
  [[gnu::always_inline]] inline void Push(std::uint16_t value);
  [[gnu::always_inline]] inline std::uint16_t Pop();
  // R counts in its low 7 bits and keeps bit 7 as written: here it counts
  // in all 8 and bit 7 is kept apart, which makes the count one add.
  [[gnu::always_inline]] void BumpR() { ++regs_.r; }
  // R as a program reads it: the count's low 7 bits with bit 7 as last written. A count of 0xFF
  // with r7_ 0 reads as 0x7F.
  [[gnu::always_inline]] std::uint8_t R() const {
    return static_cast<std::uint8_t>((regs_.r & 0x7F) | r7_);
  }

  template <Index kIndex>
  [[gnu::always_inline]] inline int IndexedStep();
  template <Index kIndex>
  [[gnu::always_inline]] inline int Main(std::uint8_t op);
  template <Index kIndex, int kOp>
  [[gnu::always_inline]] inline int Op();
  template <Index kIndex>
  [[gnu::always_inline]] inline std::uint16_t& IndexPair();
  template <Index kIndex>
  [[gnu::always_inline]] inline std::uint16_t OperandAddress();
  template <Index kIndex>
  [[gnu::always_inline]] inline std::uint8_t Get8(int r);
  template <Index kIndex>
  [[gnu::always_inline]] inline void Set8(int r, std::uint8_t value);
  [[gnu::always_inline]] inline std::uint16_t PairValue(int p, std::uint16_t hl_like) const;
  [[gnu::always_inline]] inline void SetPair(int p, std::uint16_t& hl_like, std::uint16_t value);

  [[gnu::always_inline]] inline int Prefixed(std::uint8_t op);  // after CB
  [[gnu::always_inline]] inline int IndexedBits(std::uint16_t address,
                                                std::uint8_t op);  // DD CB d op
  [[gnu::always_inline]] inline int Extended(std::uint8_t op);     // after ED

  [[gnu::always_inline]] inline void Alu(int operation, std::uint8_t value);
  [[gnu::always_inline]] inline std::uint8_t Inc8(std::uint8_t value);
  [[gnu::always_inline]] inline std::uint8_t Dec8(std::uint8_t value);
  [[gnu::always_inline]] inline std::uint8_t Rotate(int operation, std::uint8_t value);
  [[gnu::always_inline]] inline void Bit(int bit, std::uint8_t value, std::uint8_t undocumented);
  [[gnu::always_inline]] inline std::uint16_t Add16(std::uint16_t to, std::uint16_t value);
  [[gnu::always_inline]] inline void Adc16(std::uint16_t value);
  [[gnu::always_inline]] inline void Sbc16(std::uint16_t value);
  [[gnu::always_inline]] inline bool Condition(int condition) const;
  [[gnu::always_inline]] inline void Daa();

  [[gnu::always_inline]] inline void BlockLoad(int step);
  [[gnu::always_inline]] inline void BlockCompare(int step);
  [[gnu::always_inline]] inline void BlockIn(int step);
  [[gnu::always_inline]] inline void BlockOut(int step);

  Z80Registers* home_;
  bool* blocked_home_;
  std::int64_t* clock_home_;
  std::uint8_t* memory_;
  Z80Ports* ports_;
  // Working copies of the state the pointers above point to.
  Z80Registers regs_;
  // Bit 7 of R as last loaded; bit 7 of the count in regs_.r is never read.
  std::uint8_t r7_;
  // Set by EI and by an index prefix that IndexedStep ends at once; cleared as each next
  // instruction is dispatched, and by Idle.
  bool interrupt_blocked_;
  std::int64_t clock_;
};

}  // namespace

std::uint16_t Running::FetchWord() {
  const std::uint8_t low = Fetch();
  return static_cast<std::uint16_t>(low | (Fetch() << 8));
}

std::uint16_t Running::ReadWord(std::uint16_t address) const {
  // The second address wraps: a word at 0xFFFF takes its high byte from 0x0000.
  return static_cast<std::uint16_t>(memory_[address] |
                                    (memory_[static_cast<std::uint16_t>(address + 1)] << 8));
}

void Running::WriteWord(std::uint16_t address, std::uint16_t value) {
  memory_[address] = Low(value);
  memory_[static_cast<std::uint16_t>(address + 1)] = High(value);
}

// SP falls by 2 before the write, wrapping: from SP 0x0001 the word goes to 0xFFFF and 0x0000.
void Running::Push(std::uint16_t value) {
  regs_.sp = static_cast<std::uint16_t>(regs_.sp - 2);
  WriteWord(regs_.sp, value);
}

// Reads at SP, then SP rises by 2, wrapping as in Push.
std::uint16_t Running::Pop() {
  const std::uint16_t value = ReadWord(regs_.sp);
  regs_.sp = static_cast<std::uint16_t>(regs_.sp + 2);
  return value;
}

// Chosen at compile time: under DD the instruction's HL is IX, under FD IY, else HL itself.
template <Running::Index kIndex>
std::uint16_t& Running::IndexPair() {
  if constexpr (kIndex == Index::kIX) {
    return regs_.ix;
  } else if constexpr (kIndex == Index::kIY) {
    return regs_.iy;
  } else {
    return regs_.hl;
  }
}

// (HL), or (IX+d) with its displacement fetched; MEMPTR takes IX+d.
template <Running::Index kIndex>
std::uint16_t Running::OperandAddress() {
  if constexpr (kIndex == Index::kHL) {
    return regs_.hl;
  } else {
    // The displacement byte follows the opcode, so fetching it here moves PC past it.
    regs_.wz = Offset(IndexPair<kIndex>(), Fetch());
    return regs_.wz;
  }
}

// Registers by their 3-bit number; 6, (HL), is memory and never asked for.
// Under a DD or FD prefix H and L are the index register's halves.
template <Running::Index kIndex>
std::uint8_t Running::Get8(int r) {
  switch (r) {
    case 0:
      return High(regs_.bc);
    case 1:
      return Low(regs_.bc);
    case 2:
      return High(regs_.de);
    case 3:
      return Low(regs_.de);
    case 4:
      return High(IndexPair<kIndex>());
    case 5:
      return Low(IndexPair<kIndex>());
    default:
      return regs_.a;
  }
}

template <Running::Index kIndex>
void Running::Set8(int r, std::uint8_t value) {
  switch (r) {
    case 0:
      SetHigh(regs_.bc, value);
      break;
    case 1:
      SetLow(regs_.bc, value);
      break;
    case 2:
      SetHigh(regs_.de, value);
      break;
    case 3:
      SetLow(regs_.de, value);
      break;
    case 4:
      SetHigh(IndexPair<kIndex>(), value);
      break;
    case 5:
      SetLow(IndexPair<kIndex>(), value);
      break;
    default:
      regs_.a = value;
      break;
  }
}

// BC, DE, HL (or the index register), SP by their 2-bit number. By value,
// not by reference: a register chosen as it runs (ED's instructions) by
// reference would keep all four in memory.
std::uint16_t Running::PairValue(int p, std::uint16_t hl_like) const {
  switch (p) {
    case 0:
      return regs_.bc;
    case 1:
      return regs_.de;
    case 2:
      return hl_like;
    default:
      return regs_.sp;
  }
}

void Running::SetPair(int p, std::uint16_t& hl_like, std::uint16_t value) {
  switch (p) {
    case 0:
      regs_.bc = value;
      break;
    case 1:
      regs_.de = value;
      break;
    case 2:
      hl_like = value;
      break;
    default:
      regs_.sp = value;
      break;
  }
}

// Conditions by their 3-bit field: NZ Z NC C PO PE P M. The upper two bits choose the flag, bit 0
// whether it must be set: 5, PE, is true when P/V is set.
bool Running::Condition(int condition) const {
  static constexpr std::uint8_t kTested[4] = {kFlagZ, kFlagC, kFlagPV, kFlagS};
  const bool set = (regs_.f & kTested[condition >> 1]) != 0;
  return (condition & 1) != 0 ? set : !set;
}

// The eight operations by the y field: ADD ADC SUB SBC AND XOR OR CP. Carry is bit 8 of the wide
// result, half-carry bit 4 of a ^ value ^ result, and overflow, moved from bit 7 to P/V, means
// both operands shared a sign the result lacks. 0x7F + 0x01 gives 0x80 with S, H and P/V set and
// no carry.
void Running::Alu(int operation, std::uint8_t value) {
  const unsigned a = regs_.a;
  const unsigned carry = regs_.f & kFlagC;
  unsigned result = 0;
  switch (operation) {
    case 0:  // ADD
    case 1:  // ADC
      result = a + value + (operation == 1 ? carry : 0);
      regs_.f = static_cast<std::uint8_t>(kFlags.sz53[result & 0xFF] | ((result >> 8) & kFlagC) |
                                          ((a ^ value ^ result) & kFlagH) |
                                          (((a ^ ~value) & (a ^ result) & 0x80) >> 5));
      regs_.a = static_cast<std::uint8_t>(result);
      return;
    case 2:  // SUB
    case 3:  // SBC
    case 7:  // CP: bits 5 and 3 from the operand, not the result
      // Unsigned wrap puts the borrow in bit 8: 0x00 - 0x01 leaves 0xFFFFFFFF, so A becomes 0xFF
      // with S, H, N and C.
      result = a - value - (operation == 3 ? carry : 0);
      regs_.f = static_cast<std::uint8_t>(
          (operation == 7
               ? (kFlags.sz53[result & 0xFF] & (kFlagS | kFlagZ)) | (value & (kFlag5 | kFlag3))
               : kFlags.sz53[result & 0xFF]) |
          ((result >> 8) & kFlagC) | kFlagN | ((a ^ value ^ result) & kFlagH) |
          (((a ^ value) & (a ^ result) & 0x80) >> 5));
      if (operation != 7) regs_.a = static_cast<std::uint8_t>(result);
      return;
    // AND always sets H; XOR and OR clear it; all three clear C and N and take parity.
    case 4:
      regs_.a = static_cast<std::uint8_t>(a & value);
      regs_.f = static_cast<std::uint8_t>(kFlags.sz53p[regs_.a] | kFlagH);
      return;
    case 5:
      regs_.a = static_cast<std::uint8_t>(a ^ value);
      regs_.f = kFlags.sz53p[regs_.a];
      return;
    default:
      regs_.a = static_cast<std::uint8_t>(a | value);
      regs_.f = kFlags.sz53p[regs_.a];
      return;
  }
}

// C is kept; H when the low nibble wrapped to 0, P/V only for 0x7F becoming 0x80.
std::uint8_t Running::Inc8(std::uint8_t value) {
  const auto result = static_cast<std::uint8_t>(value + 1);
  regs_.f = static_cast<std::uint8_t>((regs_.f & kFlagC) | kFlags.sz53[result] |
                                      ((result & 0x0F) == 0 ? kFlagH : 0) |
                                      (result == 0x80 ? kFlagPV : 0));
  return result;
}

// C is kept and N set; H when the low nibble borrowed to 0xF, P/V only for 0x80 becoming 0x7F.
std::uint8_t Running::Dec8(std::uint8_t value) {
  const auto result = static_cast<std::uint8_t>(value - 1);
  regs_.f = static_cast<std::uint8_t>((regs_.f & kFlagC) | kFlagN | kFlags.sz53[result] |
                                      ((result & 0x0F) == 0x0F ? kFlagH : 0) |
                                      (result == 0x7F ? kFlagPV : 0));
  return result;
}

// RLC RRC RL RR SLA SRA SLL SRL, as the CB page numbers them.
std::uint8_t Running::Rotate(int operation, std::uint8_t byte_in) {
  const unsigned value = byte_in;
  const unsigned carry_in = regs_.f & kFlagC;
  unsigned result = 0;
  unsigned carry_out = 0;
  switch (operation) {
    case 0:
      result = (value << 1) | (value >> 7);
      carry_out = value >> 7;
      break;
    case 1:
      result = (value >> 1) | (value << 7);
      carry_out = value & 1;
      break;
    case 2:
      result = (value << 1) | carry_in;
      carry_out = value >> 7;
      break;
    case 3:
      result = (value >> 1) | (carry_in << 7);
      carry_out = value & 1;
      break;
    case 4:
      result = value << 1;
      carry_out = value >> 7;
      break;
    case 5:
      result = (value >> 1) | (value & 0x80);
      carry_out = value & 1;
      break;
    // SLL: a left shift that brings in 1, so 0x80 becomes 0x01 with C set.
    case 6:
      result = (value << 1) | 1;
      carry_out = value >> 7;
      break;
    default:
      result = value >> 1;
      carry_out = value & 1;
      break;
  }
  const auto byte = static_cast<std::uint8_t>(result);
  // Each of the eight sets S, Z, 5, 3 and parity from the result, clears H and N, and takes C from
  // the bit shifted out, which carry_out holds in bit 0.
  regs_.f = static_cast<std::uint8_t>(kFlags.sz53p[byte] | carry_out);
  return byte;
}

// Z and P/V both set when the bit is clear, S only for bit 7 set, C kept, H set. Bits 5 and 3 come
// from `undocumented`: the register itself, MEMPTR's high byte for (HL), or the address's high
// byte for (IX+d).
void Running::Bit(int bit, std::uint8_t value, std::uint8_t undocumented) {
  const bool set = (value & (1 << bit)) != 0;
  regs_.f =
      static_cast<std::uint8_t>((regs_.f & kFlagC) | kFlagH | (undocumented & (kFlag5 | kFlag3)) |
                                (set ? 0 : kFlagZ | kFlagPV) | (bit == 7 && set ? kFlagS : 0));
}

// ADD HL,rr and its index forms: C from bit 16, H from the carry out of bit 11, 5 and 3 from the
// result's high byte; S, Z and P/V are kept. MEMPTR becomes the first operand plus 1.
std::uint16_t Running::Add16(std::uint16_t to, std::uint16_t value) {
  const unsigned result = unsigned{to} + value;
  regs_.wz = static_cast<std::uint16_t>(to + 1);
  regs_.f = static_cast<std::uint8_t>(
      (regs_.f & (kFlagS | kFlagZ | kFlagPV)) | ((result >> 8) & (kFlag5 | kFlag3)) |
      (((to ^ value ^ result) >> 8) & kFlagH) | ((result >> 16) & kFlagC));
  return static_cast<std::uint16_t>(result);
}

// Unlike ADD, S and Z come from the whole 16-bit result and P/V is overflow, moved from bit 15 to
// bit 2: 0x7FFF + 0x0001 sets S and P/V.
void Running::Adc16(std::uint16_t value) {
  const unsigned hl = regs_.hl;
  const unsigned result = hl + value + (regs_.f & kFlagC);
  regs_.wz = static_cast<std::uint16_t>(hl + 1);
  regs_.f = static_cast<std::uint8_t>(
      ((result >> 8) & (kFlagS | kFlag5 | kFlag3)) | ((result & 0xFFFF) == 0 ? kFlagZ : 0) |
      (((hl ^ value ^ result) >> 8) & kFlagH) |
      (((hl ^ ~unsigned{value}) & (hl ^ result) & 0x8000) >> 13) | ((result >> 16) & kFlagC));
  regs_.hl = static_cast<std::uint16_t>(result);
}

// As Adc16, with N set, and overflow when the operands' signs differ and the result's sign differs
// from HL's.
void Running::Sbc16(std::uint16_t value) {
  const unsigned hl = regs_.hl;
  const unsigned result = hl - value - (regs_.f & kFlagC);
  regs_.wz = static_cast<std::uint16_t>(hl + 1);
  regs_.f = static_cast<std::uint8_t>(
      ((result >> 8) & (kFlagS | kFlag5 | kFlag3)) | ((result & 0xFFFF) == 0 ? kFlagZ : 0) |
      kFlagN | (((hl ^ value ^ result) >> 8) & kFlagH) |
      (((hl ^ value) & (hl ^ result) & 0x8000) >> 13) | ((result >> 16) & kFlagC));
  regs_.hl = static_cast<std::uint16_t>(result);
}

// Correction 0x06 if H was set or the low digit is over 9, 0x60 if C was set or A is over 0x99;
// added after an addition, taken off after a subtraction. 0x09 + 0x08 leaves 0x11 with H, and DAA
// makes it 0x17.
void Running::Daa() {
  const std::uint8_t a = regs_.a;
  std::uint8_t correction = 0;
  std::uint8_t carry = regs_.f & kFlagC;
  if ((regs_.f & kFlagH) != 0 || (a & 0x0F) > 9) correction = 0x06;
  if (carry != 0 || a > 0x99) {
    correction |= 0x60;
    carry = kFlagC;
  }
  const bool subtract = (regs_.f & kFlagN) != 0;
  // H after the correction: after an addition, a low digit over 9 carried; after a subtraction, a
  // borrow happened only if H was set and the low digit was under 6.
  const bool half = subtract ? (regs_.f & kFlagH) != 0 && (a & 0x0F) < 6 : (a & 0x0F) > 9;
  regs_.a = static_cast<std::uint8_t>(subtract ? a - correction : a + correction);
  regs_.f = static_cast<std::uint8_t>(kFlags.sz53p[regs_.a] | (regs_.f & kFlagN) |
                                      (half ? kFlagH : 0) | carry);
}

// LDI or LDD, `step` being +1 or -1: P/V says whether BC is still non-zero, and 3 and 5 come from
// the byte moved plus A, bit 1 of that sum landing in flag 5. S, Z and C are kept.
void Running::BlockLoad(int step) {
  const std::uint8_t value = memory_[regs_.hl];
  memory_[regs_.de] = value;
  regs_.hl = static_cast<std::uint16_t>(regs_.hl + step);
  regs_.de = static_cast<std::uint16_t>(regs_.de + step);
  --regs_.bc;
  const unsigned n = value + regs_.a;
  regs_.f =
      static_cast<std::uint8_t>((regs_.f & (kFlagS | kFlagZ | kFlagC)) |
                                (regs_.bc != 0 ? kFlagPV : 0) | (n & kFlag3) | ((n << 4) & kFlag5));
}

// CPI or CPD: compares without changing A, keeps C, sets P/V while BC is non-zero; 3 and 5 come
// from A - value less H, bit 1 again landing in flag 5.
void Running::BlockCompare(int step) {
  const std::uint8_t value = memory_[regs_.hl];
  const unsigned result = unsigned{regs_.a} - value;
  regs_.hl = static_cast<std::uint16_t>(regs_.hl + step);
  regs_.wz = static_cast<std::uint16_t>(regs_.wz + step);
  --regs_.bc;
  const unsigned half = (regs_.a ^ value ^ result) & kFlagH;
  const unsigned n = result - (half != 0 ? 1 : 0);
  regs_.f = static_cast<std::uint8_t>(
      (regs_.f & kFlagC) | kFlagN | (kFlags.sz53[result & 0xFF] & (kFlagS | kFlagZ)) | half |
      (regs_.bc != 0 ? kFlagPV : 0) | (n & kFlag3) | ((n << 4) & kFlag5));
}

// INI or IND: the port is read with the old BC and B falls afterwards. H and C both mean the byte
// plus register C moved by `step` overflowed 8 bits; P/V is the parity of that sum's low 3 bits
// XOR the new B.
void Running::BlockIn(int step) {
  const std::uint8_t value = PortsAt().In(regs_.bc);
  memory_[regs_.hl] = value;
  regs_.wz = static_cast<std::uint16_t>(regs_.bc + step);
  const auto b = static_cast<std::uint8_t>(High(regs_.bc) - 1);
  SetHigh(regs_.bc, b);
  regs_.hl = static_cast<std::uint16_t>(regs_.hl + step);
  const unsigned k = value + ((Low(regs_.bc) + step) & 0xFF);
  regs_.f = static_cast<std::uint8_t>(
      ((value & 0x80) != 0 ? kFlagN : 0) | (k > 0xFF ? kFlagH | kFlagC : 0) |
      (EvenParity(static_cast<int>((k & 7) ^ b)) ? kFlagPV : 0) | kFlags.sz53[b]);
}

// OUTI or OUTD: unlike BlockIn, B falls before the write, so the port's high byte is the new B;
// the flag sum uses L after HL has moved.
void Running::BlockOut(int step) {
  const std::uint8_t value = memory_[regs_.hl];
  const auto b = static_cast<std::uint8_t>(High(regs_.bc) - 1);
  SetHigh(regs_.bc, b);
  regs_.wz = static_cast<std::uint16_t>(regs_.bc + step);
  PortsAt().Out(regs_.bc, value);
  regs_.hl = static_cast<std::uint16_t>(regs_.hl + step);
  const unsigned k = value + Low(regs_.hl);
  regs_.f = static_cast<std::uint8_t>(
      ((value & 0x80) != 0 ? kFlagN : 0) | (k > 0xFF ? kFlagH | kFlagC : 0) |
      (EvenParity(static_cast<int>((k & 7) ^ b)) ? kFlagPV : 0) | kFlags.sz53[b]);
}

// HALT runs NOPs until an interrupt.
int Running::Idle() {
  // Counts R and clears the block as a NOP would; PC stays on the instruction after HALT.
  interrupt_blocked_ = false;
  BumpR();
  return 4;
}

// Each opcode's body ends in a dispatch of its own, so that the branch
// predictor learns what tends to follow each one instead of guessing every
// instruction from one jump. Labels as values are a GCC extension that Clang
// shares; a function taking their addresses is never inlined, so it runs on
// a copy of its own.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpedantic"
#define TUNPLAY_NEXT              \
  run.interrupt_blocked_ = false; \
  run.BumpR();                    \
  goto* kOps[run.Fetch()]
// Only a HALT, alone or after a prefix, halts.
#define TUNPLAY_OP(hi, lo)                                                       \
  op_##hi##lo : run.clock_ += run.Main<Index::kHL>(0x##hi##lo);                  \
  if (run.clock_ >= end || (MayHalt(0x##hi##lo) && run.regs_.halted)) goto done; \
  TUNPLAY_NEXT;
#define TUNPLAY_OPS16(hi)                                                                       \
  TUNPLAY_OP(hi, 0)                                                                             \
  TUNPLAY_OP(hi, 1)                                                                             \
  TUNPLAY_OP(hi, 2)                                                                             \
  TUNPLAY_OP(hi, 3)                                                                             \
  TUNPLAY_OP(hi, 4) TUNPLAY_OP(hi, 5) TUNPLAY_OP(hi, 6) TUNPLAY_OP(hi, 7) TUNPLAY_OP(hi, 8)     \
      TUNPLAY_OP(hi, 9) TUNPLAY_OP(hi, A) TUNPLAY_OP(hi, B) TUNPLAY_OP(hi, C) TUNPLAY_OP(hi, D) \
          TUNPLAY_OP(hi, E) TUNPLAY_OP(hi, F)
#define TUNPLAY_LABELS16(hi)                                                              \
  &&op_##hi##0, &&op_##hi##1, &&op_##hi##2, &&op_##hi##3, &&op_##hi##4, &&op_##hi##5,     \
      &&op_##hi##6, &&op_##hi##7, &&op_##hi##8, &&op_##hi##9, &&op_##hi##A, &&op_##hi##B, \
      &&op_##hi##C, &&op_##hi##D, &&op_##hi##E, &&op_##hi##F,
// Expands `each` for every high hex digit in order, so labels and bodies come out for opcodes 0x00
// to 0xFF and kOps's index n holds op_n's label.
#define TUNPLAY_EACH_HIGH(each)                                                                   \
  each(0) each(1) each(2) each(3) each(4) each(5) each(6) each(7) each(8) each(9) each(A) each(B) \
      each(C) each(D) each(E) each(F)
// Instructions run whole: the one under way when the clock reaches `end` finishes, so the clock
// may pass `end` by part of an instruction.
void Running::RunUntil(std::int64_t end) {
  // Only these can leave the processor halted; for every other opcode the halted test is skipped.
  static constexpr auto MayHalt = [](int op) { return op == 0x76 || op == 0xDD || op == 0xFD; };
  static const void* const kOps[256] = {TUNPLAY_EACH_HIGH(TUNPLAY_LABELS16)};
  // A halted processor is left as it is; Step moves one on by Idle.
  if (clock_ >= end || regs_.halted) return;
  Running run = *this;
  // Like each later dispatch, the first clears the block and counts R before the opcode is
  // fetched.
  TUNPLAY_NEXT;
  TUNPLAY_EACH_HIGH(TUNPLAY_OPS16)
done:
  *this = run;
}
#undef TUNPLAY_EACH_HIGH
#undef TUNPLAY_LABELS16
#undef TUNPLAY_OPS16
#undef TUNPLAY_OP
#undef TUNPLAY_NEXT
#pragma GCC diagnostic pop

// After DD or FD. A prefix followed by another (or by ED) does nothing but
// take its 4 T-states, and no interrupt comes between it and the next.
template <Running::Index kIndex>
int Running::IndexedStep() {
  // Only peeked at: when it ends the prefix, PC stays on it, so it runs as an instruction of its
  // own next.
  const std::uint8_t next = memory_[regs_.pc];
  if (EndsAnIndexPrefix(next)) {
    interrupt_blocked_ = true;
    return 4;
  }
  // R counts the opcode after the prefix too; in DD CB d op neither d nor op counts.
  BumpR();
  ++regs_.pc;
  // The prefix's 4 T-states on top of the plain instruction's, which Op raises for (IX+d) forms.
  if (next != 0xCB) return 4 + Main<kIndex>(next);
  const std::uint16_t address = Offset(IndexPair<kIndex>(), Fetch());
  // The displacement comes before the operation byte here, unlike the other (IX+d) forms.
  return IndexedBits(address, Fetch());
}

// Wakes a halted processor, turns off both flip-flops and pushes PC, which after HALT already
// points past it. The response's T-states are added to the clock and returned.
int Running::Interrupt(std::uint8_t bus) {
  BumpR();
  regs_.halted = false;
  regs_.iff1 = regs_.iff2 = false;
  Push(regs_.pc);
  if (regs_.im == 2) {
    // IM 2 reads the handler's address from the table at I * 256 + bus: I 0x3F with bus 0xFF reads
    // the word at 0x3FFF and 0x4000.
    regs_.pc = ReadWord(static_cast<std::uint16_t>((regs_.i << 8) | bus));
    regs_.wz = regs_.pc;
    clock_ += 19;
    return 19;
  }
  // IM 1 always goes to 0x38; IM 0 uses bits 5-3 of the bus byte as an RST would, so 0xFF goes to
  // 0x38 too.
  regs_.pc = regs_.im == 1 ? 0x38 : static_cast<std::uint16_t>(bus & 0x38);
  regs_.wz = regs_.pc;
  clock_ += 13;
  return 13;
}

// One body per opcode, its fields constants, so that each folds down to its
// own case, and all of them inlined into one jump table.
#define TUNPLAY_OP(n) \
  case n:             \
    return Op<kIndex, n>();
#define TUNPLAY_OPS4(n) TUNPLAY_OP(n) TUNPLAY_OP(n + 1) TUNPLAY_OP(n + 2) TUNPLAY_OP(n + 3)
#define TUNPLAY_OPS16(n) \
  TUNPLAY_OPS4(n) TUNPLAY_OPS4(n + 4) TUNPLAY_OPS4(n + 8) TUNPLAY_OPS4(n + 12)
#define TUNPLAY_OPS64(n) \
  TUNPLAY_OPS16(n) TUNPLAY_OPS16(n + 16) TUNPLAY_OPS16(n + 32) TUNPLAY_OPS16(n + 48)
// Runs one opcode under HL, IX or IY and returns its T-states; the switch over all 256 bytes calls
// a body made for each.
template <Running::Index kIndex>
inline int Running::Main(std::uint8_t op) {
  switch (op) {
    TUNPLAY_OPS64(0)
    TUNPLAY_OPS64(64)
    TUNPLAY_OPS64(128)
    TUNPLAY_OPS64(192)
  }
  return 0;  // every byte has its case
}
#undef TUNPLAY_OPS64
#undef TUNPLAY_OPS16
#undef TUNPLAY_OPS4
#undef TUNPLAY_OP

// The fields are compile-time constants, so of the switches below only this opcode's path remains
// in its body.
template <Running::Index kIndex, int kOp>
inline int Running::Op() {
  constexpr bool kIndexed = kIndex != Index::kHL;
  constexpr OpcodeFields kFields = FieldsOf(kOp);
  constexpr int x = kFields.x;
  constexpr int y = kFields.y;
  constexpr int z = kFields.z;
  constexpr int p = kFields.p;
  constexpr int q = kFields.q;
  // The instruction's HL: IX or IY under their prefix.
  std::uint16_t& xy = IndexPair<kIndex>();
  // (IX+d) costs 8 more than (HL); with the prefix's 4 from IndexedStep, LD A,(IX+d) takes 4 + 7 +
  // 8 = 19.
  constexpr int kIndexedExtra = kIndexed ? 8 : 0;

  // The prefixes, in the same jump table as the rest. Under DD or FD they
  // are taken before and never come here.
  if constexpr (kIndexed && (kOp == 0xCB || kOp == 0xED || kOp == 0xDD || kOp == 0xFD)) {
    return 0;
  } else if constexpr (kOp == 0xCB) {
    // The byte after CB or ED counts in R too; the prefix itself was counted at dispatch.
    BumpR();
    return Prefixed(Fetch());
  } else if constexpr (kOp == 0xED) {
    BumpR();
    return Extended(Fetch());
  } else if constexpr (kOp == 0xDD) {
    return IndexedStep<Index::kIX>();
  } else if constexpr (kOp == 0xFD) {
    return IndexedStep<Index::kIY>();
  }

  switch (x) {
    case 0:
      switch (z) {
        case 0:
          switch (y) {
            case 0:
              return 4;
            // EX AF,AF': A and F are kept apart, so the swap joins them into a word.
            case 1: {
              const std::uint16_t af = static_cast<std::uint16_t>((regs_.a << 8) | regs_.f);
              regs_.a = High(regs_.af2);
              regs_.f = Low(regs_.af2);
              regs_.af2 = af;
              return 4;
            }
            // DJNZ: the displacement is fetched even when B reaches 0, so PC passes it either way;
            // 8 T-states falling through, 13 jumping.
            case 2: {
              const std::uint8_t displacement = Fetch();
              const auto b = static_cast<std::uint8_t>(High(regs_.bc) - 1);
              SetHigh(regs_.bc, b);
              if (b == 0) return 8;
              // Relative to the PC after the displacement: 0xFE jumps back onto the DJNZ itself.
              regs_.pc = regs_.wz = Offset(regs_.pc, displacement);
              return 13;
            }
            case 3: {
              const std::uint8_t displacement = Fetch();
              regs_.pc = regs_.wz = Offset(regs_.pc, displacement);
              return 12;
            }
            // JR NZ, Z, NC, C: y 4 to 7 are conditions 0 to 3; 7 T-states untaken.
            default: {
              const std::uint8_t displacement = Fetch();
              if (!Condition(y - 4)) return 7;
              regs_.pc = regs_.wz = Offset(regs_.pc, displacement);
              return 12;
            }
          }
        // LD rr,nn for q 0, else ADD HL,rr; pair 2 is the index register under a prefix, so ADD
        // IX,IX doubles IX.
        case 1:
          if (q == 0) {
            SetPair(p, xy, FetchWord());
            return 10;
          }
          xy = Add16(xy, PairValue(p, xy));
          return 11;
        case 2: {
          switch (y) {
            case 0:
            case 2: {
              const std::uint16_t address = y == 0 ? regs_.bc : regs_.de;
              memory_[address] = regs_.a;
              // MEMPTR after storing A: the address plus 1 in its low byte, A in its high. A 0x12
              // stored to 0x40FF leaves 0x1200.
              regs_.wz = static_cast<std::uint16_t>(((address + 1) & 0xFF) | (regs_.a << 8));
              return 7;
            }
            case 1:
            case 3: {
              const std::uint16_t address = y == 1 ? regs_.bc : regs_.de;
              regs_.a = memory_[address];
              regs_.wz = static_cast<std::uint16_t>(address + 1);
              return 7;
            }
            // LD (nn),HL: under a prefix IX or IY is stored.
            case 4: {
              const std::uint16_t address = FetchWord();
              WriteWord(address, xy);
              regs_.wz = static_cast<std::uint16_t>(address + 1);
              return 16;
            }
            case 5: {
              const std::uint16_t address = FetchWord();
              xy = ReadWord(address);
              regs_.wz = static_cast<std::uint16_t>(address + 1);
              return 16;
            }
            case 6: {
              const std::uint16_t address = FetchWord();
              memory_[address] = regs_.a;
              regs_.wz = static_cast<std::uint16_t>(((address + 1) & 0xFF) | (regs_.a << 8));
              return 13;
            }
            default: {
              const std::uint16_t address = FetchWord();
              regs_.a = memory_[address];
              regs_.wz = static_cast<std::uint16_t>(address + 1);
              return 13;
            }
          }
        }
        // INC rr and DEC rr wrap and change no flags.
        case 3: {
          const std::uint16_t pair = PairValue(p, xy);
          SetPair(p, xy, static_cast<std::uint16_t>(q == 0 ? pair + 1 : pair - 1));
          return 6;
        }
        case 4:
        case 5:
          // (HL) or (IX+d) is read, changed and written back in place.
          if (y == 6) {
            const std::uint16_t address = OperandAddress<kIndex>();
            memory_[address] = z == 4 ? Inc8(memory_[address]) : Dec8(memory_[address]);
            return 11 + kIndexedExtra;
          }
          Set8<kIndex>(y, z == 4 ? Inc8(Get8<kIndex>(y)) : Dec8(Get8<kIndex>(y)));
          return 4;
        case 6:
          if (y == 6) {
            const std::uint16_t address = OperandAddress<kIndex>();
            memory_[address] = Fetch();
            // LD (IX+d),n: 15 plus the prefix's 4 is 19, where (HL) takes 10.
            return kIndexed ? 15 : 10;
          }
          Set8<kIndex>(y, Fetch());
          return 7;
        default:
          switch (y) {
            case 0:
            case 1:
            case 2:
            case 3: {
              // RLCA RRCA RLA RRA: unlike the CB page, S, Z and P/V are kept. Even y goes left; y
              // 0 and 1 rotate the bit out back in, 2 and 3 bring in the old carry.
              const std::uint8_t flags = regs_.f & (kFlagS | kFlagZ | kFlagPV);
              const std::uint8_t carry_before = regs_.f & kFlagC;
              const std::uint8_t a = regs_.a;
              const bool left = (y & 1) == 0;
              const std::uint8_t out = left ? a >> 7 : a & 1;
              const std::uint8_t in = y < 2 ? out : carry_before;
              regs_.a = static_cast<std::uint8_t>(left ? (a << 1) | in : (a >> 1) | (in << 7));
              regs_.f = static_cast<std::uint8_t>(flags | (regs_.a & (kFlag5 | kFlag3)) | out);
              return 4;
            }
            case 4:
              Daa();
              return 4;
            case 5:
              // CPL: sets H and N, takes 5 and 3 from the new A.
              regs_.a = static_cast<std::uint8_t>(~regs_.a);
              regs_.f = static_cast<std::uint8_t>((regs_.f & (kFlagS | kFlagZ | kFlagPV | kFlagC)) |
                                                  kFlagH | kFlagN | (regs_.a & (kFlag5 | kFlag3)));
              return 4;
            case 6:
              regs_.f = static_cast<std::uint8_t>((regs_.f & (kFlagS | kFlagZ | kFlagPV)) |
                                                  (regs_.a & (kFlag5 | kFlag3)) | kFlagC);
              return 4;
            default:
              // CCF: H takes the old carry and C is inverted.
              regs_.f = static_cast<std::uint8_t>((regs_.f & (kFlagS | kFlagZ | kFlagPV)) |
                                                  (regs_.a & (kFlag5 | kFlag3)) |
                                                  ((regs_.f & kFlagC) != 0 ? kFlagH : kFlagC));
              return 4;
          }
      }
    case 1:
      // LD (HL),(HL)'s place is HALT. PC is already past it, so the interrupt that wakes it pushes
      // the next instruction's address.
      if (y == 6 && z == 6) {
        regs_.halted = true;
        return 4;
      }
      // With memory on one side, the register on the other is the real H or L.
      if (y == 6) {
        const std::uint16_t address = OperandAddress<kIndex>();
        memory_[address] = Get8<Index::kHL>(z);
        return 7 + kIndexedExtra;
      }
      if (z == 6) {
        const std::uint16_t address = OperandAddress<kIndex>();
        Set8<Index::kHL>(y, memory_[address]);
        return 7 + kIndexedExtra;
      }
      // Between two registers both sides take the index halves: under DD, 0x65 is LD IXH,IXL.
      Set8<kIndex>(y, Get8<kIndex>(z));
      return 4;
    case 2:
      if (z == 6) {
        Alu(y, memory_[OperandAddress<kIndex>()]);
        return 7 + kIndexedExtra;
      }
      Alu(y, Get8<kIndex>(z));
      return 4;
    default:
      break;
  }

  switch (z) {
    case 0:
      // RET cc: 5 T-states untaken, 11 taken.
      if (!Condition(y)) return 5;
      regs_.pc = regs_.wz = Pop();
      return 11;
    case 1:
      if (q == 0) {
        const std::uint16_t value = Pop();
        // POP AF: for pushes and pops, pair 3 is AF, not SP.
        if (p == 3) {
          regs_.a = High(value);
          regs_.f = Low(value);
        } else {
          SetPair(p, xy, value);
        }
        return 10;
      }
      switch (p) {
        case 0:
          regs_.pc = regs_.wz = Pop();
          return 10;
        case 1:
          // EXX swaps BC, DE and HL with their shadows, never IX or IY.
          std::swap(regs_.bc, regs_.bc2);
          std::swap(regs_.de, regs_.de2);
          std::swap(regs_.hl, regs_.hl2);
          return 4;
        case 2:
          // JP (HL) jumps to the register's value, not to what it points at.
          regs_.pc = xy;
          return 4;
        default:
          regs_.sp = xy;
          return 6;
      }
    case 2:
      // JP cc,nn: the address is fetched, and MEMPTR set, whether it jumps or not: 10 T-states
      // both ways.
      regs_.wz = FetchWord();
      if (Condition(y)) regs_.pc = regs_.wz;
      return 10;
    case 3:
      switch (y) {
        case 0:
          regs_.pc = regs_.wz = FetchWord();
          return 10;
        case 2: {
          const std::uint8_t n = Fetch();
          // OUT (n),A: A is the port's high byte too, n its low.
          PortsAt().Out(static_cast<std::uint16_t>((regs_.a << 8) | n), regs_.a);
          regs_.wz = static_cast<std::uint16_t>((regs_.a << 8) | ((n + 1) & 0xFF));
          return 11;
        }
        case 3: {
          const auto port = static_cast<std::uint16_t>((regs_.a << 8) | Fetch());
          regs_.a = PortsAt().In(port);
          regs_.wz = static_cast<std::uint16_t>(port + 1);
          return 11;
        }
        case 4: {
          // EX (SP),HL: the stack's word and HL (or IX, IY) trade places, MEMPTR taking the new
          // value.
          const std::uint16_t value = ReadWord(regs_.sp);
          WriteWord(regs_.sp, xy);
          xy = regs_.wz = value;
          return 19;
        }
        case 5:
          std::swap(regs_.de, regs_.hl);
          return 4;
        case 6:
          regs_.iff1 = regs_.iff2 = false;
          return 4;
        default:  // EI; 1 is CB, taken above
          regs_.iff1 = regs_.iff2 = true;
          // Stays set if the run stops right after EI, so the state saved then still has it; the
          // next dispatch clears it.
          interrupt_blocked_ = true;
          return 4;
      }
    case 4:
      // CALL cc,nn: 10 T-states untaken, 17 taken; the address is fetched either way.
      regs_.wz = FetchWord();
      if (!Condition(y)) return 10;
      Push(regs_.pc);
      regs_.pc = regs_.wz;
      return 17;
    case 5:
      if (q == 0) {
        // PUSH AF joins A and F with A high.
        Push(p == 3 ? static_cast<std::uint16_t>((regs_.a << 8) | regs_.f) : PairValue(p, xy));
        return 11;
      }
      // p == 0; the prefixes are taken above.
      regs_.wz = FetchWord();
      Push(regs_.pc);
      regs_.pc = regs_.wz;
      return 17;
    case 6:
      Alu(y, Fetch());
      return 7;
    default:
      // RST: to y * 8, so y 7 goes to 0x38.
      Push(regs_.pc);
      regs_.pc = regs_.wz = static_cast<std::uint16_t>(y * 8);
      return 11;
  }
}

int Running::Prefixed(std::uint8_t op) {
  const auto [x, y, z, p, q] = FieldsOf(op);
  // On (HL): 15 T-states, or 12 for BIT, which only reads; register forms take 8.
  if (z == 6) {
    const std::uint16_t address = regs_.hl;
    const std::uint8_t value = memory_[address];
    switch (x) {
      case 0:
        memory_[address] = Rotate(y, value);
        return 15;
      case 1:
        // BIT n,(HL) takes bits 5 and 3 from MEMPTR's high byte.
        Bit(y, value, High(regs_.wz));
        return 12;
      case 2:
        memory_[address] = static_cast<std::uint8_t>(value & ~(1 << y));
        return 15;
      default:
        memory_[address] = static_cast<std::uint8_t>(value | (1 << y));
        return 15;
    }
  }
  const std::uint8_t value = Get8<Index::kHL>(z);
  switch (x) {
    case 0:
      Set8<Index::kHL>(z, Rotate(y, value));
      break;
    case 1:
      Bit(y, value, value);
      break;
    case 2:
      Set8<Index::kHL>(z, static_cast<std::uint8_t>(value & ~(1 << y)));
      break;
    default:
      Set8<Index::kHL>(z, static_cast<std::uint8_t>(value | (1 << y)));
      break;
  }
  return 8;
}

// DD CB d op and FD CB d op: the result goes to memory and, unless the
// opcode names (HL), to that register too.
int Running::IndexedBits(std::uint16_t address, std::uint8_t op) {
  const auto [x, y, z, p, q] = FieldsOf(op);
  regs_.wz = address;
  const std::uint8_t value = memory_[address];
  std::uint8_t result = 0;
  switch (x) {
    case 0:
      result = Rotate(y, value);
      break;
    case 1:
      // BIT writes nothing back, and takes 5 and 3 from the address's high byte.
      Bit(y, value, High(address));
      return 20;
    case 2:
      result = static_cast<std::uint8_t>(value & ~(1 << y));
      break;
    default:
      result = static_cast<std::uint8_t>(value | (1 << y));
      break;
  }
  memory_[address] = result;
  // z other than 6 also copies the result to a plain register: DD CB d 00 is RLC (IX+d) with the
  // result in B as well.
  if (z != 6) Set8<Index::kHL>(z, result);
  return 23;
}

// The ED page: block instructions, then the x 1 group by z; every other byte is 8 T-states doing
// nothing.
int Running::Extended(std::uint8_t op) {
  const auto [x, y, z, p, q] = FieldsOf(op);
  if (IsBlockInstruction({x, y, z, p, q})) {
    // Odd y walks down (LDD, CPD, IND, OUTD), even walks up; y 6 and 7 are the repeating forms.
    const int step = (y & 1) == 0 ? 1 : -1;
    const bool repeat = y >= 6;
    bool again = false;
    switch (z) {
      case 0:
        BlockLoad(step);
        again = regs_.bc != 0;
        break;
      case 1:
        BlockCompare(step);
        // CPIR and CPDR stop on a match as well as at BC 0.
        again = regs_.bc != 0 && (regs_.f & kFlagZ) == 0;
        break;
      case 2:
        BlockIn(step);
        // INIR, OTIR and their downward forms count with B alone.
        again = High(regs_.bc) != 0;
        break;
      default:
        BlockOut(step);
        again = High(regs_.bc) != 0;
        break;
    }
    if (!repeat || !again) return 16;
    // A repeat sets PC back onto the ED byte, so the next dispatch runs the same instruction and
    // an interrupt may come between rounds: LDIR with BC 3 takes 21 + 21 + 16.
    regs_.pc = static_cast<std::uint16_t>(regs_.pc - 2);
    // For LDIR, LDDR, CPIR and CPDR, MEMPTR becomes the instruction's address plus 1.
    if (z <= 1) regs_.wz = static_cast<std::uint16_t>(regs_.pc + 1);
    return 21;
  }
  if (x != 1) return 8;
  switch (z) {
    case 0: {
      // IN r,(C): flags from the byte, C kept; y 6 sets the flags only.
      const std::uint8_t value = PortsAt().In(regs_.bc);
      regs_.wz = static_cast<std::uint16_t>(regs_.bc + 1);
      regs_.f = static_cast<std::uint8_t>((regs_.f & kFlagC) | kFlags.sz53p[value]);
      if (y != 6) Set8<Index::kHL>(y, value);
      return 12;
    }
    case 1:
      PortsAt().Out(regs_.bc, y == 6 ? 0 : Get8<Index::kHL>(y));
      regs_.wz = static_cast<std::uint16_t>(regs_.bc + 1);
      return 12;
    case 2:
      if (q == 0) {
        // SBC HL,rr for q 0, ADC HL,rr for q 1; HL here, never IX or IY.
        Sbc16(PairValue(p, regs_.hl));
      } else {
        Adc16(PairValue(p, regs_.hl));
      }
      return 15;
    case 3: {
      const std::uint16_t address = FetchWord();
      if (q == 0) {
        WriteWord(address, PairValue(p, regs_.hl));
      } else {
        SetPair(p, regs_.hl, ReadWord(address));
      }
      regs_.wz = static_cast<std::uint16_t>(address + 1);
      return 20;
    }
    case 4: {
      // NEG as 0 - A through SUB, which sets its flags.
      const std::uint8_t value = regs_.a;
      regs_.a = 0;
      Alu(2, value);
      return 8;
    }
    case 5:
      // RETN and RETI alike: IFF1 back from IFF2, then a RET.
      regs_.iff1 = regs_.iff2;
      regs_.pc = regs_.wz = Pop();
      return 14;
    case 6: {
      // The mode by y, looked up in kInterruptModes.
      regs_.im = kInterruptModes[y];
      return 8;
    }
    default:
      switch (y) {
        case 0:
          regs_.i = regs_.a;
          return 9;
        case 1:
          // LD R,A: bit 7 is stored apart as well, since R() reads it from r7_.
          regs_.r = regs_.a;
          r7_ = static_cast<std::uint8_t>(regs_.a & 0x80);
          return 9;
        case 2:
        case 3:
          regs_.a = y == 2 ? regs_.i : R();
          regs_.f = static_cast<std::uint8_t>((regs_.f & kFlagC) | kFlags.sz53[regs_.a] |
                                              (regs_.iff2 ? kFlagPV : 0));
          return 9;
        case 4:
        case 5: {
          const std::uint8_t value = memory_[regs_.hl];
          const std::uint8_t a = regs_.a;
          if (y == 4) {  // RRD
            memory_[regs_.hl] = static_cast<std::uint8_t>((a << 4) | (value >> 4));
            regs_.a = static_cast<std::uint8_t>((a & 0xF0) | (value & 0x0F));
          } else {  // RLD
            memory_[regs_.hl] = static_cast<std::uint8_t>((value << 4) | (a & 0x0F));
            regs_.a = static_cast<std::uint8_t>((a & 0xF0) | (value >> 4));
          }
          regs_.f = static_cast<std::uint8_t>((regs_.f & kFlagC) | kFlags.sz53p[regs_.a]);
          // RRD and RLD leave MEMPTR at HL + 1.
          regs_.wz = static_cast<std::uint16_t>(regs_.hl + 1);
          return 18;
        }
        default:
          // y 6 and 7 here do nothing for 8 T-states.
          return 8;
      }
  }
}

// One instruction, or when halted one idle 4-T-state step; returns the T-states taken, as the
// clock's change.
int Z80::Step() {
  const std::int64_t start = clock_;
  if (regs_.halted) {
    Running run(regs_, memory_, ports_, interrupt_blocked_, clock_);
    run.clock() += run.Idle();
    run.Finish();
  } else {
    // Every instruction takes 4 T-states or more: this runs exactly one, by
    // the same path as a run of many.
    RunUntil(clock_ + 1);
  }
  return static_cast<int>(clock_ - start);
}

// Runs on a Running copy and writes it back; the clock may end past `end`.
void Z80::RunUntil(std::int64_t end) {
  Running run(regs_, memory_, ports_, interrupt_blocked_, clock_);
  run.RunUntil(end);
  run.Finish();
}

// Returns 0 and changes nothing when CanInterrupt says no; else the response's T-states, already
// on the clock.
int Z80::Interrupt(std::uint8_t bus) {
  if (!CanInterrupt()) return 0;
  Running run(regs_, memory_, ports_, interrupt_blocked_, clock_);
  const int t_states = run.Interrupt(bus);
  run.Finish();
  return t_states;
}

}  // namespace play
