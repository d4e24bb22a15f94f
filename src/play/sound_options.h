// How a song is made audible: the sample rate, where each voice sits, and
// which voices are heard.
#pragma once

#include <array>
#include <cstdint>

namespace play {

// The chip's three voices and the Spectrum's beeper.
enum Voice { kVoiceA, kVoiceB, kVoiceC, kVoiceBeeper, kVoices };

enum class Stereo { kAbc, kAcb, kMono };

inline constexpr int kDefaultRate = 44100;
inline constexpr int kLeastRate = 8000;
inline constexpr int kMostRate = 192000;

struct SoundOptions {
  int rate = kDefaultRate;
  Stereo stereo = Stereo::kAbc;
  std::array<bool, kVoices> muted{};
};

inline int Channels(const SoundOptions& options) { return options.stereo == Stereo::kMono ? 1 : 2; }

// Each voice's share of each channel, 256 being the whole; muted voices
// have none. The three chip voices at their loudest fill 3/4 of the range,
// the beeper the last quarter.
std::array<std::array<std::int32_t, 2>, kVoices> VoiceWeights(const SoundOptions& options);

}  // namespace play
