/*
 * Turns a song's length into samples at the output rate and fades the last of them. SongDuration
 * takes a requested length, the file's length plus fade (in 1/50 s frames), or a fixed 150 s.
 * ApplyFade works on one block at a time, using first to place that block within the whole song.
 */
#include "play/song_length.h"

#include <algorithm>

#include "ay/byte_order.h"

namespace play {

Duration SongDuration(const ay::TSongData& song, std::optional<std::uint64_t> milliseconds,
                      int rate) {
  const auto per_second = static_cast<std::uint64_t>(rate);
  // For example, 2500 ms at 44,100 Hz gives 2500 * 44100 / 1000 = 110,250 samples, with no fade.
  if (milliseconds) return {*milliseconds * per_second / 1000, 0, false};
  const std::uint64_t length = ay::SwapWord(song.SongLength);
  // A zero length means the file sets none: 150 s at 44,100 Hz is 6,615,000 samples.
  if (length == 0) return {kUnknownLengthSeconds * per_second, 0, false};
  const std::uint64_t fade = ay::SwapWord(song.FadeLength);
  // For example, a length of 500 and a fade of 100 frames at 44,100 Hz give 600 * 44100 / 50 =
  // 529,200 samples, of which 88,200 fade.
  return {(length + fade) * per_second / kFramesPerSecond, fade * per_second / kFramesPerSecond,
          true};
}

void ApplyFade(std::span<std::int16_t> samples, int channels, std::uint64_t first,
               const Duration& duration) {
  if (duration.fade_samples == 0) return;
  const std::uint64_t fade_start = duration.samples - duration.fade_samples;
  const auto width = static_cast<std::size_t>(channels);
  for (std::size_t n = 0; n < samples.size() / width; ++n) {
    const std::uint64_t at = first + n;
    if (at < fade_start) continue;
    // Straight down to silence, in whole numbers: the same on every platform.
    const auto left = static_cast<std::int64_t>(duration.samples - std::min(at, duration.samples));
    const auto span = static_cast<std::int64_t>(duration.fade_samples);
    for (std::size_t c = 0; c < width; ++c) {
      std::int16_t& sample = samples[n * width + c];
      sample = static_cast<std::int16_t>(sample * left / span);
    }
  }
}

}  // namespace play
