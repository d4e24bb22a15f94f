#include "play/step_synth.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace play {
namespace {

constexpr int kTaps = 16;
constexpr int kPhaseBits = 8;
constexpr int kPhases = 1 << kPhaseBits;
constexpr int kGrid = kTaps * kPhases;
// Half the level is let through at 0.42 of the sample rate. With the window
// (Kaiser, beta 7) over 16 taps the response is flat to 0.3 (13 kHz at
// 44,100 Hz), 0.8 dB down at 0.35, 55 dB down at 0.55 and 77 dB from 0.6
// on: what folds back less attenuated lands above 0.45, past hearing. A
// 4 kHz square wave's aliases come out 69 dB down.
constexpr double kCutoff = 0.42;
constexpr double kBeta = 7.0;
constexpr double kPi = 3.14159265358979323846;

// sin and the Bessel function by their series with + - * / alone, which
// IEEE arithmetic rounds alike everywhere, unlike each libm's own.
constexpr double Sine(double x) {
  while (x > kPi) x -= 2 * kPi;
  while (x < -kPi) x += 2 * kPi;
  double term = x;
  double sum = x;
  for (int n = 1; n < 15; ++n) {
    term *= -x * x / ((2 * n) * (2 * n + 1));
    sum += term;
  }
  return sum;
}

// Each series and iteration stops where another step no longer changes the
// result: the same point on every platform.
constexpr double BesselI0(double x) {
  double term = 1;
  double sum = 1;
  for (int k = 1; k < 40; ++k) {
    term *= (x / (2 * k)) * (x / (2 * k));
    const double next = sum + term;
    if (next == sum) break;
    sum = next;
  }
  return sum;
}

constexpr double SquareRoot(double x) {
  if (x <= 0) return 0;
  double root = x > 1 ? x : 1;
  for (int i = 0; i < 60; ++i) {
    const double next = (root + x / root) / 2;
    if (next == root) break;
    root = next;
  }
  return root;
}

using Kernel = std::array<std::array<float, kTaps>, kPhases>;

// For a step at fraction j / kPhases of a sample, tap k is the share of the
// step that arrives in sample k: the integral of the impulse over it.
constexpr Kernel MakeKernel() {
  std::array<double, kGrid + 1> integral{};
  double previous = 0;
  const double window_scale = BesselI0(kBeta);
  for (int g = 0; g <= kGrid; ++g) {
    const double t = static_cast<double>(g) / kPhases - kTaps / 2.0;
    const double ratio = t / (kTaps / 2.0);
    const double window = BesselI0(kBeta * SquareRoot(1 - ratio * ratio)) / window_scale;
    const double sinc = t == 0 ? 2 * kCutoff : Sine(2 * kPi * kCutoff * t) / (kPi * t);
    const double impulse = sinc * window;
    const auto at = static_cast<std::size_t>(g);
    integral[at] = g == 0 ? 0 : integral[at - 1] + (previous + impulse) / (2 * kPhases);
    previous = impulse;
  }
  const auto at = [&integral](int g) {
    return integral[static_cast<std::size_t>(std::clamp(g, 0, kGrid))];
  };
  Kernel kernel{};
  for (int phase = 0; phase < kPhases; ++phase) {
    const double total = at(kGrid - phase);
    for (int k = 0; k < kTaps; ++k) {
      kernel[static_cast<std::size_t>(phase)][static_cast<std::size_t>(k)] =
          static_cast<float>((at((k + 1) * kPhases - phase) - at(k * kPhases - phase)) / total);
    }
  }
  return kernel;
}

// Rounded half away from zero (the conversion truncates), then clamped to
// 16 bits: the same as clamping first, and in this order a loop of it runs
// as vector operations. The levels lie far inside 32 bits.
std::int16_t Rounded(double level) {
  const auto rounded = static_cast<std::int32_t>(level + std::copysign(0.5, level));
  return static_cast<std::int16_t>(std::clamp(rounded, -32768, 32767));
}

// Made as the program is compiled: nothing to work out at each start.
constexpr Kernel kKernel = MakeKernel();

}  // namespace

StepSynth::StepSynth(int channels, int rate, int most_ahead)
    : channels_(channels),
      // A one-pole high-pass near 10 Hz.
      keep_(1 - 2 * kPi * 10 / rate) {
  for (Channel& channel : channel_) {
    channel.deltas.assign(static_cast<std::size_t>(most_ahead + kTaps + 1), 0.0F);
  }
}

