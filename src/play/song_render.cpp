/*
 * Runs the machine a twentieth of a second at a time, fades each block by where it falls in the
 * song, and hands it to the callback. WavSampleBytes lays samples out as a WAV file stores them.
 */
#include "play/song_render.h"

#include <algorithm>
#include <bit>
#include <vector>

namespace play {

bool RenderSong(SongMachine& machine, const Duration& duration, const SoundOptions& options,
                const std::function<bool(std::span<const std::int16_t>, std::uint64_t)>& take) {
  const auto channels = static_cast<std::size_t>(Channels(options));
  // One block's buffer, reused each round: 2205 frames, or 4410 stereo samples, at 44,100 Hz.
  std::vector<std::int16_t> block(static_cast<std::size_t>(options.rate / 20) * channels);
  for (std::uint64_t done = 0; done < duration.samples;) {
    // The last block holds only what is left: 100,000 frames leave 775 after 45 full blocks.
    const auto frames = static_cast<std::size_t>(
        std::min<std::uint64_t>(block.size() / channels, duration.samples - done));
    const std::span<std::int16_t> samples(block.data(), frames * channels);
    machine.Render(samples);
    ApplyFade(samples, static_cast<int>(channels), done, duration);
    done += frames;
    if (!take(samples, done)) return false;
  }
  return true;
}

std::string WavSampleBytes(std::span<const std::int16_t> samples) {
  if constexpr (std::endian::native == std::endian::little) {
    return std::string(reinterpret_cast<const char*>(samples.data()), samples.size() * 2);
  }
  std::string bytes(samples.size() * 2, '\0');
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const auto value = static_cast<std::uint16_t>(samples[i]);
    bytes[2 * i] = static_cast<char>(value & 0xFF);
    bytes[2 * i + 1] = static_cast<char>(value >> 8);
  }
  return bytes;
}

}  // namespace play
