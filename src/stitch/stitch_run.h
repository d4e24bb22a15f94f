// One build of an AY file from an INI description and its BIN files.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/failure.h"
#include "stitch/stitch_build.h"

namespace stitch {

struct StitchRequest {
  std::string ini_name;
  OriginalChoice original = OriginalChoice::kBeside;
  std::string original_name;
  // Where the AY file goes; the INI's name with the extension .ay when empty.
  std::string output_name;
  // Replace an existing output; an input is never replaced.
  bool replace = false;
};

// The output name a request without one gets: `ini_name` with its extension
// replaced by ".ay", or ".ay" added when it has none. Both "/" and "\\" end
// a folder name, as a Windows user may write either.
std::string DefaultOutputName(const std::string& ini_name);

// Reads the INI file, the original and the BIN files the INI names
// (relative to the current folder), builds the AY file from them and writes
// it beside the output, renaming it into place when complete. On failure nothing is
// written. What a user should know of a build that went through (the
// original taken, lines that could be read two ways) lands in `notices`.
common::Failed RunTunstitch(const StitchRequest& request, std::vector<common::Notice>& notices);

}  // namespace stitch