void StepSynth::AddStep(std::uint64_t time, std::array<float, 2> delta) {
  const auto& taps = kKernel[(time >> (kTimeFractionBits - kPhaseBits)) & (kPhases - 1)];
  const auto first = static_cast<std::size_t>(time >> kTimeFractionBits);
  // Four taps to a vector: left to itself the compiler does them one by one.
  using Floats = float __attribute__((vector_size(16)));
  for (std::size_t c = 0; c < static_cast<std::size_t>(channels_); ++c) {
    if (delta[c] == 0) continue;
    float* out = channel_[c].deltas.data() + first;
    for (int k = 0; k < kTaps; k += 4) {
      Floats tap;
      Floats sum;
      std::memcpy(&tap, taps.data() + k, sizeof tap);
      std::memcpy(&sum, out + k, sizeof sum);
      sum += delta[c] * tap;
      std::memcpy(out + k, &sum, sizeof sum);
    }
  }
}

void StepSynth::Take(int count, std::span<std::int16_t> out) {
  const auto width = static_cast<std::size_t>(channels_);
  const auto samples = static_cast<std::size_t>(count);
  levels_.resize(samples * width);
  // The integral of the steps, high-passed, is one leaky sum: the level goes
  // up by each delta and a little of it leaks away each sample. Taken four
  // samples at a time: what the four deltas make does not wait on the level
  // before them, so only one multiply and add a block waits on the last.
  const double k1 = keep_;
  const double k2 = k1 * k1;
  const double k3 = k2 * k1;
  const double k4 = k2 * k2;
  // Both channels at once, side by side in the lanes of a vector; a mono
  // sound's second lane stays 0, for nothing is ever added to its deltas.
  using Lanes = double __attribute__((vector_size(16)));
  const float* left = channel_[0].deltas.data();
  const float* right = channel_[1].deltas.data();
  const auto delta = [left, right](std::size_t n) { return Lanes{left[n], right[n]}; };
  double* sink = levels_.data();
  const auto put = [sink, width](std::size_t n, Lanes value) {
    sink[n * width] = value[0];
    if (width == 2) sink[n * width + 1] = value[1];
  };
  Lanes level = {channel_[0].level, channel_[1].level};
  std::size_t n = 0;
  for (; n + 4 <= samples; n += 4) {
    const Lanes p0 = delta(n);
    const Lanes p1 = delta(n + 1) + k1 * p0;
    const Lanes p2 = delta(n + 2) + k1 * p1;
    const Lanes p3 = delta(n + 3) + k1 * p2;
    put(n, p0 + k1 * level);
    put(n + 1, p1 + k2 * level);
    put(n + 2, p2 + k3 * level);
    level = p3 + k4 * level;
    put(n + 3, level);
  }
  for (; n < samples; ++n) {
    level = delta(n) + k1 * level;
    put(n, level);
  }
  channel_[0].level = level[0];
  channel_[1].level = level[1];
  // Apart from the sum, so that it runs as vector operations.
  const double* levels = levels_.data();
  std::int16_t* samples_out = out.data();
  const std::size_t total = samples * width;
  std::size_t i = 0;
#if defined(__SSE2__)
  // Where the processor has them, four at a time with the instructions made
  // for it: truncation, then a pack to 16 bits that saturates, which is the
  // clamp. The same values as Rounded's.
  const __m128d sign = _mm_set1_pd(-0.0);
  const __m128d half = _mm_set1_pd(0.5);
  const auto truncated = [sign, half](const double* two) {
    const __m128d value = _mm_loadu_pd(two);
    return _mm_cvttpd_epi32(_mm_add_pd(value, _mm_or_pd(_mm_and_pd(value, sign), half)));
  };
  for (; i + 4 <= total; i += 4) {
    const __m128i four = _mm_unpacklo_epi64(truncated(levels + i), truncated(levels + i + 2));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(samples_out + i), _mm_packs_epi32(four, four));
  }
#endif
  for (; i < total; ++i) samples_out[i] = Rounded(levels[i]);
  for (std::size_t c = 0; c < width; ++c) {
    std::vector<float>& deltas = channel_[c].deltas;
    std::move(deltas.begin() + count, deltas.end(), deltas.begin());
    std::fill(deltas.end() - count, deltas.end(), 0.0F);
  }
}

}  // namespace play
