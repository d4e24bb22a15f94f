// How long a song plays and how it ends: the length and fade the file sets
// for it (in frames of 1/50 s), or a length asked for, or the length players
// give a song whose file sets none.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "ay/ay_format.h"

namespace play {

inline constexpr int kFramesPerSecond = 50;
// What players of the field give a song of unknown length: two and a half
// minutes.
inline constexpr int kUnknownLengthSeconds = 150;

struct Duration {
  std::uint64_t samples = 0;       // all of it, fade included
  std::uint64_t fade_samples = 0;  // the last of them, fading to silence
  bool from_file = false;          // the file set the length
};

// `milliseconds` when asked for (exactly that, no fade), else the song's.
Duration SongDuration(const ay::TSongData& song, std::optional<std::uint64_t> milliseconds,
                      int rate);

// Fades `samples` (interleaved, `channels` wide, the first being sample
// number `first` of the song) as `duration` says.
void ApplyFade(std::span<std::int16_t> samples, int channels, std::uint64_t first,
               const Duration& duration);

}  // namespace play
