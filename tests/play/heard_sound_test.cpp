// The ear the comparison with libgme listens with: a square wave's note,
// noise as noise, quiet as silence. If it heard everything as silence, the
// comparison would agree on nothing at all.
#include "play/heard_sound.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// A frame of 882 samples is 20 ms at 44100 Hz. Half a second of 22050 samples then splits into
// exactly 25 frames.
constexpr int kRate = 44100;
constexpr int kFrame = 882;
constexpr std::size_t kLength = kRate / 2;

// The phase is counted in cycles. Its fractional part below 0.5 gives +level, the rest −level. At
// 440 Hz one period is about 100.2 samples.
std::vector<double> Square(double hz, double level) {
  std::vector<double> samples(kLength);
  for (std::size_t k = 0; k < kLength; ++k) {
    const double phase = static_cast<double>(k) * hz / kRate;
    samples[k] = phase - static_cast<double>(static_cast<long>(phase)) < 0.5 ? level : -level;
  }
  return samples;
}

// A linear congruential generator seeded with 1 gives the same sequence every run. The top bit of
// each state picks the sign, so the values hop between ±level without a period.
std::vector<double> Noise(double level) {
  std::vector<double> samples(kLength);
  std::uint32_t state = 1;
  for (double& sample : samples) {
    state = state * 1664525U + 1013904223U;
    sample = (state >> 31) != 0 ? level : -level;
  }
  return samples;
}

struct HeardCase {
  std::string name;
  std::vector<double> samples;
  sound::Heard heard;
  double note;
};

// Prints only the case's name in gtest messages, not its 22050 samples.
void PrintTo(const HeardCase& c, std::ostream* out) { *out << c.name; }

class HeardSound : public testing::TestWithParam<HeardCase> {};

TEST_P(HeardSound, EveryFrameHeardAsItIs) {
  const HeardCase& c = GetParam();
  // The quiet threshold is 100. A square wave's RMS about its mean equals its level, so 90 is
  // heard as silence and 5000 as sound.
  const auto frames = sound::HeardFrames(c.samples, kRate, kFrame, 100);
  // Fails at once here, because a wrong count would leave the loop below checking too few frames
  // or none.
  ASSERT_EQ(frames.size(), kLength / kFrame);
  for (const sound::FrameSound& frame : frames) {
    EXPECT_EQ(frame.heard, c.heard) << frame.note;
    if (c.heard == sound::Heard::kNote) {
      EXPECT_NEAR(frame.note, c.note, 0.1) << static_cast<int>(frame.heard);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Ear, HeardSound,
    testing::Values(HeardCase{"a440", Square(440, 5000), sound::Heard::kNote, 69},
                    HeardCase{"low_a55", Square(55, 5000), sound::Heard::kNote, 33},
                    HeardCase{"high_c7", Square(2093.0, 5000), sound::Heard::kNote, 96},
                    HeardCase{"low_f1", Square(43.65, 5000), sound::Heard::kNote, 29},
                    HeardCase{"quiet_a440", Square(440, 90), sound::Heard::kSilence, 0},
                    HeardCase{"noise", Noise(5000), sound::Heard::kNoise, 0}),
    [](const auto& test_case) { return test_case.param.name; });

// 0.4 of a semitone lies inside the half-semitone limit, and 0.6 lies outside it. A different
// Heard never matches, and silence ignores the note field.
TEST(HeardSound, NotesHalfASemitoneApartDiffer) {
  const sound::FrameSound a{sound::Heard::kNote, 69};
  EXPECT_TRUE(sound::SoundsTheSame(a, {sound::Heard::kNote, 69.4}));
  EXPECT_FALSE(sound::SoundsTheSame(a, {sound::Heard::kNote, 69.6}));
  EXPECT_FALSE(sound::SoundsTheSame(a, {sound::Heard::kNoise, 69}));
  EXPECT_TRUE(sound::SoundsTheSame({sound::Heard::kSilence, 0}, {sound::Heard::kSilence, 3}));
}

}  // namespace
