#include "play/song_machine.h"

#include <algorithm>

#include "ay/byte_order.h"

namespace play {
namespace {

// The interrupt is held for this long at the start of a frame; a processor
// with interrupts off all that time misses it.
constexpr int kInterruptLength = 32;
// Samples kept back at the end of a frame: a chip write lands up to a tick
// before the instruction that made it.
constexpr int kKeptBack = 4;
constexpr std::int64_t kSpectrumTick = std::int64_t{2 * kChipClocksPerTick} << 16;
constexpr int kCpcChipClock = 1000000;
constexpr std::int64_t kCpcTick =
    (std::int64_t{kChipClocksPerTick} * kZ80Clock * 65536 + kCpcChipClock / 2) / kCpcChipClock;

// The longest tone period whose tone (chip clock / (16 period)) lies above
// 0.55 of the sample rate, which the synthesis lets through 55 dB down.
int FastestHeardTone(int chip_clock, int rate) {
  return (chip_clock * 10 - 1) / (kChipClocksPerTick * 11 * rate);
}

}  // namespace

SongMachine::SongMachine(const ay::TAyImage& image, std::string_view file, int song,
                         const SoundOptions& options)
    : options_(options),
      weights_(VoiceWeights(options)),
      cpu_(*this),
      synth_(Channels(options), options.rate, options.rate / 40 + 2 * kKeptBack + 8),
      samples_per_tstate_((std::int64_t{options.rate} << 32) / kZ80Clock),
      tick_length_(kSpectrumTick) {
  chip_.SetFastestHeardTone(FastestHeardTone(kZ80Clock / 2, options.rate));
  cpu_.memory() = SongMemory(image, file, song);
  const ay::TImageSong& chosen = image.Songs[static_cast<std::size_t>(song)];

  Z80Registers& regs = cpu_.registers();
  const std::uint8_t high = chosen.Data.HighRegByte;
  const std::uint8_t low = chosen.Data.LowRegByte;
  const auto pair = static_cast<std::uint16_t>((high << 8) | low);
  regs.a = high;
  regs.f = low;
  regs.bc = regs.de = regs.hl = regs.ix = regs.iy = pair;
  regs.af2 = regs.bc2 = regs.de2 = regs.hl2 = pair;
  regs.i = 3;
  regs.sp = ay::SwapWord(chosen.Points.StackAddr);
  regs.pc = kPlayerAt;
}

void SongMachine::Render(std::span<std::int16_t> out) {
  const auto channels = static_cast<std::size_t>(synth_.channels());
  std::size_t done = 0;
  const std::size_t wanted = out.size() / channels;
  while (done < wanted) {
    const auto ready = static_cast<std::int64_t>(frame_start_ >> 16) - kKeptBack;
    if (ready <= 0) {
      RunFrame();
      continue;
    }
    const std::size_t count = std::min(static_cast<std::size_t>(ready), wanted - done);
    FlushStep();
    synth_.Take(static_cast<int>(count), out.subspan(done * channels, count * channels));
    frame_start_ -= static_cast<std::uint64_t>(count) << 16;
    done += count;
  }
}

void SongMachine::SetMuted(const std::array<bool, kVoices>& muted) {
  SoundOptions changed = options_;
  changed.muted = muted;
  const auto weights = VoiceWeights(changed);
  // A voice's present level leaves (or joins) the sound from the first
  // sample not yet given out.
  for (std::size_t voice = 0; voice < kVoices; ++voice) {
    const std::array<float, 2> delta = {
        static_cast<float>(levels_[voice] * (weights[voice][0] - weights_[voice][0])) / 256,
        static_cast<float>(levels_[voice] * (weights[voice][1] - weights_[voice][1])) / 256};
    synth_.AddStep(0, delta);
  }
  options_ = changed;
  weights_ = weights;
}

std::array<int, kVoices> SongMachine::TakePeaks() {
  const std::array<int, kVoices> peaks = peaks_;
  peaks_ = levels_;
  return peaks;
}

void SongMachine::RunFrame() {
  Z80Registers& regs = cpu_.registers();
  // The interrupt's window at the start of the frame.
  while (!stopped_ && cpu_.clock() < kInterruptLength) {
    if (cpu_.Interrupt() != 0) break;
    if (regs.halted && !regs.iff1) Stop();
    if (!stopped_) cpu_.Step();
  }
  while (!stopped_ && cpu_.clock() < kFrameTStates) {
    cpu_.RunUntil(kFrameTStates);
    if (!regs.halted) continue;
    if (!regs.iff1) {
      Stop();
      break;
    }
    // Halted until the next frame's interrupt: the same NOPs and R,
    // without running them.
    const std::int64_t idle = (kFrameTStates - cpu_.clock() + 3) / 4;
    cpu_.set_clock(cpu_.clock() + 4 * idle);
    regs.r = static_cast<std::uint8_t>((regs.r & 0x80) | ((regs.r + idle) & 0x7F));
  }
  constexpr std::int64_t kFrame = std::int64_t{kFrameTStates} << 16;
  if (stopped_) {
    cpu_.set_clock(std::max<std::int64_t>(cpu_.clock(), kFrameTStates));
  } else {
    AdvanceChipTo(kFrame);
  }
  cpu_.set_clock(cpu_.clock() - kFrameTStates);
  chip_time_ -= kFrame;
  const std::uint64_t frame_samples =
      std::uint64_t{kFrameTStates} * static_cast<std::uint64_t>(options_.rate) << 16;
  frame_start_ += frame_samples / kZ80Clock;
  frame_remainder_ += frame_samples % kZ80Clock;
  frame_start_ += frame_remainder_ / kZ80Clock;
  frame_remainder_ %= kZ80Clock;
}

void SongMachine::Stop() {
  stopped_ = true;
  for (std::size_t voice = 0; voice < kVoices; ++voice) {
    if (levels_[voice] != 0) SetLevel(cpu_.clock() << 16, voice, 0);
  }
}

void SongMachine::AdvanceChipTo(std::int64_t time) {
  if (time <= chip_time_) return;
  const std::int64_t ticks = (time - chip_time_) / tick_length_;
  if (ticks == 0) return;
  chip_.Advance(static_cast<std::uint64_t>(ticks), *this);
  chip_time_ += ticks * tick_length_;
  chip_tick_ += static_cast<std::uint64_t>(ticks);
}

void SongMachine::LevelChanged(std::uint64_t tick, int voice, int level) {
  // Called from inside Advance, while chip_time_ and chip_tick_ still stand
  // where it began.
  const auto ticks = static_cast<std::int64_t>(tick - chip_tick_);
  SetLevel(chip_time_ + ticks * tick_length_, static_cast<std::size_t>(voice), level);
}

void SongMachine::SetLevel(std::int64_t time, std::size_t voice, int level) {
  const int delta = level - levels_[voice];
  levels_[voice] = level;
  peaks_[voice] = std::max(peaks_[voice], level);
  const std::int64_t at =
      static_cast<std::int64_t>(frame_start_) + ((time * samples_per_tstate_) >> 32);
  const auto position = static_cast<std::uint64_t>(std::max<std::int64_t>(at, 0));
  // Voices that change together (the noise or the envelope under several)
  // make one step.
  if (position != pending_at_) FlushStep();
  pending_at_ = position;
  pending_[0] += delta * weights_[voice][0];
  pending_[1] += delta * weights_[voice][1];
}

void SongMachine::FlushStep() {
  if (pending_[0] != 0 || pending_[1] != 0) {
    synth_.AddStep(pending_at_,
                   {static_cast<float>(pending_[0]) / 256, static_cast<float>(pending_[1]) / 256});
  }
  pending_ = {0, 0};
}

void SongMachine::WriteChip(int reg, std::uint8_t value) {
  AdvanceChipTo(cpu_.clock() << 16);
  chip_.Write(reg, value, *this);
}

void SongMachine::UseCpcChip() {
  if (cpc_) return;
  AdvanceChipTo(cpu_.clock() << 16);
  cpc_ = true;
  tick_length_ = kCpcTick;
  chip_.SetFastestHeardTone(FastestHeardTone(kCpcChipClock, options_.rate));
}

std::uint8_t SongMachine::In(std::uint16_t port) {
  if ((port & 0xC002) == 0xC000 && selected_ < kAyRegisters) return chip_.Read(selected_);
  return 0xFF;  // no key down, nothing on the bus
}

void SongMachine::Out(std::uint16_t port, std::uint8_t value) {
  if (stopped_) return;
  const int high = port >> 8;
  // The CPC's PPI: port A (#F4) holds the byte, port C (#F6) bits 7-6 tell
  // the chip to take it as a register number (11) or as data (10). A file
  // that has picked a register through the 128's #FFFD is the Spectrum's:
  // its writes to other interfaces (the Fuller box's OUT (#5F),A with #F4 in
  // A) are no CPC.
  if (port == 0xFFFD) spectrum_ = true;
  if ((high == 0xF4 || high == 0xF6) && (port & 0xFF) != 0xFE && !spectrum_) {
    UseCpcChip();
    if (high == 0xF4) {
      ppi_data_ = value;
    } else {
      ppi_control_ = value & 0xC0;
    }
    if (ppi_control_ == 0xC0) selected_ = ppi_data_;
    if (ppi_control_ == 0x80 && selected_ < kAyRegisters) WriteChip(selected_, ppi_data_);
    return;
  }
  // The 128 decodes A15, A14 and A1 alone.
  if ((port & 0xC002) == 0xC000) {
    selected_ = value;
  } else if ((port & 0xC002) == 0x8000 && selected_ < kAyRegisters) {
    WriteChip(selected_, value);
  }
  if ((port & 1) == 0 && !cpc_) {
    const int level = (value & 0x10) != 0 ? kFullLevel : 0;
    if (level != levels_[kVoiceBeeper]) SetLevel(cpu_.clock() << 16, kVoiceBeeper, level);
  }
}

}  // namespace play
