/*
 * Decodes Z80 instructions from a 64 KB memory into assembler text and finds the code a song runs.
 * DecodeInstruction reads through a Reader that counts each byte it takes. It sends a plain
 * opcode, or one after DD or FD, to Main, a CB opcode to BitOperation, DD CB to IndexedBits and ED
 * to Extended; these fill in the text, the target and whether control ends. The instruction's
 * length is the count of bytes the Reader took. CodeFrom follows targets from the entry points,
 * and ListingText prints the instructions it found.
 */
#include "play/z80_listing.h"

#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <map>
#include <string_view>

#include "play/z80_decoding.h"

namespace play {
namespace {

// Indexed by a 3-bit register field; 6 is the memory operand, which Main's reg lambda turns into
// (ix+d) after a prefix.
constexpr const char* kRegisters[8] = {"b", "c", "d", "e", "h", "l", "(hl)", "a"};
constexpr const char* kPairs[4] = {"bc", "de", "hl", "sp"};
// PUSH and POP use AF where the other pair tables use SP.
constexpr const char* kPushedPairs[4] = {"bc", "de", "hl", "af"};
// ret, jp and call index this by y; jr cc uses only the first four, by y - 4.
constexpr const char* kConditions[8] = {"nz", "z", "nc", "c", "po", "pe", "p", "m"};
constexpr const char* kAlu[8] = {"add a,", "adc a,", "sub ", "sbc a,",
                                 "and ",   "xor ",   "or ",  "cp "};
constexpr const char* kRotations[8] = {"rlc", "rrc", "rl", "rr", "sla", "sra", "sli", "srl"};
constexpr const char* kAccumulator[8] = {"rlca", "rrca", "rla", "rra", "daa", "cpl", "scf", "ccf"};
// Rows follow y - 4 and columns follow z, so ED B0 (y 6, z 0) picks "ldir".
constexpr const char* kBlocks[4][4] = {{"ldi", "cpi", "ini", "outi"},
                                       {"ldd", "cpd", "ind", "outd"},
                                       {"ldir", "cpir", "inir", "otir"},
                                       {"lddr", "cpdr", "indr", "otdr"}};

// Pieces appended one by one (GCC 12 at -O3 warns falsely of overlapping
// copies in a chain of string + string).
std::string Join(std::initializer_list<std::string_view> pieces) {
  std::string joined;
  for (const std::string_view piece : pieces) joined += piece;
  return joined;
}

// Always three hex digits with a leading zero, so the number starts with a digit: 0xFE gives
// "0feh" and 5 gives "005h".
std::string Byte(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "%03xh", value & 0xFFU);
  return text;
}

// Five hex digits for 16 bits: 0xC000 gives "0c000h" and 0x1234 gives "01234h".
std::string Word(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "%05xh", value & 0xFFFFU);
  return text;
}

// The RST targets are y * 8, from 0 to 38h, so each one starts with a digit. Values below 10 are
// the same in decimal and in hex, so the h is left off: 8 stays "8" and 0x38 becomes "38h".
std::string RestartAddress(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, value < 10 ? "%x" : "%xh", value);
  return text;
}

// The bytes of one instruction, read in order.
class Reader {
 public:
  Reader(const Z80Memory& memory, std::uint16_t address) : memory_(memory), next_(address) {}
  // next_ is 16 bits wide, so reading past 0xFFFF wraps to 0, as the processor's own fetch does.
  std::uint8_t Next() {
    ++taken_;
    return memory_[next_++];
  }
  std::uint16_t NextWord() {
    const std::uint8_t low = Next();
    return static_cast<std::uint16_t>(low | (Next() << 8));
  }
  // Looks at the next byte without counting it in the instruction's length.
  std::uint8_t Peek() const { return memory_[next_]; }
  // Where a relative jump whose displacement comes next leads.
  std::uint16_t RelativeTarget() {
    // The offset counts from the address after the displacement byte. A JR at 8000h with
    // displacement FEh (-2) gets next_ 8002h, so its target is 8000h, itself.
    const auto displacement = static_cast<std::int8_t>(Next());
    return static_cast<std::uint16_t>(next_ + displacement);
  }
  int taken() const { return taken_; }

 private:
  const Z80Memory& memory_;
  std::uint16_t next_;
  int taken_ = 0;
};

// A signed displacement as a sign and a magnitude: FBh gives "(ix-005h)" and 80h gives
// "(ix-080h)".
std::string IndexedOperand(const std::string& index, std::uint8_t byte) {
  const int displacement = static_cast<std::int8_t>(byte);
  return Join({"(", index, displacement < 0 ? "-" : "+",
               Byte(static_cast<unsigned>(std::abs(displacement))), ")"});
}

