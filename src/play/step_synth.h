// Sound made from level changes at exact times. Each change is drawn as a
// band-limited step (a windowed sinc integrated), so that edges far finer
// than a sample, like the chip's, leave no alias below the output's
// Nyquist frequency; a slow high-pass then takes the DC away. The kernel is
// computed with + - * / alone and the samples with IEEE single and double
// arithmetic in a fixed order, so every platform makes the same bytes.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace play {

// Times are in samples from the first sample not yet taken, with 16 bits of
// fraction.
inline constexpr int kTimeFractionBits = 16;

class StepSynth {
 public:
  // `channels` is 1 or 2; `rate` in Hz, for the high-pass; `most_ahead` the
  // most samples ahead of the first untaken one a step may be placed.
  StepSynth(int channels, int rate, int most_ahead);

  // A change of the level by `delta` (the left or only channel's, then the
  // right's) at `time`.
  void AddStep(std::uint64_t time, std::array<float, 2> delta);

  // Writes the next `count` samples (of every channel, interleaved) to `out`
  // and moves on. Steps placed before them are all in.
  void Take(int count, std::span<std::int16_t> out);

  int channels() const { return channels_; }

 private:
  struct Channel {
    std::vector<float> deltas;
    double level = 0;  // the high-passed integral so far
  };
  int channels_;
  double keep_;  // the high-pass's share of its last output kept
  std::array<Channel, 2> channel_;
  std::vector<double> levels_;  // the samples being taken, before rounding
};

}  // namespace play
