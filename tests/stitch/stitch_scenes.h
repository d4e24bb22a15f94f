// Shared pieces of the tunstitch scenes: descriptions written as tunsnip
// writes them, runs of tunstitch, and what tunsnip makes of its output.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "stitch/description_files.h"
#include "support/player_fields.h"
#include "support/scenes.h"

namespace fixture {

// Writes into `folder` the INI file t.INI and the BIN files that tunsnip would
// have written for these songs from t.ay: one file per distinct content,
// named after the block that first has it.
void WriteDescription(const ScratchFolder& folder, const std::vector<Song>& songs);

// The folder as the program under test names it in messages: its real path,
// in Windows' words under wine.
std::string AsTheProgramNamesIt(const std::filesystem::path& folder);

// What tunstitch says on standard error after building `ini_name` without an
// original and without keys of its own: every value a player reads besides
// the INI's is a new file's.
std::string NoOriginalNotice(const std::string& ini_name);

// Runs tunstitch in `folder`.
RunResult Stitch(const ScratchFolder& folder, std::vector<std::string> arguments);

// What tunsnip leaves for `ay` taken apart as `name`: the INI without its
// first line, and the BIN files.
std::map<std::string, std::string> TakenApart(const std::string& ay, const std::string& name);

// Builds the description with tunstitch and checks that tunsnip takes the
// result apart into the same description and BIN files. Returns the AY file.
std::string BuildAndCompare(const std::vector<Song>& songs);

}  // namespace fixture
