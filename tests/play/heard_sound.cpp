#include "play/heard_sound.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <complex>
#include <cstddef>
#include <utility>

#include "play/fft.h"

namespace sound {
namespace {

// The pitch is looked for in a window around each frame (at least 45 ms),
// long enough to hold two periods of the lowest note.
std::size_t WindowAt(int rate) { return std::bit_ceil(static_cast<std::size_t>(rate) / 22); }
constexpr std::size_t kShortestPeriod = 6;
// Below this (the difference against the signal's own mean), the signal
// repeats itself: YIN's usual threshold.
constexpr double kRepeats = 0.15;

// The autocorrelations of two windows of the same length, through one FFT
// each way: the one window as the real part, the other as the imaginary.
// Padded to twice the length, so that they do not wrap.
std::pair<std::vector<double>, std::vector<double>> Autocorrelations(
    const std::vector<double>& one, const std::vector<double>& other) {
  const std::size_t n = one.size();
  const std::size_t m = 2 * n;
  std::vector<std::complex<double>> both(m);
  for (std::size_t k = 0; k < n; ++k) both[k] = {one[k], other[k]};
  Fft(both);
  std::vector<std::complex<double>> powers(m);
  for (std::size_t k = 0; k < m; ++k) {
    const std::complex<double> mirror = std::conj(both[(m - k) % m]);
    const std::complex<double> first = (both[k] + mirror) / 2.0;
    const std::complex<double> second = (both[k] - mirror) / std::complex<double>(0, 2);
    powers[k] = {std::norm(first), std::norm(second)};
  }
  InverseFft(powers);
  std::pair<std::vector<double>, std::vector<double>> result;
  for (std::size_t k = 0; k < n; ++k) {
    result.first.push_back(powers[k].real());
    result.second.push_back(powers[k].imag());
  }
  return result;
}

// The period, in samples and fractions of one, at which the window repeats
// itself best; 0 when it does not.
double PeriodOf(const std::vector<double>& window, const std::vector<double>& autocorrelation) {
  const std::size_t n = window.size();
  const std::size_t longest = n / 2;
  std::vector<double> energy(n + 1, 0.0);  // energy[k]: the squares before k
  for (std::size_t k = 0; k < n; ++k) energy[k + 1] = energy[k] + window[k] * window[k];

  // d(tau) = sum over j of (x[j] - x[j + tau])^2, then divided by its own
  // mean up to tau.
  std::vector<double> normalized(longest + 1, 1.0);
  double running = 0;
  for (std::size_t tau = 1; tau <= longest; ++tau) {
    const double difference =
        energy[n - tau] + (energy[n] - energy[tau]) - 2 * autocorrelation[tau];
    running += difference;
    normalized[tau] = running > 0 ? difference * static_cast<double>(tau) / running : 1.0;
  }
  for (std::size_t tau = kShortestPeriod; tau < longest; ++tau) {
    if (normalized[tau] >= kRepeats) continue;
    while (tau + 1 < longest && normalized[tau + 1] < normalized[tau]) ++tau;
    // The minimum between samples, on the parabola through its neighbours.
    const double before = normalized[tau - 1];
    const double at = normalized[tau];
    const double after = normalized[tau + 1];
    const double bend = before - 2 * at + after;
    const double shift = bend > 0 ? (before - after) / (2 * bend) : 0;
    return static_cast<double>(tau) + shift;
  }
  return 0;
}

}  // namespace

std::vector<FrameSound> HeardFrames(std::span<const double> samples, int rate, int frame,
                                    double quiet) {
  const auto step = static_cast<std::size_t>(frame);
  const std::size_t window_length = WindowAt(rate);
  std::vector<FrameSound> frames;
  // The frames loud enough to be heard, with their windows, looked at in
  // pairs.
  std::vector<std::size_t> heard;
  std::vector<std::vector<double>> windows;
  for (std::size_t start = 0; start + step <= samples.size(); start += step) {
    frames.push_back({});
    if (samples.size() < window_length) continue;
    // The window centred on the frame, kept inside the song.
    const std::size_t centre = start + step / 2;
    const std::size_t first = std::min(centre > window_length / 2 ? centre - window_length / 2 : 0,
                                       samples.size() - window_length);
    std::vector<double> window(
        samples.begin() + static_cast<std::ptrdiff_t>(first),
        samples.begin() + static_cast<std::ptrdiff_t>(first + window_length));
    double mean = 0;
    for (const double value : window) mean += value;
    mean /= static_cast<double>(window_length);
    for (double& value : window) value -= mean;

    double power = 0;
    for (std::size_t k = start; k < start + step; ++k) {
      power += (samples[k] - mean) * (samples[k] - mean);
    }
    if (std::sqrt(power / static_cast<double>(step)) < quiet) continue;
    frames.back().heard = Heard::kNoise;
    heard.push_back(frames.size() - 1);
    windows.push_back(std::move(window));
  }
  for (std::size_t k = 0; k < heard.size(); k += 2) {
    const std::size_t pair = std::min(k + 1, heard.size() - 1);
    const auto [one, other] = Autocorrelations(windows[k], windows[pair]);
    for (const auto& [index, autocorrelation] : {std::pair{k, &one}, std::pair{pair, &other}}) {
      const double period = PeriodOf(windows[index], *autocorrelation);
      if (period > 0) {
        frames[heard[index]] = {Heard::kNote, 69 + 12 * std::log2(rate / period / 440)};
      }
    }
  }
  return frames;
}

bool SoundsTheSame(const FrameSound& one, const FrameSound& other) {
  if (one.heard != other.heard) return false;
  return one.heard != Heard::kNote || std::abs(one.note - other.note) < 0.5;
}

}  // namespace sound
