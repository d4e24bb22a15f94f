// A song rendered from start to end as its duration says, a block (a
// twentieth of a second) at a time, faded: the one loop behind tunplay's
// output and the page's "Save WAV", so that both give the same bytes.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "play/song_length.h"
#include "play/song_machine.h"

namespace play {

// Gives each block to `take`, which returns false to stop there. Returns
// false when it was stopped.
bool RenderSong(
    SongMachine& machine, const Duration& duration, const SoundOptions& options,
    const std::function<bool(std::span<const std::int16_t> block, std::uint64_t done)>& take);

// Samples as a WAV file holds them: 16-bit little-endian.
std::string WavSampleBytes(std::span<const std::int16_t> samples);

}  // namespace play