void Jump(Z80Instruction& instruction, std::string text, std::uint16_t target, bool ends) {
  instruction.text = std::move(text);
  instruction.target = target;
  instruction.ends = ends;
}

// The unprefixed page, or (with `index` "ix" or "iy") the page after DD or
// FD, where HL is the index register, H and L its halves and (HL) (IX+d).
void Main(Reader& read, std::uint8_t op, const std::string& index, Z80Instruction& out) {
  // reg(6) reads the displacement byte when it is called, so the order of the calls below decides
  // the order in which bytes are read.
  const auto [x, y, z, p, q] = FieldsOf(op);
  const bool indexed = !index.empty();
  const auto reg = [&](int r) -> std::string {
    // After a prefix, H and L name the index register's halves, for example ixh.
    if (indexed && r == 4) return index + "h";
    if (indexed && r == 5) return index + "l";
    if (indexed && r == 6) return IndexedOperand(index, read.Next());
    return kRegisters[r];
  };
  const auto pair = [&](int number) -> std::string {
    return indexed && number == 2 ? index : kPairs[number];
  };
  switch (x) {
    case 0:
      switch (z) {
        case 0:
          if (y == 0) out.text = "nop";
          if (y == 1) out.text = "ex af,af'";
          if (y == 2) {
            const std::uint16_t target = read.RelativeTarget();
            Jump(out, "djnz " + Word(target), target, false);
          }
          if (y == 3) {
            const std::uint16_t target = read.RelativeTarget();
            // Only an unconditional JR ends the run. DJNZ and JR cc can fall through to the next
            // instruction.
            Jump(out, "jr " + Word(target), target, true);
          }
          if (y >= 4) {
            const std::uint16_t target = read.RelativeTarget();
            Jump(out, "jr " + std::string(kConditions[y - 4]) + "," + Word(target), target, false);
          }
          return;
        case 1:
          if (q == 0) {
            out.text = "ld " + pair(p) + "," + Word(read.NextWord());
          } else {
            // pair(2) makes this add ix,rr when prefixed. With p 2 both operands become the index
            // register: add ix,ix.
            out.text = "add " + pair(2) + "," + pair(p);
          }
          return;
        case 2: {
          static constexpr const char* kThroughPairs[4] = {"ld (bc),a", "ld a,(bc)", "ld (de),a",
                                                           "ld a,(de)"};
          if (y < 4) {
            out.text = kThroughPairs[y];
            return;
          }
          // y 4 and 5 move HL, or the index register, to and from memory; y 6 and 7 move A.
          const std::string address = "(" + Word(read.NextWord()) + ")";
          if (y == 4) out.text = "ld " + address + "," + pair(2);
          if (y == 5) out.text = "ld " + pair(2) + "," + address;
          if (y == 6) out.text = "ld " + address + ",a";
          if (y == 7) out.text = "ld a," + address;
          return;
        }
        case 3:
          out.text = (q == 0 ? "inc " : "dec ") + pair(p);
          return;
        case 4:
          out.text = "inc " + reg(y);
          return;
        case 5:
          out.text = "dec " + reg(y);
          return;
        case 6: {
          // Kept as its own statement so that the displacement byte of (ix+d) is read before the
          // immediate byte. The operands of + are unsequenced, so joining them in one expression
          // could read the two bytes the other way round.
          const std::string target = reg(y);
          out.text = "ld " + target + "," + Byte(read.Next());
          return;
        }
        default:
          out.text = kAccumulator[y];
          return;
      }
    case 1:
      if (y == 6 && z == 6) {
        out.text = "halt";
      } else if (y == 6) {
        out.text = "ld " + reg(6) + "," + kRegisters[z];
      } else if (z == 6) {
        out.text = "ld " + std::string(kRegisters[y]) + "," + reg(6);
      } else {
        // Both operands go through reg, so DD 44 lists as "ld b,ixh".
        out.text = "ld " + reg(y) + "," + reg(z);
      }
      return;
    case 2:
      out.text = kAlu[y] + reg(z);
      return;
    default:
      break;
  }
  switch (z) {
    case 0:
      // A conditional return does not set ends, because control may reach the next instruction.
      out.text = "ret " + std::string(kConditions[y]);
      return;
    case 1:
      if (q == 0) {
        out.text = "pop " + (p == 2 ? pair(2) : std::string(kPushedPairs[p]));
      } else if (p == 0) {
        out.text = "ret";
        out.ends = true;
      } else if (p == 1) {
        out.text = "exx";
      } else if (p == 2) {
        // There is no target, since the destination is held in a register. CodeFrom cannot follow
        // it past here.
        out.text = "jp (" + pair(2) + ")";
        out.ends = true;
      } else {
        out.text = "ld sp," + pair(2);
      }
      return;
    case 2: {
      const std::uint16_t target = read.NextWord();
      // A conditional jump keeps its fall-through, so it has a target and does not end.
      Jump(out, "jp " + std::string(kConditions[y]) + "," + Word(target), target, false);
      return;
    }
    case 3:
      switch (y) {
        case 0: {
          const std::uint16_t target = read.NextWord();
          Jump(out, "jp " + Word(target), target, true);
          return;
        }
        case 2:
          out.text = "out (" + Byte(read.Next()) + "),a";
          return;
        case 3:
          out.text = "in a,(" + Byte(read.Next()) + ")";
          return;
        case 4:
          out.text = "ex (sp)," + pair(2);
          return;
        case 5:
          out.text = "ex de,hl";
          return;
        case 6:
          out.text = "di";
          return;
        default:
          out.text = "ei";
          return;  // 1 is CB, read before
      }
    case 4: {
      const std::uint16_t target = read.NextWord();
      Jump(out, "call " + std::string(kConditions[y]) + "," + Word(target), target, false);
      return;
    }
    case 5:
      if (q == 0) {
        out.text = "push " + (p == 2 ? pair(2) : std::string(kPushedPairs[p]));
      } else {  // p is 0: the others are prefixes, read before
        const std::uint16_t target = read.NextWord();
        // A call records its target and does not end: CodeFrom goes on after it, as if the call
        // returns.
        Jump(out, "call " + Word(target), target, false);
      }
      return;
    case 6:
      out.text = kAlu[y] + Byte(read.Next());
      return;
    default: {
      // y selects one of the eight restart addresses: FFh has y 7, so it gives "rst 38h" with
      // target 38h.
      const auto target = static_cast<std::uint16_t>(y * 8);
      Jump(out, "rst " + RestartAddress(target), target, false);
      return;
    }
  }
}

