// One build of an AY file from an INI description and its BIN files.
#pragma once

#include <string>

#include "stitch/stitch_failure.h"

namespace stitch {

struct StitchRequest {
  std::string ini_name;
  // Where the AY file goes; the INI's name with the extension .ay when empty.
  std::string output_name;
  // Replace an existing output; an input is never replaced.
  bool replace = false;
};

// The output name a request without one gets: `ini_name` with its extension
// replaced by ".ay", or ".ay" added when it has none. Both "/" and "\\" end
// a folder name, as a Windows user may write either.
std::string DefaultOutputName(const std::string& ini_name);

// Reads the INI file and the BIN files it names (relative to the current
// folder), lays out the AY file and writes it beside the output, renaming it
// into place when complete. On failure nothing is written.
Failed RunTunstitch(const StitchRequest& request);

}  // namespace stitch
