// The Z80 code of a song as text: each instruction decoded by the fields the
// emulator decodes it by, written as the usual assemblers write it
// (lower case, numbers as 0FEh), and the code a song runs found by following
// its calls and jumps from its entry points.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "play/z80.h"

namespace play {

struct Z80Instruction {
  std::uint16_t address = 0;
  int length = 1;
  std::string text;
  // Where control may go besides the next instruction, when the
  // instruction says: a jump's or a call's target.
  std::optional<std::uint16_t> target;
  // Control never reaches the next instruction: an unconditional jump or
  // return, or a jump through a register.
  bool ends = false;
};

Z80Instruction DecodeInstruction(const Z80Memory& memory, std::uint16_t address);

// Every instruction reached from `entries` through calls and jumps (at
// most `most` of them), in address order.
std::vector<Z80Instruction> CodeFrom(const Z80Memory& memory,
                                     const std::vector<std::uint16_t>& entries,
                                     std::size_t most = 8192);

// A name the listing gives an address, on a line of its own before it.
struct Z80Label {
  std::uint16_t address = 0;
  std::string name;
};

// One line an instruction: its address, its bytes and its text, with a
// blank line where the code does not go on at the next address, and each
// label's "name:" line before its instruction.
std::string ListingText(const Z80Memory& memory, const std::vector<Z80Instruction>& code,
                        const std::vector<Z80Label>& labels = {});

}  // namespace play