std::string BitOperation(int x, int y) {
  static constexpr const char* kNames[4] = {"", "bit ", "res ", "set "};
  // A rotation (x 0) is followed by its operand alone; BIT, RES and SET put the bit number y
  // first. CB 7E gives "bit 7,(hl)".
  return x == 0 ? std::string(kRotations[y]) + " " : kNames[x] + std::to_string(y) + ",";
}

// DD CB d op: the result goes to memory and, but for BIT or (HL), to a
// register too, written after the memory operand.
void IndexedBits(Reader& read, const std::string& index, Z80Instruction& out) {
  // In DD CB the displacement comes before the opcode byte, so it is read first.
  const std::string operand = IndexedOperand(index, read.Next());
  const auto [x, y, z, p, q] = FieldsOf(read.Next());
  out.text = BitOperation(x, y) + operand;
  // DD CB 05 C0 gives "set 0,(ix+005h),b". BIT, and a z of 6, list no register.
  if (x != 1 && z != 6) out.text = Join({out.text, ",", kRegisters[z]});
}

void Extended(Reader& read, std::uint8_t op, Z80Instruction& out) {
  const OpcodeFields fields = FieldsOf(op);
  const auto [x, y, z, p, q] = fields;
  if (IsBlockInstruction(fields)) {
    out.text = kBlocks[y - 4][z];
    return;
  }
  // What is no instruction runs as a NOP of 8 T-states.
  const std::string none = "defb 0edh," + Byte(op);
  // Every ED opcode outside x 1 that is not a block instruction lists as raw bytes, for example
  // "defb 0edh,000h".
  if (x != 1) {
    out.text = none;
    return;
  }
  switch (z) {
    case 0:
      // y 6 is the form that sets only the flags, written in f,(c); out (c),0 is its counterpart.
      out.text = y == 6 ? "in f,(c)" : "in " + std::string(kRegisters[y]) + ",(c)";
      return;
    case 1:
      out.text = y == 6 ? "out (c),0" : "out (c)," + std::string(kRegisters[y]);
      return;
    case 2:
      out.text = (q == 0 ? "sbc hl," : "adc hl,") + std::string(kPairs[p]);
      return;
    case 3: {
      const std::string address = Join({"(", Word(read.NextWord()), ")"});
      out.text = q == 0 ? "ld " + address + "," + kPairs[p]
                        : "ld " + std::string(kPairs[p]) + "," + address;
      return;
    }
    case 4:
      out.text = "neg";
      return;
    case 5:
      // Every z 5 variant is listed as a return and ends the run; only y 1 is called reti.
      out.text = y == 1 ? "reti" : "retn";
      out.ends = true;
      return;
    case 6:
      out.text = "im " + std::to_string(kInterruptModes[y]);
      return;
    default: {
      static constexpr const char* kNames[8] = {"ld i,a", "ld r,a", "ld a,i", "ld a,r",
                                                "rrd",    "rld",    "",       ""};
      // y 6 and 7 are not instructions and list as raw bytes.
      out.text = y < 6 ? kNames[y] : none;
      return;
    }
  }
}

