// The files a build reads, for the programs that build: the INI
// description, the BIN files it names (relative to the current folder) and
// the original, read whole and matched by the build's first half.
#pragma once

#include <string>
#include <vector>

#include "common/failure.h"
#include "stitch/stitch_build.h"

namespace stitch {

struct StitchInputs {
  std::string ini_name;
  OriginalChoice original = OriginalChoice::kBeside;
  std::string original_name;  // with kNamed
  // Where the program's output goes: "-" for standard output, whose file
  // none of the inputs may be; empty for none.
  std::string output;
};

// Reads them all and gives the description they make, or why not; notices
// of what went through land in `notices`.
common::Result<Description> ReadStitchInputs(const StitchInputs& inputs,
                                             std::vector<common::Notice>& notices);

}  // namespace stitch
