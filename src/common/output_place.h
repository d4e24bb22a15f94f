// Where a program of ours may write the file it makes: standard output when
// that is no terminal, a name where nothing stands, or a regular file; never
// through a link, into a device or a FIFO, or over a folder.
#pragma once

#include <string>
#include <string_view>

#include "common/failure.h"

namespace common {

enum class OutputPlace { kToStandardOutput, kNewName, kRegularFile };

// `output` as `program` may write its `file_kind` ("AY file", "WAV file")
// there, or why not. A regular file is the caller's to refuse further (an
// input, or a file not to be replaced).
Result<OutputPlace> PlaceOfOutput(std::string_view program, std::string_view file_kind,
                                  const std::string& output);

// What is said of an existing file when the user did not ask to replace it.
Failure ExistsFailure(const std::string& output);

}  // namespace common