std::string BytesText(const Z80Memory& memory, const Z80Instruction& instruction) {
  std::string text;
  for (int k = 0; k < instruction.length; ++k) {
    char byte[4];
    // The address wraps, so an instruction that runs past FFFFh takes its last bytes from 0000h.
    // The hex is upper case, unlike the instruction text.
    std::snprintf(byte, sizeof byte, "%02X",
                  memory[static_cast<std::uint16_t>(instruction.address + k)]);
    if (k > 0) text += ' ';
    text += byte;
  }
  return text;
}

}  // namespace

Z80Instruction DecodeInstruction(const Z80Memory& memory, std::uint16_t address) {
  Reader read(memory, address);
  Z80Instruction instruction;
  instruction.address = address;
  const std::uint8_t op = read.Next();
  if (op == 0xCB) {
    const auto [x, y, z, p, q] = FieldsOf(read.Next());
    instruction.text = BitOperation(x, y) + kRegisters[z];
  } else if (op == 0xED) {
    Extended(read, read.Next(), instruction);
  } else if (op == 0xDD || op == 0xFD) {
    const std::string index = op == 0xDD ? "ix" : "iy";
    // A prefix followed by DD, FD or ED stands alone and is one byte long. Peek leaves the next
    // byte to be decoded as an instruction of its own.
    if (EndsAnIndexPrefix(read.Peek())) {
      instruction.text = "defb " + Byte(op);
    } else if (read.Next() == 0xCB) {
      IndexedBits(read, index, instruction);
    } else {
      // The byte after the prefix has already been read and counted, so Main is given it from
      // memory rather than reading it again.
      Main(read, memory[static_cast<std::uint16_t>(address + 1)], index, instruction);
    }
  } else {
    Main(read, op, "", instruction);
  }
  // A prefix, an opcode, a displacement and an immediate give a length of at most 4.
  instruction.length = read.taken();
  return instruction;
}

std::vector<Z80Instruction> CodeFrom(const Z80Memory& memory,
                                     const std::vector<std::uint16_t>& entries, std::size_t most) {
  std::map<std::uint16_t, Z80Instruction> found;
  // Reversed so that back() is the first entry, so the entries are followed in the order given.
  std::vector<std::uint16_t> waiting(entries.rbegin(), entries.rend());
  while (!waiting.empty() && found.size() < most) {
    std::uint16_t address = waiting.back();
    waiting.pop_back();
    // A run stops at an address already decoded, so code reached twice is decoded once. The most
    // check here also caps one long run.
    while (found.size() < most && found.count(address) == 0) {
      const Z80Instruction instruction = DecodeInstruction(memory, address);
      found.emplace(address, instruction);
      // Calls and RSTs push their targets too; a target that is already in found is dropped when
      // it is popped.
      if (instruction.target) waiting.push_back(*instruction.target);
      if (instruction.ends) break;
      address = static_cast<std::uint16_t>(address + instruction.length);
    }
  }
  std::vector<Z80Instruction> code;
  // The map's order gives the instructions in address order. found is local, so they can be moved
  // out.
  for (auto& [address, instruction] : found) code.push_back(std::move(instruction));
  return code;
}

std::string ListingText(const Z80Memory& memory, const std::vector<Z80Instruction>& code,
                        const std::vector<Z80Label>& labels) {
  std::string text;
  for (std::size_t k = 0; k < code.size(); ++k) {
    const Z80Instruction& instruction = code[k];
    if (k > 0) {
      const Z80Instruction& before = code[k - 1];
      // A blank line goes after an instruction that ends a run, and before an address that does
      // not follow on from the last one, for example after a jump target that skips bytes.
      if (before.ends ||
          static_cast<std::uint16_t>(before.address + before.length) != instruction.address) {
        text += "\n";
      }
    }
    // Each label at this address gets its own line, in the order the labels are given.
    for (const Z80Label& label : labels) {
      if (label.address == instruction.address) text += label.name + ":\n";
    }
    char line[96];
    // The bytes column is 12 characters wide, which fits four bytes ("DD CB 05 C0" is 11).
    std::snprintf(line, sizeof line, "%04X  %-12s  ", instruction.address,
                  BytesText(memory, instruction).c_str());
    text += line;
    text += instruction.text;
    text += '\n';
  }
  return text;
}

}  // namespace play
