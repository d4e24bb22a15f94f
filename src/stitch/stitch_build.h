// tunstitch's build over bytes: a description, its BIN files and the AY file
// it was taken from, as the caller read them, to the bytes of an AY file.
// Nothing here touches a file; the program and the page each bring theirs.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ay/ay_image.h"
#include "common/failure.h"
#include "stitch/stitch_tune.h"

namespace stitch {

// Which AY file the values the INI does not hold come from.
enum class OriginalChoice {
  kBeside,  // the one the INI's first line names, beside the INI file, if it is there
  kNamed,   // one named by the user, which must be one
  kNone,
};

// A named file's bytes, or why not: a failure of no file is said at the line
// that names it; one of a file stands as it is.
using ReadNamedFile = std::function<common::Result<std::string>(const std::string& name)>;

// The original as the caller found it: its bytes, or why they could not be
// read (the failure's `what`).
struct OriginalFile {
  std::string name;
  common::Result<std::string> bytes;
};

struct BuildInput {
  std::string ini_name;
  std::string_view ini_text;
  OriginalChoice choice = OriginalChoice::kBeside;
  // Absent when none was wanted, or none lies where the INI says.
  std::optional<OriginalFile> original;
  // Asked once for each BIN file the INI names (by the name it gives).
  ReadNamedFile read_bin;
};

// What the build read: the description, its BIN files by name, and the
// original, when that is one.
struct Description {
  std::string ini_name;
  OriginalChoice choice = OriginalChoice::kBeside;
  TStitchTune tune;
  std::map<std::string, std::string> bins;
  std::optional<std::string> original_name;
  ay::TAyImage original;
};

// The build's first half: the INI read, every BIN file it names read, and the
// original matched song by song and its values taken. An original beside the
// INI that is not one is passed by with a notice; one the user named is a
// failure. Notices of what went through land in `notices`, also on failure.
common::Result<Description> ReadDescription(const BuildInput& input,
                                            std::vector<common::Notice>& notices);

// The second half: the AY file's bytes.
common::Result<std::string> LayOutDescription(const Description& description);

// What a built file holds where neither the INI nor an original said, as a
// notice; none when an original was taken, none was wanted, or nothing fell back.
std::optional<common::Notice> FallenBackNotice(const Description& description);

// Both halves and the notice of what fell back, for a caller with nothing
// to do between them.
common::Result<std::string> BuildAyFile(const BuildInput& input,
                                        std::vector<common::Notice>& notices);

}  // namespace stitch
