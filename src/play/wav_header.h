// The 44 bytes that open a WAV file of 16-bit PCM samples.
#pragma once

#include <cstdint>
#include <string>

namespace play {

inline constexpr int kWavHeaderBytes = 44;

// Sizes past what the format's 32-bit fields hold are refused by the caller.
std::string WavHeader(int channels, int rate, std::uint64_t samples);

// The most samples (per channel) a WAV file of `channels` can hold.
std::uint64_t MostWavSamples(int channels);

}  // namespace play
