// Reads an INI description: as tunsnip writes it, and as a person leaves it
// after editing it in a text editor. A table of the keys it knows; every
// refusal names its line.
#pragma once

#include <string>
#include <string_view>

#include "stitch/stitch_failure.h"
#include "stitch/stitch_tune.h"

namespace stitch {

// Reads the INI text `text` of the file `ini_name` (named in failures).
Result<TStitchTune> ReadIni(std::string_view text, const std::string& ini_name);

}  // namespace stitch
