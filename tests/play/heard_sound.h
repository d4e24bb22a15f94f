// What a listener hears of one voice in each frame of a song: silence, a
// noise, or a note and its pitch, found by YIN's difference function (the
// period where the signal best repeats itself).
#pragma once

#include <span>
#include <vector>

namespace sound {

enum class Heard { kSilence, kNoise, kNote };

struct FrameSound {
  Heard heard = Heard::kSilence;
  double note = 0;  // in semitones, A 440 Hz being 69, as MIDI counts them
};

// `samples` at `rate`, cut into frames of `frame` samples; a frame whose RMS
// is below `quiet` is silence. Notes from 43 Hz to a sixth of the rate are
// found.
std::vector<FrameSound> HeardFrames(std::span<const double> samples, int rate, int frame,
                                    double quiet);

// The same silence, the same noise, or notes less than half a semitone apart.
bool SoundsTheSame(const FrameSound& one, const FrameSound& other);

}  // namespace sound
