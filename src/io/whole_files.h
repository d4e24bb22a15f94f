// Whole-file access for the programs that read and write complete files and
// report failures themselves: no failure ends the run here. Each operation
// returns what the system said when it refused, with its own words.
#pragma once

#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "io/folders.h"
#include "io/system_error.h"

namespace io {

// Call first: a write that reaches the file size limit then fails with an
// error, instead of the signal ending the process before it can clean up.
void StartWholeFileRun();

inline constexpr std::size_t kWholeFile = std::numeric_limits<std::size_t>::max() - 1;

// Reads the regular file `name` into `bytes`. A file of more than `most`
// bytes is refused (TooLargeError) by its size, unread, and one that grows
// past it while read once `most` + 1 bytes are in: memory stays bounded. A
// FIFO, a device or a socket is refused without waiting for it
// (NotARegularFileError).
std::optional<SystemError> ReadWholeFile(const std::string& name, std::string& bytes,
                                         std::size_t most = kWholeFile);

// True when something (a file, a folder, a link) stands at `name`.
bool Exists(const std::string& name);

// What stands at `name` itself, a link not followed: kOther for a link, a
// device, a FIFO or a socket.
EntryKind KindAt(const std::string& name);

// True when `one` and `other` both exist and lead to the same file, under
// any of its names.
bool IsSameFile(const std::string& one, const std::string& other);

// True when standard output writes to the file that `name` leads to, under
// any of its names: reading it would read what the run itself writes.
bool IsStandardOutput(const std::string& name);

// A file written under a short name of its own beside `name` (any name the
// system takes leaves room for it) and renamed to `name` once complete and
// closed, so that `name` holds either its old content or all of the new.
// What was not committed is removed when the object goes.
class FileBeside {
 public:
  FileBeside() = default;
  FileBeside(const FileBeside&) = delete;
  FileBeside& operator=(const FileBeside&) = delete;
  ~FileBeside();

  // Makes the new file, with the mode any new file would get.
  std::optional<SystemError> Open(const std::string& name);
  std::optional<SystemError> Write(std::string_view bytes);
  // Stores, closes and renames it into place. With `replace` false the rename
  // itself refuses (EEXIST) a `name` that exists at that moment; with it,
  // only a regular file is replaced, never a link, a device, a FIFO or a
  // folder, and the new file keeps its permission bits (and, where the
  // system lets it, its owner). On failure the new file is removed.
  std::optional<SystemError> Commit(bool replace);

 private:
  std::string name_;
  std::string temporary_;
#ifdef _WIN32
  void* handle_ = nullptr;
#else
  int descriptor_ = -1;
#endif
};

// Writes `bytes` to `name` through a FileBeside.
std::optional<SystemError> WriteWholeFile(const std::string& name, std::string_view bytes,
                                          bool replace);

// Writes all of `bytes` to standard output, unchanged (no line-end
// translation on Windows).
std::optional<SystemError> WriteStandardOutput(std::string_view bytes);

// The current folder, as the system names it; for messages.
std::string CurrentFolder();

}  // namespace io
