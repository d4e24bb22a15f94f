/*
 * Decides where a program may write its one output file. "-" is allowed only when standard output
 * is no terminal; any other name is judged by what io::KindAt finds there, giving a place or a
 * Failure that names the path.
 */
#include "common/output_place.h"

#include "common/command_line.h"
#include "io/terminal.h"
#include "io/whole_files.h"

namespace common {

Result<OutputPlace> PlaceOfOutput(std::string_view program, std::string_view file_kind,
                                  const std::string& output) {
  // Tested before looking at the disk, so a file that is really named "-" can never be written
  // through this name.
  if (output == kStandardOutput) {
    if (!io::StandardOutputGoesToTerminal()) return OutputPlace::kToStandardOutput;
    return Failure{"-", "standard output is a terminal; redirect it, or name a file with -o"};
  }
  switch (io::KindAt(output)) {
    case io::EntryKind::kMissing:
      return OutputPlace::kNewName;
    case io::EntryKind::kFolder:
      return Failure{output, "is a folder; -o names the " + std::string(file_kind) + " itself"};
    case io::EntryKind::kOther:
      return Failure{output, "is a link, a device or a FIFO; " + std::string(program) +
                                 " replaces only a regular file"};
    case io::EntryKind::kFile:
      break;
  }
  // Reached only from kFile; whether an existing regular file may be replaced is left to the
  // caller, which can use ExistsFailure for its message.
  return OutputPlace::kRegularFile;
}

Failure ExistsFailure(const std::string& output) {
  return Failure{output, "exists; give -f to replace it"};
}

}  // namespace common
