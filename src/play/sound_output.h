// The system's sound output, for playing as it renders: ALSA on Linux, the
// waveOut API on Windows, none elsewhere.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "common/failure.h"

namespace play {

class SoundOutput {
 public:
  virtual ~SoundOutput() = default;
  // Blocks while the output is full. `samples` holds whole frames.
  virtual common::Failed Write(std::span<const std::int16_t> samples) = 0;
  // Plays what waits, then returns.
  virtual common::Failed Finish() = 0;
  // Drops what waits, at once.
  virtual void Stop() = 0;
};

// Opens `device` (empty: the default) for 16-bit samples at `rate` with
// `channels` interleaved; the failure says the output cannot be had, and
// why.
common::Result<std::unique_ptr<SoundOutput>> OpenSoundOutput(const std::string& device, int rate,
                                                             int channels);

}  // namespace play
