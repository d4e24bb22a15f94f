// A Zilog Z80 as the player needs it: every instruction, documented or not,
// with its flags (bits 3 and 5 and the hidden MEMPTR that feeds them
// included), its exact T-states and R, and the maskable interrupt in its
// three modes. Memory is the processor's own 64 KB; ports go to a listener.
#pragma once

#include <array>
#include <cstdint>

namespace play {

// What lies beyond the memory: the machine's ports.
class Z80Ports {
 public:
  virtual ~Z80Ports() = default;
  virtual std::uint8_t In(std::uint16_t port) = 0;
  virtual void Out(std::uint16_t port, std::uint8_t value) = 0;
};

struct Z80Registers {
  std::uint8_t a = 0xFF, f = 0xFF;
  std::uint16_t bc = 0, de = 0, hl = 0;
  std::uint16_t af2 = 0, bc2 = 0, de2 = 0, hl2 = 0;
  std::uint16_t ix = 0, iy = 0, sp = 0xFFFF, pc = 0;
  // MEMPTR: set by many instructions, seen only in BIT n,(HL)'s bits 3 and 5.
  std::uint16_t wz = 0;
  std::uint8_t i = 0, r = 0;
  bool iff1 = false, iff2 = false;
  std::uint8_t im = 0;
  bool halted = false;
};

// The flag bits of F.
inline constexpr std::uint8_t kFlagC = 0x01;
inline constexpr std::uint8_t kFlagN = 0x02;
inline constexpr std::uint8_t kFlagPV = 0x04;
inline constexpr std::uint8_t kFlag3 = 0x08;
inline constexpr std::uint8_t kFlagH = 0x10;
inline constexpr std::uint8_t kFlag5 = 0x20;
inline constexpr std::uint8_t kFlagZ = 0x40;
inline constexpr std::uint8_t kFlagS = 0x80;

using Z80Memory = std::array<std::uint8_t, 0x10000>;

class Z80 {
 public:
  explicit Z80(Z80Ports& ports) : ports_(ports) {}

  Z80Registers& registers() { return regs_; }
  const Z80Registers& registers() const { return regs_; }
  Z80Memory& memory() { return memory_; }
  const Z80Memory& memory() const { return memory_; }

  // Runs one instruction (a HALT repeats as a 4 T-state step until an
  // interrupt ends it; a DD or FD followed by another prefix is a step of its
  // own), adds its T-states to the clock and returns them.
  int Step();

  // Runs instructions until the clock reaches `end` or the processor halts.
  void RunUntil(std::int64_t end);

  // T-states, counted as the caller likes: at the start of the instruction
  // running while a port is written.
  std::int64_t clock() const { return clock_; }
  void set_clock(std::int64_t clock) { clock_ = clock; }

  // True when an interrupt would be taken now: enabled, and not right after
  // EI or a lone prefix.
  bool CanInterrupt() const { return regs_.iff1 && !interrupt_blocked_; }

  // Takes a maskable interrupt with the bus holding `bus` (IM 0 executes it
  // as RST: the Spectrum's bus floats at #FF, RST #38). Returns its
  // T-states (added to the clock), or 0 when interrupts are not taken now.
  int Interrupt(std::uint8_t bus = 0xFF);

 private:
  Z80Ports& ports_;
  Z80Registers regs_;
  Z80Memory memory_{};
  bool interrupt_blocked_ = false;
  std::int64_t clock_ = 0;
};

}  // namespace play
