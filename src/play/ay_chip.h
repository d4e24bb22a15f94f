// The AY-3-8912's sound generators: three tones, the noise, the envelope and
// the mixer, run in ticks of 8 chip clocks (the finest step any of them
// takes). The chip says each change of a voice's output level at the tick it
// happens; making sound of those changes is the mixer's work.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace play {

inline constexpr std::size_t kAyVoices = 3;
inline constexpr int kAyRegisters = 16;
inline constexpr int kChipClocksPerTick = 8;

// The output level of the DAC at each of the 16 steps of a voice's volume,
// on a scale where step 15 is kFullLevel.
inline constexpr int kFullLevel = 16384;
int LevelOfStep(int step);

// Who hears of a voice's new level, at the chip's tick (counted from its
// reset) when it changed.
class LevelListener {
 public:
  virtual ~LevelListener() = default;
  virtual void LevelChanged(std::uint64_t tick, int voice, int level) = 0;
};

class AyChip {
 public:
  AyChip() { Reset(); }

  // Every register 0, the voices silent, the noise register seeded, the
  // tick count back at 0.
  void Reset();

  // A register as the chip stores it (unused high bits read back as 0), at
  // the current tick.
  void Write(int reg, std::uint8_t value, LevelListener& listener);
  std::uint8_t Read(int reg) const { return registers_[static_cast<std::size_t>(reg & 0x0F)]; }

  // Tone periods up to `most` give edges faster than the output can carry;
  // such a tone is heard as what is left of it there, its average (half
  // the level), and its edges are no events.
  void SetFastestHeardTone(int most) {
    CatchUp();
    fastest_heard_ = most;
    Refresh();
  }

  // Runs the generators `ticks` ticks on, telling `listener` of each change.
  void Advance(std::uint64_t ticks, LevelListener& listener);
  std::uint64_t Now() const { return now_; }

  // A voice's level now.
  int Level(std::size_t voice) const { return voices_[voice].level; }

 private:
  struct Envelope {
    int step = 0;  // 0..15 within the current cycle
    bool rising = false;
    bool holding = false;
    int count = 0;  // ticks since the last step
  };

  // What the registers make of the generators, worked out when one is
  // written rather than at each event.
  void Refresh();
  void CatchUp();
  bool NoiseGetsThrough() const;
  int EnvelopeStep() const;
  void StepEnvelope(std::uint64_t steps);
  void UpdateLevels(LevelListener& listener);
  // A voice's new level, told to `listener` when it differs.
  void SetLevel(std::size_t index, int level, LevelListener& listener);
  std::uint64_t ShiftsToNoiseChange() const;
  void ShiftNoise(std::uint64_t shifts);

  // One voice's generator and what the registers make of it.
  struct Voice {
    int tone_period = 1;
    int tone_count = 0;
    bool tone_high = false;
    bool tone_off = false;       // the mixer leaves the tone out: it gates nothing
    bool noise_off = false;      // the same for the noise
    bool hears_noise = false;    // heard, and the mixer lets the noise through
    bool tone_averaged = false;  // too fast: heard as half the level
    bool tone_events = false;    // heard, and its edges events
    int fixed_step = 0;          // -1: the envelope's
    int level = 0;

    // The tone lets the voice through: up, off in the mixer, or too fast to
    // be anything but its average.
    bool ToneOpen() const { return tone_high || tone_off || tone_averaged; }
    // Both the tone and the noise let it through, the noise's output being
    // `noise_high`.
    bool Open(bool noise_high) const { return ToneOpen() && (noise_high || noise_off); }
  };
  // A voice's level while its tone and noise let it through.
  int OpenLevel(const Voice& voice) const;

  std::array<std::uint8_t, kAyRegisters> registers_{};
  std::array<Voice, kAyVoices> voices_{};
  int noise_count_ = 0;
  std::uint32_t noise_shift_ = 1;
  Envelope envelope_;
  std::uint64_t now_ = 0;
  // Ticks the generators no voice hears have not yet run.
  std::uint64_t behind_ = 0;

  int fastest_heard_ = 0;
  int noise_period_ = 0;
  int envelope_period_ = 0;
  bool noise_heard_ = false;
  bool envelope_heard_ = false;
};

}  // namespace play
