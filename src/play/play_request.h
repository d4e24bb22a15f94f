// What tunplay is asked to do, read from its command line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "play/sound_options.h"

namespace play {

struct PlayRequest {
  std::string file;  // an AY file, or an INI description
  std::optional<int> song;
  std::optional<std::uint64_t> length_milliseconds;
  SoundOptions sound;
  // Empty: play through the sound output; else the WAV file to write.
  std::string output;
  bool replace = false;
  std::string device;  // empty: the system's default
};

// The values of the options; each returns why a value is wrong, if it is.
std::optional<std::string> TakeSong(std::string_view value, PlayRequest& request);
std::optional<std::string> TakeLength(std::string_view value, PlayRequest& request);
std::optional<std::string> TakeRate(std::string_view value, PlayRequest& request);
std::optional<std::string> TakeStereo(std::string_view value, PlayRequest& request);
std::optional<std::string> TakeMute(std::string_view value, PlayRequest& request);

}  // namespace play
