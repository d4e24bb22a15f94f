// The synthesis is band-limited: a tone near 4 kHz at 44,100 Hz, whose
// square wave has harmonics far past the Nyquist frequency, leaves no
// alias within 60 dB of its fundamental.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

#include "ay/ay_image.h"
#include "play/fft.h"
#include "play/song_machine.h"
#include "play/song_programs.h"

namespace {

// The magnitude spectrum of `samples` under a Blackman-Harris window, whose
// side lobes (-92 dB) lie below what is measured.
std::vector<double> Spectrum(const std::vector<std::int16_t>& samples) {
  const std::size_t n = samples.size();
  std::vector<std::complex<double>> values(n);
  for (std::size_t i = 0; i < n; ++i) {
    const double x = 2 * sound::kPi * static_cast<double>(i) / static_cast<double>(n);
    const double window =
        0.35875 - 0.48829 * std::cos(x) + 0.14128 * std::cos(2 * x) - 0.01168 * std::cos(3 * x);
    values[i] = samples[i] * window;
  }
  sound::Fft(values);
  std::vector<double> magnitude(n / 2);
  for (std::size_t i = 0; i < n / 2; ++i) magnitude[i] = std::abs(values[i]);
  return magnitude;
}

TEST(BandLimit, AToneNear4kHzLeavesNoAliasWithin60dB) {
  constexpr int kRate = 44100;
  constexpr int kPeriod = 28;  // 1,773,450 / (16 * 28) = 3958.6 Hz
  const std::pair<int, int> writes[] = {{0, kPeriod}, {1, 0}, {7, 0x3E}, {8, 15}};
  const std::string file = songs::SteadyChip(writes);
  const auto image = ay::ReadAyImage(file);
  ASSERT_TRUE(image);
  play::SoundOptions options;
  options.stereo = play::Stereo::kMono;
  play::SongMachine machine(*image, file, 0, options);
  std::vector<std::int16_t> settle(kRate / 2);
  machine.Render(settle);
  std::vector<std::int16_t> samples(1 << 16);
  machine.Render(samples);
  const std::vector<double> spectrum = Spectrum(samples);

  const double bin_hz = static_cast<double>(kRate) / static_cast<double>(samples.size());
  const double fundamental_hz = 1773450.0 / (16 * kPeriod);
  const auto bin_of = [bin_hz](double hz) { return static_cast<long>(std::lround(hz / bin_hz)); };
  const double fundamental = *std::max_element(spectrum.begin() + bin_of(fundamental_hz) - 8,
                                               spectrum.begin() + bin_of(fundamental_hz) + 8);
  // Everything else but the harmonics below the Nyquist frequency (odd
  // ones, 3 and 5) and the DC the high-pass leaves is alias.
  double worst = 0;
  long worst_bin = 0;
  for (long bin = bin_of(40); bin < static_cast<long>(spectrum.size()); ++bin) {
    const double harmonic = std::round(static_cast<double>(bin) * bin_hz / fundamental_hz);
    if (harmonic >= 1 && harmonic <= 5 && std::abs(bin - bin_of(harmonic * fundamental_hz)) < 12) {
      continue;
    }
    if (spectrum[static_cast<std::size_t>(bin)] > worst) {
      worst = spectrum[static_cast<std::size_t>(bin)];
      worst_bin = bin;
    }
  }
  const double below = 20 * std::log10(fundamental / worst);
  RecordProperty("alias_db_below_fundamental", std::to_string(below));
  EXPECT_GT(below, 60.0) << "the strongest alias, at " << static_cast<double>(worst_bin) * bin_hz
                         << " Hz, is " << below << " dB below the fundamental";
}

}  // namespace
