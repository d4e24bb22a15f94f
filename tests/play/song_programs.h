// AY files whose one song is a few Z80 instructions written for a test:
// chip register settings, a beeper pattern, a program that stops.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "support/byte_layout.h"

namespace songs {

inline constexpr std::uint16_t kCodeAt = 0x8000;

// Z80 code that writes each (register, value) to the AY through the 128's
// ports, then returns.
fixture::Bytes ChipWrites(std::span<const std::pair<int, int>> writes);

// An AY file whose song runs `init` at kCodeAt, with `interrupt` (0: none)
// and the song and fade lengths given, in frames.
std::string AyFile(const fixture::Bytes& init, std::uint16_t interrupt = 0,
                   std::uint16_t song_frames = 0, std::uint16_t fade_frames = 0);

// A song that sets the chip once and returns, with an interrupt routine
// that does nothing.
std::string SteadyChip(std::span<const std::pair<int, int>> writes);

}  // namespace songs
