// Reads an INI description: as tunsnip writes it, and as a person leaves it
// after editing it in a text editor. A table of the keys it knows; every
// refusal names its line.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/failure.h"
#include "stitch/stitch_tune.h"

namespace stitch {

// The texts of the AY file the description was taken from. Where the lines
// of a text are exactly what tunsnip writes for one of these, the text is
// that one, even where the quoting alone could be read another way.
struct KnownTexts {
  std::string_view author;
  std::string_view misc;
  std::vector<std::string_view> names;
};

// Reads the INI text `text` of the file `ini_name` (named in failures).
// Texts that could be read two ways, and were not known, get a warning.
common::Result<TStitchTune> ReadIni(std::string_view text, const std::string& ini_name,
                                    const KnownTexts* known = nullptr);

}  // namespace stitch
