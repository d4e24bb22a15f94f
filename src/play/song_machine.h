// One song of an AY file running as the format's player machine does: a
// ZX Spectrum 128 (Z80 at 3,546,900 Hz, an interrupt every 70,908 T-states,
// the AY at half the Z80's clock, the beeper on port #FE), its memory laid
// out for the song and a small player at #0000 calling the song's routines.
// A file that writes the chip through an Amstrad CPC's ports, and has not
// picked a register through #FFFD before, gets the CPC's 1 MHz chip from
// then on.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "ay/ay_image.h"
#include "play/ay_chip.h"
#include "play/song_memory.h"
#include "play/sound_options.h"
#include "play/step_synth.h"
#include "play/z80.h"

namespace play {

inline constexpr int kZ80Clock = 3546900;
inline constexpr int kFrameTStates = 70908;

class SongMachine : private Z80Ports, private LevelListener {
 public:
  // `file` holds the bytes `image` was read from; `song` is one of its songs.
  SongMachine(const ay::TAyImage& image, std::string_view file, int song,
              const SoundOptions& options);

  // The next samples, every channel's interleaved; `out` holds a whole
  // number of them.
  void Render(std::span<std::int16_t> out);

  // Mutes and unmutes voices from the next sample on, as a player's toggles
  // do while it plays.
  void SetMuted(const std::array<bool, kVoices>& muted);

  // Each voice's highest level since the last call, out of kFullLevel.
  std::array<int, kVoices> TakePeaks();

  // True once the program has stopped for good (HALT with interrupts off):
  // the rest is silence.
  bool Stopped() const { return stopped_; }

  const Z80Registers& registers() const { return cpu_.registers(); }
  const Z80Memory& memory() const { return cpu_.memory(); }

 private:
  std::uint8_t In(std::uint16_t port) override;
  void Out(std::uint16_t port, std::uint8_t value) override;
  void LevelChanged(std::uint64_t tick, int voice, int level) override;

  void RunFrame();
  void Stop();
  void AdvanceChipTo(std::int64_t time);
  void SetLevel(std::int64_t time, std::size_t voice, int level);
  void FlushStep();
  void WriteChip(int reg, std::uint8_t value);
  void UseCpcChip();

  SoundOptions options_;
  std::array<std::array<std::int32_t, 2>, kVoices> weights_;
  Z80 cpu_;
  AyChip chip_;
  StepSynth synth_;

  // Times are T-states from the start of the current frame (the processor's
  // clock), with 16 bits of fraction.
  std::int64_t samples_per_tstate_;  // with 32 bits of fraction
  std::int64_t chip_time_ = 0;       // the chip's current tick
  std::int64_t tick_length_;         // one chip tick
  std::uint64_t chip_tick_ = 0;      // the chip's count at chip_time_
  bool cpc_ = false;
  bool spectrum_ = false;  // the chip written through #FFFD: no CPC
  std::uint8_t selected_ = 0;
  std::uint8_t ppi_data_ = 0;
  std::uint8_t ppi_control_ = 0;

  // Where the current frame starts in the output, in samples with 16 bits of
  // fraction, counted from the first sample not yet taken from the synth.
  std::uint64_t frame_start_ = 0;
  std::uint64_t frame_remainder_ = 0;

  // The step not yet given to the synth: its place and each channel's
  // change, in levels times weights.
  std::uint64_t pending_at_ = 0;
  std::array<std::int64_t, 2> pending_{};

  std::array<int, kVoices> levels_{};
  std::array<int, kVoices> peaks_{};
  bool stopped_ = false;
};

}  // namespace play
