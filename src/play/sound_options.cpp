#include "play/sound_options.h"

namespace play {

std::array<std::array<std::int32_t, 2>, kVoices> VoiceWeights(const SoundOptions& options) {
  // A side voice keeps a little of itself on the other side, as players
  // do, so that headphones do not hear it in one ear only.
  constexpr std::array<std::int32_t, 2> kLeft = {224, 32};
  constexpr std::array<std::int32_t, 2> kCentre = {128, 128};
  constexpr std::array<std::int32_t, 2> kRight = {32, 224};
  std::array<std::array<std::int32_t, 2>, kVoices> weights{};
  switch (options.stereo) {
    case Stereo::kAbc:
      weights = {kLeft, kCentre, kRight, kCentre};
      break;
    case Stereo::kAcb:
      weights = {kLeft, kRight, kCentre, kCentre};
      break;
    case Stereo::kMono:
      weights = {kCentre, kCentre, kCentre, kCentre};
      break;
  }
  for (std::size_t voice = 0; voice < kVoices; ++voice) {
    if (options.muted[voice]) weights[voice] = {0, 0};
  }
  return weights;
}

}  // namespace play
