// Register settings against the periods, shapes and levels the chip must
// give, read from the level changes it reports tick by tick.
#include "play/ay_chip.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

struct Change {
  std::uint64_t tick;
  int voice;
  int level;
  bool operator==(const Change&) const = default;
};

class Recorder : public play::LevelListener {
 public:
  void LevelChanged(std::uint64_t tick, int voice, int level) override {
    changes.push_back({tick, voice, level});
  }
  std::vector<Change> changes;
};

play::AyChip ChipWith(const std::vector<std::pair<int, int>>& writes, Recorder& recorder) {
  play::AyChip chip;
  for (const auto& [reg, value] : writes)
    chip.Write(reg, static_cast<std::uint8_t>(value), recorder);
  return chip;
}

struct ToneCase {
  std::string name;
  int fine;
  int coarse;
  int period;  // ticks between edges
};

// What ctest lists beside each case's name: the name again, the same every
// build.
void PrintTo(const ToneCase& c, std::ostream* out) { *out << c.name; }

class TonePeriod : public testing::TestWithParam<ToneCase> {};

TEST_P(TonePeriod, EdgesComeEveryPeriodTicks) {
  const ToneCase& tone = GetParam();
  Recorder recorder;
  play::AyChip chip = ChipWith({{2, tone.fine}, {3, tone.coarse}, {7, 0x3D}, {9, 15}}, recorder);
  recorder.changes.clear();
  chip.Advance(static_cast<std::uint64_t>(tone.period) * 7 - 1, recorder);
  ASSERT_EQ(recorder.changes.size(), 6U);
  for (std::size_t k = 0; k < 6; ++k) {
    EXPECT_EQ(recorder.changes[k].tick, static_cast<std::uint64_t>(tone.period) * (k + 1));
    EXPECT_EQ(recorder.changes[k].voice, 1);
    EXPECT_EQ(recorder.changes[k].level, k % 2 == 0 ? play::kFullLevel : 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Chip, TonePeriod,
                         testing::Values(ToneCase{"p28", 28, 0, 28},
                                         ToneCase{"p0x123", 0x23, 0x01, 0x123},
                                         ToneCase{"p0xFFF", 0xFF, 0x0F, 0xFFF},
                                         ToneCase{"coarse_high_bits_ignored", 0x10, 0xF2, 0x210},
                                         ToneCase{"p0_as_p1", 0, 0, 1}),
                         [](const auto& test_case) { return test_case.param.name; });

TEST(Chip, VolumeStepsGiveTheMeasuredLevels) {
  // Tone and noise off: the voice holds its volume's level.
  for (int step = 0; step < 16; ++step) {
    Recorder recorder;
    play::AyChip chip = ChipWith({{7, 0x3F}, {8, step}}, recorder);
    EXPECT_EQ(chip.Level(0), play::LevelOfStep(step)) << step;
  }
  // The curve rises about 3 dB a step near the top, and step 15 is full.
  EXPECT_EQ(play::LevelOfStep(15), play::kFullLevel);
  EXPECT_EQ(play::LevelOfStep(0), 0);
  for (int step = 1; step < 16; ++step)
    EXPECT_LT(play::LevelOfStep(step - 1), play::LevelOfStep(step));
  EXPECT_NEAR(static_cast<double>(play::LevelOfStep(13)) / play::LevelOfStep(15), 0.652, 0.01);
  EXPECT_NEAR(static_cast<double>(play::LevelOfStep(7)) / play::LevelOfStep(15), 0.112, 0.01);
}

struct ShapeCase {
  std::string name;
  int shape;
  std::string steps;  // the envelope's step over 48 steps: 0-9 then a-f
};

void PrintTo(const ShapeCase& c, std::ostream* out) { *out << c.name; }

class EnvelopeShape : public testing::TestWithParam<ShapeCase> {};

std::string Steps(int level_of_step_count, const std::vector<int>& levels) {
  std::string text;
  for (int level : levels) {
    int step = 0;
    while (step < level_of_step_count && play::LevelOfStep(step) != level) ++step;
    text += "0123456789abcdef"[step];
  }
  return text;
}

TEST_P(EnvelopeShape, StepsThroughItsCycles) {
  const ShapeCase& shape = GetParam();
  Recorder recorder;
  // Envelope period 1: a step every 2 ticks.
  play::AyChip chip =
      ChipWith({{11, 1}, {12, 0}, {7, 0x3F}, {8, 0x10}, {13, shape.shape}}, recorder);
  std::vector<int> levels = {chip.Level(0)};
  for (int step = 1; step < 48; ++step) {
    chip.Advance(2, recorder);
    levels.push_back(chip.Level(0));
  }
  EXPECT_EQ(Steps(16, levels), shape.steps);
}

const std::string kDown = "fedcba9876543210";
const std::string kUp = "0123456789abcdef";
const std::string kLow(32, '0');
const std::string kHigh(32, 'f');

INSTANTIATE_TEST_SUITE_P(Chip, EnvelopeShape,
                         testing::Values(ShapeCase{"s0_decay_then_low", 0, kDown + kLow},
                                         ShapeCase{"s3_decay_then_low", 3, kDown + kLow},
                                         ShapeCase{"s4_attack_then_low", 4, kUp + kLow},
                                         ShapeCase{"s7_attack_then_low", 7, kUp + kLow},
                                         ShapeCase{"s8_saw_down", 8, kDown + kDown + kDown},
                                         ShapeCase{"s9_decay_hold_low", 9, kDown + kLow},
                                         ShapeCase{"s10_triangle_down_first", 10,
                                                   kDown + kUp + kDown},
                                         ShapeCase{"s11_decay_hold_high", 11, kDown + kHigh},
                                         ShapeCase{"s12_saw_up", 12, kUp + kUp + kUp},
                                         ShapeCase{"s13_attack_hold_high", 13, kUp + kHigh},
                                         ShapeCase{"s14_triangle_up_first", 14, kUp + kDown + kUp},
                                         ShapeCase{"s15_attack_hold_low", 15, kUp + kLow}),
                         [](const auto& test_case) { return test_case.param.name; });

TEST(Chip, EnvelopePeriodSetsTheStepLength) {
  Recorder recorder;
  // Period 0x0102: 2 * 258 ticks a step.
  play::AyChip chip = ChipWith({{11, 0x02}, {12, 0x01}, {7, 0x3F}, {8, 0x10}, {13, 12}}, recorder);
  recorder.changes.clear();
  chip.Advance(516 * 3, recorder);
  ASSERT_EQ(recorder.changes.size(), 3U);
  EXPECT_EQ(recorder.changes[0], (Change{516, 0, play::LevelOfStep(1)}));
  EXPECT_EQ(recorder.changes[2], (Change{1548, 0, play::LevelOfStep(3)}));
}

TEST(Chip, NoiseStepsAtHalfTheToneRateAndRepeatsAfter131071Steps) {
  Recorder recorder;
  // Noise period 3: a step every 6 ticks; noise alone on voice C.
  play::AyChip chip = ChipWith({{6, 3}, {7, 0x1F}, {10, 15}}, recorder);
  const std::size_t before = recorder.changes.size();
  chip.Advance(6 * 200, recorder);
  ASSERT_GT(recorder.changes.size(), before + 50);  // about half the steps change the output
  for (std::size_t k = before; k < recorder.changes.size(); ++k) {
    EXPECT_EQ(recorder.changes[k].tick % 6, 0U);
    EXPECT_EQ(recorder.changes[k].voice, 2);
  }
  // The 17-bit register's sequence: the output after 131071 more steps is
  // where it was.
  Recorder sequence;
  play::AyChip reference = ChipWith({{6, 1}, {7, 0x37}, {8, 15}}, sequence);
  std::vector<int> first;
  for (int step = 0; step < 64; ++step) {
    reference.Advance(2, sequence);
    first.push_back(reference.Level(0));
  }
  reference.Advance(2 * (131071 - 64), sequence);
  for (int step = 0; step < 64; ++step) {
    reference.Advance(2, sequence);
    EXPECT_EQ(reference.Level(0), first[static_cast<std::size_t>(step)]) << step;
  }
}

TEST(Chip, MixerGatesToneWithNoise) {
  Recorder recorder;
  // Voice A: tone period 1 and noise, both on: its level is high only when
  // both are; alone, each would be high half the time.
  play::AyChip chip = ChipWith({{0, 5}, {6, 1}, {7, 0x36}, {8, 15}}, recorder);
  int high = 0;
  for (int tick = 0; tick < 40000; ++tick) {
    chip.Advance(1, recorder);
    high += chip.Level(0) != 0;
  }
  EXPECT_NEAR(high / 40000.0, 0.25, 0.03);
}

// Voice A with tone (period 5) and noise (period 1) both on, advanced in
// steps of 7 ticks, against the rule worked out tick by tick: the level is
// up while the tone and the noise both are. The tone starts low and turns
// every 5 ticks; the noise shifts every 2 ticks.
TEST(Chip, NoiseUnderAToneAdvancedInLongStepsFollowsTheMixer) {
  for (const bool averaged : {false, true}) {
    Recorder recorder;
    play::AyChip chip;
    if (averaged) chip.SetFastestHeardTone(5);  // then the tone is half the level
    for (const auto& [reg, value] :
         std::vector<std::pair<int, int>>{{0, 5}, {6, 1}, {7, 0x36}, {8, 15}}) {
      chip.Write(reg, static_cast<std::uint8_t>(value), recorder);
    }
    std::uint32_t noise = 1;
    for (int tick = 7; tick <= 7000; tick += 7) {
      chip.Advance(7, recorder);
      for (int shift = (tick - 7) / 2; shift < tick / 2; ++shift) {
        noise = (noise >> 1) | (((noise ^ (noise >> 3)) & 1) << 16);
      }
      const bool tone_up = averaged || (tick / 5) % 2 == 1;
      const int full = averaged ? play::kFullLevel / 2 : play::kFullLevel;
      ASSERT_EQ(chip.Level(0), tone_up && (noise & 1) != 0 ? full : 0)
          << "tick " << tick << (averaged ? ", averaged" : "");
    }
  }
}

// The noise gates only the voices whose mixer lets it in: voice A hears the
// noise alone, voice B its tone alone, whose edges come as if there were no
// noise.
TEST(Chip, NoiseLeavesAVoiceWithoutItAlone) {
  Recorder recorder;
  play::AyChip chip = ChipWith({{2, 10}, {6, 1}, {7, 0x35}, {8, 15}, {9, 15}}, recorder);
  recorder.changes.clear();
  for (int step = 0; step < 10; ++step) chip.Advance(73, recorder);
  std::vector<Change> voice_b;
  int voice_a = 0;
  for (const Change& change : recorder.changes) {
    if (change.voice == 1) voice_b.push_back(change);
    voice_a += change.voice == 0;
  }
  EXPECT_GT(voice_a, 50);  // the noise does change
  ASSERT_EQ(voice_b.size(), 73U);
  for (std::size_t k = 0; k < voice_b.size(); ++k) {
    EXPECT_EQ(voice_b[k].tick, 10 * (k + 1));
    EXPECT_EQ(voice_b[k].level, k % 2 == 0 ? play::kFullLevel : 0);
  }
}

// Writing the shape again, the same value, restarts the envelope: players
// do it to strike a note again.
TEST(Chip, WritingTheShapeAgainRestartsTheEnvelope) {
  Recorder recorder;
  play::AyChip chip = ChipWith({{11, 1}, {13, 0x00}, {7, 0x3F}, {8, 0x10}}, recorder);
  EXPECT_EQ(chip.Level(0), play::kFullLevel);
  chip.Advance(100, recorder);  // 16 steps of 2 ticks: decayed, and held low
  EXPECT_EQ(chip.Level(0), 0);
  chip.Write(13, 0x00, recorder);
  EXPECT_EQ(chip.Level(0), play::kFullLevel);
}

TEST(Chip, ATooFastToneIsHeardAsHalfItsLevel) {
  Recorder recorder;
  play::AyChip chip;
  chip.SetFastestHeardTone(4);
  chip.Write(0, 4, recorder);
  chip.Write(7, 0x3E, recorder);
  chip.Write(8, 15, recorder);
  recorder.changes.clear();
  chip.Advance(1000, recorder);
  EXPECT_TRUE(recorder.changes.empty());
  EXPECT_EQ(chip.Level(0), play::kFullLevel / 2);
  chip.Write(0, 5, recorder);  // slow enough: its edges are heard again
  chip.Advance(20, recorder);
  EXPECT_FALSE(recorder.changes.empty());
}

// A generator no voice hears runs on all the same: a voice that starts
// hearing it hears it where it would be had it been heard all along.
struct UnheardCase {
  std::string name;
  std::vector<std::pair<int, int>> setup;  // the generator and the mixer
  int heard_volume;                        // for voice A
};

void PrintTo(const UnheardCase& c, std::ostream* out) { *out << c.name; }

class UnheardGenerator : public testing::TestWithParam<UnheardCase> {};

TEST_P(UnheardGenerator, RunsOnAsIfHeard) {
  const UnheardCase& c = GetParam();
  std::vector<std::vector<Change>> heard_from_then;
  for (const bool heard_all_along : {true, false}) {
    Recorder recorder;
    play::AyChip chip = ChipWith(c.setup, recorder);
    chip.Write(8, static_cast<std::uint8_t>(heard_all_along ? c.heard_volume : 0), recorder);
    chip.Advance(1003, recorder);
    chip.Write(8, static_cast<std::uint8_t>(c.heard_volume), recorder);
    recorder.changes.clear();
    chip.Advance(2000, recorder);
    heard_from_then.push_back(recorder.changes);
  }
  ASSERT_FALSE(heard_from_then[0].empty());
  EXPECT_EQ(heard_from_then[0], heard_from_then[1]);
}

INSTANTIATE_TEST_SUITE_P(
    Chip, UnheardGenerator,
    testing::Values(UnheardCase{"tone", {{0, 37}, {7, 0x3E}}, 15},
                    UnheardCase{"envelope", {{11, 9}, {13, 0x0A}, {7, 0x3F}}, 0x10},
                    UnheardCase{
                        "envelope_under_a_tone", {{0, 50}, {11, 3}, {13, 0x08}, {7, 0x3E}}, 0x10}),
    [](const auto& test_case) { return test_case.param.name; });

}  // namespace
