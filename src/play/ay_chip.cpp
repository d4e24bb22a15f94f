// The generators jump from one event (a tone's edge, a noise or envelope
// step) to the next, so that a steady voice costs nothing between them.
#include "play/ay_chip.h"

#include <algorithm>
#include <bit>

namespace play {
namespace {

// Volts at the output of a real AY-3-8910 into a 1 kΩ load, measured for
// each volume step, scaled so that step 15 is kFullLevel.
constexpr std::array<int, 16> kLevels = {0,    188,  266,  393,  567,  825,   1178,  1840,
                                         2191, 3518, 4965, 6284, 8328, 10681, 13337, kFullLevel};

constexpr std::uint8_t kRegisterMasks[kAyRegisters] = {
    0xFF, 0x0F, 0xFF, 0x0F, 0xFF, 0x0F, 0x1F, 0xFF, 0x1F, 0x1F, 0x1F, 0xFF, 0xFF, 0x0F, 0xFF, 0xFF};
constexpr std::size_t kMixer = 7;
constexpr std::size_t kVolumeA = 8;
constexpr std::size_t kEnvelopeShape = 13;
constexpr std::uint8_t kUsesEnvelope = 0x10;

// A counter that fires every `period` ticks, advanced `ticks` on: how often
// it fired. A counter past a period just lowered fires on the next tick.
std::uint64_t Fire(int& count, int period, std::uint64_t ticks) {
  const std::uint64_t first = count >= period ? 1 : static_cast<std::uint64_t>(period - count);
  if (ticks < first) {
    count += static_cast<int>(ticks);
    return 0;
  }
  const std::uint64_t after = ticks - first;
  if (after < static_cast<std::uint64_t>(period)) {
    count = static_cast<int>(after);
    return 1;
  }
  count = static_cast<int>(after % static_cast<std::uint64_t>(period));
  return 1 + after / static_cast<std::uint64_t>(period);
}

std::uint64_t TicksToFire(int count, int period) {
  return count >= period ? 1 : static_cast<std::uint64_t>(period - count);
}

}  // namespace

int LevelOfStep(int step) { return kLevels[static_cast<std::size_t>(step & 0x0F)]; }

void AyChip::Reset() {
  registers_.fill(0);
  voices_.fill(Voice{});
  noise_count_ = 0;
  noise_shift_ = 1;
  envelope_ = Envelope{};
  now_ = 0;
  behind_ = 0;
  Refresh();
}

void AyChip::Write(int reg, std::uint8_t value, LevelListener& listener) {
  const auto index = static_cast<std::size_t>(reg & 0x0F);
  const auto stored = static_cast<std::uint8_t>(value & kRegisterMasks[index]);
  // Players write every register each frame, most of them unchanged: such a
  // write changes nothing, but a write to the shape restarts the envelope.
  if (stored == registers_[index] && index != kEnvelopeShape) return;
  CatchUp();
  registers_[index] = stored;
  if (index == kEnvelopeShape) {
    envelope_ = Envelope{};
    envelope_.rising = (value & 0x04) != 0;
  }
  Refresh();
  UpdateLevels(listener);
}

void AyChip::Refresh() {
  const std::uint8_t mixer = registers_[kMixer];
  // A period of 0 counts as 1; the noise and the envelope step at half the
  // tones' rate.
  noise_period_ = 2 * std::max<int>(registers_[6], 1);
  envelope_period_ = 2 * std::max(registers_[11] | (registers_[12] << 8), 1);
  noise_heard_ = false;
  envelope_heard_ = false;
  for (std::size_t index = 0; index < kAyVoices; ++index) {
    Voice& voice = voices_[index];
    voice.tone_period = std::max(registers_[2 * index] | (registers_[2 * index + 1] << 8), 1);
    const std::uint8_t volume = registers_[kVolumeA + index];
    const bool heard = volume != 0;
    voice.tone_off = ((mixer >> index) & 1) != 0;
    voice.noise_off = ((mixer >> (index + 3)) & 1) != 0;
    voice.tone_averaged = !voice.tone_off && voice.tone_period <= fastest_heard_;
    voice.tone_events = heard && !voice.tone_off && !voice.tone_averaged;
    voice.hears_noise = heard && !voice.noise_off;
    noise_heard_ |= voice.hears_noise;
    envelope_heard_ |= (volume & kUsesEnvelope) != 0;
    voice.fixed_step = (volume & kUsesEnvelope) != 0 ? -1 : volume & 0x0F;
  }
}

// Only the bit that leaves the register is heard, and it is the bit that
// was next to it: the shifts until it changes can be read off the register
// (up to 16 of them).
std::uint64_t AyChip::ShiftsToNoiseChange() const {
  const std::uint32_t heard = (noise_shift_ & 1) != 0 ? 0x1FFFF : 0;
  const std::uint32_t differing = ((noise_shift_ ^ heard) >> 1) & 0xFFFF;
  return differing == 0 ? 16 : static_cast<std::uint64_t>(std::countr_zero(differing)) + 1;
}

// Up to 14 shifts at once: each bit fed back (bit 0 xor bit 3) comes from
// bits still there.
void AyChip::ShiftNoise(std::uint64_t shifts) {
  while (shifts > 0) {
    const auto k = static_cast<int>(std::min<std::uint64_t>(shifts, 14));
    const std::uint32_t fed = (noise_shift_ ^ (noise_shift_ >> 3)) & ((1U << k) - 1);
    noise_shift_ = (noise_shift_ >> k) | (fed << (17 - k));
    shifts -= static_cast<std::uint64_t>(k);
  }
}

int AyChip::EnvelopeStep() const { return envelope_.rising ? envelope_.step : 15 - envelope_.step; }

// A cycle is 16 steps; at its end the shape holds, or starts the next cycle
// (the other way round when it alternates). A held level is kept as the last
// step of a cycle going the held way.
void AyChip::StepEnvelope(std::uint64_t steps) {
  const std::uint8_t shape = registers_[kEnvelopeShape];
  while (steps > 0 && !envelope_.holding) {
    if (envelope_.step < 15) {
      const auto taken =
          std::min<std::uint64_t>(steps, static_cast<std::uint64_t>(15 - envelope_.step));
      envelope_.step += static_cast<int>(taken);
      steps -= taken;
      continue;
    }
    --steps;
    const bool continues = (shape & 0x08) != 0;
    const bool alternates = (shape & 0x02) != 0;
    if (!continues || (shape & 0x01) != 0) {
      envelope_.holding = true;
      envelope_.rising = continues && (envelope_.rising != alternates);
      continue;
    }
    if (alternates) envelope_.rising = !envelope_.rising;
    envelope_.step = 0;
    steps %= 32;  // a repeating shape comes back to this point every 32 steps
  }
}

// The generators jump from event to event: the heard tones' edges, a period
// apart; the noise's changes while some voice's tone lets it through; the
// envelope's steps while it is heard. Between them every level stands: a
// voice's volume's (or the envelope's) while its tone and noise both let it
// through.
void AyChip::Advance(std::uint64_t ticks, LevelListener& listener) {
  constexpr std::uint64_t kNever = UINT64_MAX;
  // Times are in ticks from now.
  std::array<std::uint64_t, kAyVoices> edge{};
  std::array<int, kAyVoices> up{};
  for (std::size_t index = 0; index < kAyVoices; ++index) {
    const Voice& voice = voices_[index];
    edge[index] = voice.tone_events ? TicksToFire(voice.tone_count, voice.tone_period) : kNever;
    up[index] = OpenLevel(voice);
  }
  const std::uint64_t start = now_;
  std::uint64_t noise_at = 0;  // how far the noise has run
  const auto run_noise_to = [this, &noise_at](std::uint64_t time) {
    if (noise_heard_) ShiftNoise(Fire(noise_count_, noise_period_, time - noise_at));
    noise_at = time;
  };
  const auto next_noise_change = [this, &noise_at]() {
    if (!noise_heard_ || !NoiseGetsThrough()) return kNever;
    return noise_at + TicksToFire(noise_count_, noise_period_) +
           static_cast<std::uint64_t>(noise_period_) * (ShiftsToNoiseChange() - 1);
  };
  std::uint64_t noise_change = next_noise_change();
  std::uint64_t envelope_step = envelope_heard_ && !envelope_.holding
                                    ? TicksToFire(envelope_.count, envelope_period_)
                                    : kNever;
  for (;;) {
    const std::uint64_t next = std::min({edge[0], edge[1], edge[2], noise_change, envelope_step});
    if (next > ticks) break;
    now_ = start + next;
    run_noise_to(next);
    if (envelope_step == next) {
      StepEnvelope(1);
      envelope_step =
          envelope_.holding ? kNever : next + static_cast<std::uint64_t>(envelope_period_);
      for (std::size_t index = 0; index < kAyVoices; ++index) {
        if (voices_[index].fixed_step < 0) up[index] = OpenLevel(voices_[index]);
      }
    }
    const bool noise_high = (noise_shift_ & 1) != 0;
    for (std::size_t index = 0; index < kAyVoices; ++index) {
      Voice& voice = voices_[index];
      if (edge[index] == next) {
        edge[index] += static_cast<std::uint64_t>(voice.tone_period);
        voice.tone_high = !voice.tone_high;
      }
      SetLevel(index, voice.Open(noise_high) ? up[index] : 0, listener);
    }
    noise_change = next_noise_change();
  }
  for (std::size_t index = 0; index < kAyVoices; ++index) {
    Voice& voice = voices_[index];
    if (voice.tone_events) {
      voice.tone_count =
          static_cast<int>(static_cast<std::uint64_t>(voice.tone_period) - (edge[index] - ticks));
    }
  }
  if (envelope_step != kNever) {
    envelope_.count =
        static_cast<int>(static_cast<std::uint64_t>(envelope_period_) - (envelope_step - ticks));
  }
  run_noise_to(ticks);
  now_ = start + ticks;
  behind_ += ticks;
}

bool AyChip::NoiseGetsThrough() const {
  for (const Voice& voice : voices_) {
    if (voice.hears_noise && voice.ToneOpen()) return true;
  }
  return false;
}

// What is not heard runs on only when a write might make it heard, all of
// it at once: the generators are the same as if they had run all along.
void AyChip::CatchUp() {
  for (Voice& voice : voices_) {
    if (!voice.tone_events && (Fire(voice.tone_count, voice.tone_period, behind_) & 1) != 0) {
      voice.tone_high = !voice.tone_high;
    }
  }
  // While no voice hears the noise only its counter runs: which state the
  // register is in then cannot be heard.
  if (!noise_heard_) Fire(noise_count_, noise_period_, behind_);
  if (!envelope_heard_ && !envelope_.holding) {
    StepEnvelope(Fire(envelope_.count, envelope_period_, behind_));
  }
  behind_ = 0;
}

int AyChip::OpenLevel(const Voice& voice) const {
  const int level = LevelOfStep(voice.fixed_step < 0 ? EnvelopeStep() : voice.fixed_step);
  return voice.tone_averaged ? level / 2 : level;
}

void AyChip::SetLevel(std::size_t index, int level, LevelListener& listener) {
  Voice& voice = voices_[index];
  if (level == voice.level) return;
  voice.level = level;
  listener.LevelChanged(now_, static_cast<int>(index), level);
}

void AyChip::UpdateLevels(LevelListener& listener) {
  const bool noise_high = (noise_shift_ & 1) != 0;
  for (std::size_t index = 0; index < kAyVoices; ++index) {
    const Voice& voice = voices_[index];
    SetLevel(index, voice.Open(noise_high) ? OpenLevel(voice) : 0, listener);
  }
}

}  // namespace play
