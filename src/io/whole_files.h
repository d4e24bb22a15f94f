// Whole-file access for the programs that read and write complete files and
// report failures themselves: no failure ends the run here. Each operation
// returns what the system said when it refused, with its own words.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "io/system_error.h"

namespace io {

// Call first: a write that reaches the file size limit then fails with an
// error, instead of the signal ending the process before it can clean up.
void StartWholeFileRun();

// Reads all of the file `name` into `bytes`.
std::optional<SystemError> ReadWholeFile(const std::string& name, std::string& bytes);

// True when something (a file, a folder, a link) stands at `name`.
bool Exists(const std::string& name);

// True when `one` and `other` both exist and lead to the same file, under
// any of its names.
bool IsSameFile(const std::string& one, const std::string& other);

// Writes `bytes` to a new file beside `name` and renames it to `name` once it
// is complete and closed, so that `name` holds either its old content or all
// of the new. With `replace` false an existing `name` is refused and left as
// it is. On failure the new file is removed again.
std::optional<SystemError> WriteWholeFile(const std::string& name, std::string_view bytes,
                                          bool replace);

// The current folder, as the system names it; for messages.
std::string CurrentFolder();

}  // namespace io
