// Our Z80 against z80ex, an independent emulator: random instruction streams
// through every prefix, compared after every instruction.
#include "play/z80.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <vector>

extern "C" {
#include <z80ex/z80ex.h>
}

namespace {

// A port reads the same on both sides; writes are recorded for comparison.
std::uint8_t PortValue(std::uint16_t port) {
  // Depends on the port alone, so both emulators read the same value from any port and an IN can
  // never cause a difference.
  return static_cast<std::uint8_t>((port * 0x9E37u) >> 7);
}

// Each OUT is kept in order as (port, value), so both emulators' writes compare with a single ==.
struct Writes {
  std::vector<std::pair<std::uint16_t, std::uint8_t>> list;
};

class OurPorts : public play::Z80Ports {
 public:
  std::uint8_t In(std::uint16_t port) override { return PortValue(port); }
  void Out(std::uint16_t port, std::uint8_t value) override {
    writes.list.emplace_back(port, value);
  }
  Writes writes;
};

// z80ex's memory and port writes, handed to every z80ex callback as its user-data pointer.
struct TheirMachine {
  play::Z80Memory memory{};
  Writes writes;
};

// Ignores the int argument, so opcode fetches and data reads alike come straight from memory.
Z80EX_BYTE TheirRead(Z80EX_CONTEXT*, Z80EX_WORD address, int, void* machine) {
  return static_cast<TheirMachine*>(machine)->memory[address];
}
void TheirWrite(Z80EX_CONTEXT*, Z80EX_WORD address, Z80EX_BYTE value, void* machine) {
  static_cast<TheirMachine*>(machine)->memory[address] = value;
}
Z80EX_BYTE TheirIn(Z80EX_CONTEXT*, Z80EX_WORD port, void*) { return PortValue(port); }
void TheirOut(Z80EX_CONTEXT*, Z80EX_WORD port, Z80EX_BYTE value, void* machine) {
  static_cast<TheirMachine*>(machine)->writes.list.emplace_back(port, value);
}
// The byte on the bus when z80ex accepts an interrupt; in IM 0, 0xFF runs as RST 38h, and in IM 2
// it takes the vector from I*256+0xFF.
Z80EX_BYTE TheirBus(Z80EX_CONTEXT*, void*) { return 0xFF; }

// One random instruction's bytes, its prefix class picked evenly so that the
// rare pages are as well covered as the main one; often followed by a
// BIT n,(HL), the one instruction that shows MEMPTR (in flags 3 and 5).
void AppendInstruction(std::mt19937& random, std::vector<std::uint8_t>& bytes) {
  // {0, 0} stands for the unprefixed page; its zero bytes are not pushed.
  static constexpr std::uint8_t kPrefixes[][2] = {{0, 0},    {0xCB, 0},    {0xED, 0},   {0xDD, 0},
                                                  {0xFD, 0}, {0xDD, 0xCB}, {0xFD, 0xCB}};
  const auto& prefix = kPrefixes[random() % 7];
  for (std::uint8_t byte : prefix) {
    if (byte != 0) bytes.push_back(byte);
  }
  // Opcode and up to two operands; any bytes an instruction does not use simply begin the next
  // one, so the stream never has to be parsed here.
  for (int i = 0; i < 3; ++i) bytes.push_back(static_cast<std::uint8_t>(random()));
  if (random() % 3 == 0) {
    bytes.push_back(0xCB);
    // 0x46 | b << 3 encodes BIT b,(HL) for b from 0 to 7.
    bytes.push_back(static_cast<std::uint8_t>(0x46 | (random() % 8) << 3));
  }
}

// Every register on one line, so a mismatch shows the whole state and equality is a single string
// comparison.
std::string Describe(const play::Z80Registers& r) {
  char text[256];
  std::snprintf(text, sizeof text,
                "AF=%02X%02X BC=%04X DE=%04X HL=%04X IX=%04X IY=%04X SP=%04X PC=%04X "
                "AF'=%04X BC'=%04X DE'=%04X HL'=%04X I=%02X R=%02X IFF=%d%d IM=%d halt=%d",
                r.a, r.f, r.bc, r.de, r.hl, r.ix, r.iy, r.sp, r.pc, r.af2, r.bc2, r.de2, r.hl2, r.i,
                r.r, r.iff1, r.iff2, r.im, r.halted);
  return text;
}

play::Z80Registers TheirRegisters(Z80EX_CONTEXT* cpu) {
  play::Z80Registers r;
  const auto get = [cpu](Z80_REG_T reg) { return z80ex_get_reg(cpu, reg); };
  r.a = static_cast<std::uint8_t>(get(regAF) >> 8);
  r.f = static_cast<std::uint8_t>(get(regAF));
  r.bc = get(regBC);
  r.de = get(regDE);
  r.hl = get(regHL);
  r.af2 = get(regAF_);
  r.bc2 = get(regBC_);
  r.de2 = get(regDE_);
  r.hl2 = get(regHL_);
  r.ix = get(regIX);
  r.iy = get(regIY);
  r.sp = get(regSP);
  r.pc = get(regPC);
  r.i = static_cast<std::uint8_t>(get(regI));
  // z80ex keeps bit 7 of R in a separate register, so the low 7 bits of regR are joined with bit 7
  // of regR7.
  r.r = static_cast<std::uint8_t>((get(regR) & 0x7F) | (get(regR7) & 0x80));
  r.iff1 = get(regIFF1) != 0;
  r.iff2 = get(regIFF2) != 0;
  r.im = static_cast<std::uint8_t>(get(regIM));
  r.halted = z80ex_doing_halt(cpu) != 0;
  // z80ex keeps PC on a HALT while halted; the processor, and ours, have
  // moved past it (the address an interrupt pushes is the same).
  if (r.halted) ++r.pc;
  return r;
}

void SetTheirRegisters(Z80EX_CONTEXT* cpu, const play::Z80Registers& r) {
  z80ex_set_reg(cpu, regAF, static_cast<Z80EX_WORD>((r.a << 8) | r.f));
  z80ex_set_reg(cpu, regBC, r.bc);
  z80ex_set_reg(cpu, regDE, r.de);
  z80ex_set_reg(cpu, regHL, r.hl);
  z80ex_set_reg(cpu, regAF_, r.af2);
  z80ex_set_reg(cpu, regBC_, r.bc2);
  z80ex_set_reg(cpu, regDE_, r.de2);
  z80ex_set_reg(cpu, regHL_, r.hl2);
  z80ex_set_reg(cpu, regIX, r.ix);
  z80ex_set_reg(cpu, regIY, r.iy);
  z80ex_set_reg(cpu, regSP, r.sp);
  z80ex_set_reg(cpu, regPC, r.pc);
  z80ex_set_reg(cpu, regI, r.i);
  z80ex_set_reg(cpu, regR, r.r);
  // Sets regR7 to match the full R value written just before it.
  z80ex_set_reg(cpu, regR7, r.r & 0x80);
  z80ex_set_reg(cpu, regIM, r.im);
  z80ex_set_reg(cpu, regIFF1, r.iff1);
  z80ex_set_reg(cpu, regIFF2, r.iff2);
}

// Random memory and registers, and an instruction stream at PC.
void SetRandomState(std::mt19937& random, play::Z80& z80) {
  // Every memory byte is random, so loads, stack use and jumps out of the stream meet the same
  // data on both sides.
  for (auto& byte : z80.memory()) byte = static_cast<std::uint8_t>(random());
  play::Z80Registers& r = z80.registers();
  r.a = static_cast<std::uint8_t>(random());
  r.f = static_cast<std::uint8_t>(random());
  r.bc = static_cast<std::uint16_t>(random());
  r.de = static_cast<std::uint16_t>(random());
  r.hl = static_cast<std::uint16_t>(random());
  r.ix = static_cast<std::uint16_t>(random());
  r.iy = static_cast<std::uint16_t>(random());
  r.sp = static_cast<std::uint16_t>(random());
  r.af2 = static_cast<std::uint16_t>(random());
  r.bc2 = static_cast<std::uint16_t>(random());
  r.de2 = static_cast<std::uint16_t>(random());
  r.hl2 = static_cast<std::uint16_t>(random());
  r.i = static_cast<std::uint8_t>(random());
  r.r = static_cast<std::uint8_t>(random());
  // Only interrupt modes 0 to 2 exist.
  r.im = static_cast<std::uint8_t>(random() % 3);
  // Both flip-flops equal, as EI or DI leaves them.
  r.iff1 = r.iff2 = random() % 2 == 0;
  r.pc = static_cast<std::uint16_t>(random());
  std::vector<std::uint8_t> stream_bytes;
  while (stream_bytes.size() < 400) AppendInstruction(random, stream_bytes);
  for (std::size_t i = 0; i < stream_bytes.size(); ++i) {
    z80.memory()[static_cast<std::uint16_t>(r.pc + i)] = stream_bytes[i];
  }
}

TEST(Z80, MatchesAnIndependentEmulatorOnRandomStreams) {
  // A fixed seed, so a failure recurs at the same stream and step.
  std::mt19937 random(20261213);
  int compared = 0;
  for (int stream = 0; stream < 3000; ++stream) {
    OurPorts ports;
    play::Z80 ours(ports);
    TheirMachine theirs;
    // z80ex_destroy frees the context when each stream ends, including when an ASSERT leaves the
    // test early.
    const std::unique_ptr<Z80EX_CONTEXT, void (*)(Z80EX_CONTEXT*)> owned(
        z80ex_create(TheirRead, &theirs, TheirWrite, &theirs, TheirIn, &theirs, TheirOut, &theirs,
                     TheirBus, &theirs),
        z80ex_destroy);
    Z80EX_CONTEXT* cpu = owned.get();
    SetRandomState(random, ours);
    const play::Z80Registers& r = ours.registers();
    // Their memory is copied from ours after the random fill, so both start identical.
    theirs.memory = ours.memory();
    SetTheirRegisters(cpu, r);

    long our_time = 0;
    long their_time = 0;
    for (int step = 0; step < 60; ++step) {
      const play::Z80Registers before = ours.registers();
      // On every ninth step, when ours can accept one, both take an interrupt and add its
      // T-states; otherwise the step runs an instruction.
      if (step % 9 == 8 && ours.CanInterrupt()) {
        our_time += ours.Interrupt();
        their_time += z80ex_int(cpu);
      } else {
        // z80ex_step can return after a prefix alone with last_op_type nonzero, so it is repeated
        // until a whole instruction has run.
        do {
          their_time += z80ex_step(cpu);
        } while (z80ex_last_op_type(cpu) != 0);
        while (our_time < their_time) our_time += ours.Step();
      }
      const play::Z80Registers mine = ours.registers();
      const play::Z80Registers expected = TheirRegisters(cpu);
      // Stream, step, the registers before the step and the four bytes at the old PC, wrapping at
      // 0xFFFF.
      const std::string context = "stream " + std::to_string(stream) + " step " +
                                  std::to_string(step) + " from " + Describe(before) +
                                  " bytes at PC " + std::to_string(ours.memory()[before.pc]) + " " +
                                  std::to_string(ours.memory()[(before.pc + 1) & 0xFFFF]) + " " +
                                  std::to_string(ours.memory()[(before.pc + 2) & 0xFFFF]) + " " +
                                  std::to_string(ours.memory()[(before.pc + 3) & 0xFFFF]);
      ASSERT_EQ(our_time, their_time) << context;
      ASSERT_EQ(Describe(mine), Describe(expected)) << context;
      ASSERT_EQ(ours.CanInterrupt(), z80ex_int_possible(cpu) != 0) << context;
      ASSERT_TRUE(ours.memory() == theirs.memory) << context;
      ASSERT_EQ(ports.writes.list, theirs.writes.list) << context;
      ++compared;
    }
  }
  // Adds the number of steps compared to the test's recorded output.
  RecordProperty("instructions", compared);
}

// Ports that note the clock each write comes at.
class ClockedPorts : public play::Z80Ports {
 public:
  std::uint8_t In(std::uint16_t port) override { return PortValue(port); }
  void Out(std::uint16_t port, std::uint8_t value) override {
    // Each write notes the CPU clock, so a run must make every write at the same T-state as single
    // steps do.
    writes.push_back({cpu->clock(), port, value});
  }
  // Set after construction, since a Z80 takes its ports when it is built and so must exist before
  // the ports can point to it.
  const play::Z80* cpu = nullptr;
  std::vector<std::tuple<std::int64_t, std::uint16_t, std::uint8_t>> writes;
};

// A run of many instructions, as a frame is played, goes exactly as one
// step after another, which the comparison above checks.
TEST(Z80, RunsManyInstructionsAsOneStepAfterAnother) {
  std::mt19937 random(1213);
  for (int stream = 0; stream < 1000; ++stream) {
    ClockedPorts stepped_ports;
    ClockedPorts run_ports;
    play::Z80 stepped(stepped_ports);
    play::Z80 run(run_ports);
    stepped_ports.cpu = &stepped;
    run_ports.cpu = &run;
    SetRandomState(random, stepped);
    run.memory() = stepped.memory();
    run.registers() = stepped.registers();

    constexpr std::int64_t kEnd = 2000;
    while (stepped.clock() < kEnd && !stepped.registers().halted) stepped.Step();
    run.RunUntil(kEnd);
    const std::string context = "stream " + std::to_string(stream);
    ASSERT_EQ(run.clock(), stepped.clock()) << context;
    ASSERT_EQ(Describe(run.registers()), Describe(stepped.registers())) << context;
    ASSERT_EQ(run.CanInterrupt(), stepped.CanInterrupt()) << context;
    ASSERT_TRUE(run.memory() == stepped.memory()) << context;
    // The writes compare with their clocks, so any change in timing fails even when port and value
    // agree.
    ASSERT_EQ(run_ports.writes, stepped_ports.writes) << context;
  }
}

}  // namespace
