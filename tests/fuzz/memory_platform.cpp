// The in-memory platform: the same contract as the POSIX one, errno values included.
#include "fuzz/memory_platform.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "io/platform.h"

namespace fuzz {
namespace {

// The folder's map keeps its elements in place, so an open file can point
// straight at its bytes.
struct OpenFile {
  // Key into the folder; a later create compares against it to refuse a held name.
  std::string name;
  // Points into the folder's map element; UseFolder replaces that map, which is why it also drops
  // every open file.
  std::vector<std::uint8_t>* bytes = nullptr;
  std::int64_t position = 0;
  // Set for files opened for reading or created with CreateForWriting; CreateForReadWrite leaves
  // it false, so its name never blocks a later create.
  bool held = false;
};

Folder files;
std::map<io::Handle, OpenFile> open_files;
// Handles start above the console's 1 and are never reused, because StartProcess and
// StartPlacedRun clear open files without resetting this counter.
io::Handle next_handle = 3;
constexpr io::Handle kConsole = 1;

OpenFile* Find(io::Handle handle) {
  const auto found = open_files.find(handle);
  return found == open_files.end() ? nullptr : &found->second;
}

// A create first refuses with EBUSY when any held file has the same name, and only then empties or
// adds the entry, so a refused create leaves the bytes untouched; opening a missing name without
// create gives ENOENT.
io::FailureCode Open(const std::string& name, bool create, bool held, io::Handle& handle) {
  if (create) {
    for (const auto& [other, open] : open_files) {
      if (open.held && open.name == name) return EBUSY;
    }
    files[name].clear();
  } else if (!files.count(name)) {
    return ENOENT;
  }
  handle = next_handle++;
  open_files[handle] = OpenFile{name, &files[name], 0, held};
  return 0;
}

}  // namespace

void UseFolder(Folder folder) {
  files = std::move(folder);
  open_files.clear();
}

const Folder& CurrentFolder() { return files; }

}  // namespace fuzz

namespace io::platform {

using fuzz::open_files;

// Forgets handles left over from an earlier run on the same folder.
ConsoleState StartProcess() {
  open_files.clear();
  return ConsoleState{fuzz::kConsole, kNoFailure, true, false};
}

// The harness has one folder and runs through StartRun only; these two let
// the file access link.
void StartSharedProcess() {}

FailureCode StartPlacedRun(const RunPlace& /*place*/) {
  open_files.clear();
  return kNoFailure;
}

FailureCode OpenForReading(const std::string& name, Handle& handle, bool& /*console_is_input*/) {
  return fuzz::Open(name, false, true, handle);
}

FailureCode CreateForReadWrite(const std::string& name, Handle& handle) {
  return fuzz::Open(name, true, false, handle);
}

FailureCode CreateForWriting(const std::string& name, Handle& handle, bool& character_device) {
  character_device = false;
  return fuzz::Open(name, true, true, handle);
}

// Copies what remains from the position: with 10 bytes, position 8 and count 5, got is 2 and
// position becomes 10; at or past the end got is 0 with success.
FailureCode Read(Handle handle, void* into, std::size_t count, std::size_t& got) {
  fuzz::OpenFile* file = fuzz::Find(handle);
  if (file == nullptr) return EBADF;
  const std::vector<std::uint8_t>* bytes = file->bytes;
  std::int64_t& position = file->position;
  const auto size = static_cast<std::int64_t>(bytes->size());
  got = position >= size ? 0 : std::min(count, static_cast<std::size_t>(size - position));
  if (got > 0) std::memcpy(into, bytes->data() + position, got);
  position += static_cast<std::int64_t>(got);
  return 0;
}

// Console output counts as stored and is dropped; a write past the end grows the file,
// zero-filling the gap: position 20 in a 10-byte file, 3 bytes, gives size 23.
FailureCode Write(Handle handle, const void* from, std::size_t count, std::size_t& stored) {
  stored = count;
  if (handle == fuzz::kConsole) return 0;
  fuzz::OpenFile* file = fuzz::Find(handle);
  if (file == nullptr) return EBADF;
  std::vector<std::uint8_t>* bytes = file->bytes;
  std::int64_t& position = file->position;
  const auto end = static_cast<std::size_t>(position) + count;
  if (bytes->size() < end) bytes->resize(end);
  if (count > 0) std::memcpy(bytes->data() + position, from, count);
  position = static_cast<std::int64_t>(end);
  return 0;
}

FailureCode Seek(Handle handle, std::int32_t position) {
  fuzz::OpenFile* file = fuzz::Find(handle);
  if (file == nullptr) return EBADF;
  // A negative position is refused and the old one kept; a position past the end is allowed.
  if (position < 0) return EINVAL;
  file->position = position;
  return 0;
}

FailureCode Position(Handle handle, std::int32_t& position) {
  fuzz::OpenFile* file = fuzz::Find(handle);
  if (file == nullptr) return EBADF;
  position = static_cast<std::int32_t>(file->position);
  return 0;
}

FailureCode Size(Handle handle, std::int32_t& size) {
  fuzz::OpenFile* file = fuzz::Find(handle);
  if (file == nullptr) return EBADF;
  size = static_cast<std::int32_t>(file->bytes->size());
  return 0;
}

// Closing a handle twice gives EBADF the second time; the console always closes without an entry.
FailureCode Close(Handle handle) {
  if (handle == fuzz::kConsole) return 0;
  return open_files.erase(handle) == 1 ? 0 : EBADF;
}

std::uint32_t PlaceOf(const void*) { return 0; }

// Throws instead of returning, so the harness catches RunEnded and reads its status.
void EndProcess(FailureCode status) { throw RunEnded{status}; }

// One thread, one folder: nothing to keep apart.
std::unique_ptr<OwnedState> OwnState() { return nullptr; }

}  // namespace io::platform
