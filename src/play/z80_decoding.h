// How a Z80 opcode byte decodes, for the emulator and the listing alike: its
// fields (x: bits 7-6, y: 5-3, z: 2-0, p: y / 2, q: y % 2), which follow-up
// bytes a prefix takes, and the tables the fields index.
#pragma once

#include <cstdint>

namespace play {

struct OpcodeFields {
  int x;
  int y;
  int z;
  int p;
  int q;
};

constexpr OpcodeFields FieldsOf(std::uint8_t op) {
  const int y = (op >> 3) & 7;
  return {op >> 6, y, op & 7, y >> 1, y & 1};
}

// A DD or FD before another prefix, or before ED, does nothing but take its
// T-states: it stands alone.
constexpr bool EndsAnIndexPrefix(std::uint8_t next) {
  return next == 0xDD || next == 0xFD || next == 0xED;
}

// ED's block instructions: LDI, CPI, INI, OUTI and their kin.
constexpr bool IsBlockInstruction(const OpcodeFields& fields) {
  return fields.x == 2 && fields.z <= 3 && fields.y >= 4;
}

// IM's mode by y, mirrors included.
inline constexpr std::uint8_t kInterruptModes[8] = {0, 0, 1, 2, 0, 0, 1, 2};

}  // namespace play
