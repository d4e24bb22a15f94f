// libFuzzer target: each input is an AY file for tunplay's machine. Every
// song it holds (the first four) runs for a second under the sanitizers;
// the oracles: a second always comes out, in bounded time, the same twice,
// and silent when every voice is muted. The last byte picks the sound's
// options, so that rates and layouts are fuzzed too.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "ay/ay_image.h"
#include "play/song_machine.h"

namespace {

void Require(bool condition) {
  if (!condition) std::abort();
}

std::vector<std::int16_t> Second(const ay::TAyImage& image, const std::string& file, int song,
                                 const play::SoundOptions& options) {
  play::SongMachine machine(image, file, song, options);
  std::vector<std::int16_t> samples(
      static_cast<std::size_t>(options.rate * play::Channels(options)));
  machine.Render(samples);
  return samples;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string file(reinterpret_cast<const char*>(data), size);
  const std::optional<ay::TAyImage> image = ay::ReadAyImage(file);
  if (!image || size == 0) return 0;
  const std::uint8_t choice = data[size - 1];
  play::SoundOptions options;
  static constexpr int kRates[] = {8000, 22050, 44100, 48000};
  options.rate = kRates[choice & 3];
  options.stereo = static_cast<play::Stereo>((choice >> 2) % 3);
  for (std::size_t song = 0; song < image->Songs.size() && song < 4; ++song) {
    const int number = static_cast<int>(song);
    const std::vector<std::int16_t> once = Second(*image, file, number, options);
    Require(once == Second(*image, file, number, options));
    play::SoundOptions silent = options;
    silent.muted.fill(true);
    for (const std::int16_t sample : Second(*image, file, number, silent)) Require(sample == 0);
  }
  return 0;
}
