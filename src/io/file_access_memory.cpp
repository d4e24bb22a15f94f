// The in-memory platform: the same contract as the POSIX one, with Linux's
// error numbers.
#include <algorithm>
#include <cstring>
#include <utility>

#include "io/memory_files.h"
#include "io/platform.h"

namespace io::memory {
namespace {

// The folder's map keeps its elements in place, so an open file can point
// straight at its bytes.
struct OpenFile {
  // The key into `files`. Remove compares it to refuse a name that is still open.
  std::string name;
  // This points into an element of `files`. UseFolder and TakeFolder clear `open_files` whenever
  // `files` is replaced, so no open file keeps pointing into a folder that is gone.
  std::vector<std::uint8_t>* bytes = nullptr;
  std::int64_t position = 0;
};

Folder files;
std::map<Handle, OpenFile> open_files;
// Handles count up from 3 and are never handed out again, so they stay clear of kConsole.
Handle next_handle = 3;
constexpr Handle kConsole = 1;

OpenFile* Find(Handle handle) {
  const auto found = open_files.find(handle);
  return found == open_files.end() ? nullptr : &found->second;
}

// A file's identity is where its bytes are kept: the same for as long as it is there.
platform::FileId IdOf(const std::string& name) {
  platform::FileId id;
  id.known = true;
  // Only `volume` is filled, with the address of the stored byte vector. SameFile compares that
  // field alone.
  id.volume = reinterpret_cast<std::uintptr_t>(&files.at(name));
  return id;
}

FailureCode Open(const std::string& name, bool create, Handle& handle, platform::FileId* id) {
  if (create) {
    // Creating an existing name empties its vector in place. Other handles open on that name keep
    // their positions but now see no bytes.
    files[name].clear();
  } else if (!files.count(name)) {
    return kNoSuchFile;
  }
  handle = next_handle++;
  // The element exists by now: either it was just made or the count check found it.
  open_files[handle] = OpenFile{name, &files[name], 0};
  if (id != nullptr) *id = IdOf(name);
  return 0;
}

}  // namespace

void UseFolder(Folder folder) {
  files = std::move(folder);
  open_files.clear();
}

const Folder& CurrentFolder() { return files; }

Folder TakeFolder() {
  open_files.clear();
  return std::exchange(files, {});
}

// Gives the text for a memory failure code. Any other code yields an empty view.
std::string_view LinuxWords(FailureCode code) {
  switch (code) {
    case kNoSuchFile:
      return "No such file or directory";
    case kBadHandle:
      return "Bad file descriptor";
    case kBusy:
      return "Device or resource busy";
    case kExists:
      return "File exists";
    case kInvalid:
      return "Invalid argument";
    default:
      return {};
  }
}

}  // namespace io::memory

namespace io::platform {

using memory::kBadHandle;
using memory::kInvalid;
using memory::open_files;

// Forgets every open file but keeps the folder's contents, so files stay for the next run.
ConsoleState StartProcess(FileId& /*console*/) {
  open_files.clear();
  return ConsoleState{memory::kConsole, kNoFailure, true, false};
}

// The standard output of StartRun keeps nothing; nothing else is shared.
void StartSharedProcess() {}

// There is one folder: a placed run works in it, with its input there under
// its own name.
FailureCode StartPlacedRun(const std::string& /*folder*/) {
  open_files.clear();
  return kNoFailure;
}

bool SameFile(const FileId& held, const FileId& other) { return held.volume == other.volume; }

bool SameName(const std::string& one, const std::string& other) { return one == other; }

FailureCode HeldFileError() { return memory::kBusy; }

FailureCode LookAt(const Target& target, bool& exists, bool& regular) {
  // Every stored name counts as a regular file.
  exists = regular = memory::files.count(target.name) > 0;
  return kNoFailure;
}

FailureCode IdentityAt(const Target& target, FileId& id) {
  // A missing name leaves `id` unchanged and still succeeds.
  if (memory::files.count(target.name)) id = memory::IdOf(target.name);
  return kNoFailure;
}

// An open file's bytes stay where they are: a name in use is busy.
FailureCode Remove(const Target& target) {
  // The name stays in the map while any handle still uses it.
  for (const auto& [handle, open] : open_files) {
    if (open.name == target.name) return memory::kBusy;
  }
  memory::files.erase(target.name);
  return kNoFailure;
}

FailureCode OpenForReading(const Target& target, bool /*placed*/, Handle& handle, FileId& id) {
  return memory::Open(target.name, false, handle, &id);
}

FailureCode Create(const Target& target, bool /*read_write*/, bool /*placed*/, bool must_be_new,
                   Handle& handle, FileId* id, bool& character_device) {
  character_device = false;
  if (must_be_new && memory::files.count(target.name)) return memory::kExists;
  return memory::Open(target.name, true, handle, id);
}

FailureCode Read(Handle handle, void* into, std::size_t count, std::size_t& got) {
  memory::OpenFile* file = memory::Find(handle);
  if (file == nullptr) return kBadHandle;
  const std::vector<std::uint8_t>* bytes = file->bytes;
  std::int64_t& position = file->position;
  const auto size = static_cast<std::int64_t>(bytes->size());
  // For example, with size 10, position 8 and count 5, got is 2 and position becomes 10. The next
  // read gets 0.
  got = position >= size ? 0 : std::min(count, static_cast<std::size_t>(size - position));
  if (got > 0) std::memcpy(into, bytes->data() + position, got);
  position += static_cast<std::int64_t>(got);
  return 0;
}

FailureCode Write(Handle handle, const void* from, std::size_t count, std::size_t& stored) {
  stored = count;
  // Console output is discarded but reported as fully stored.
  if (handle == memory::kConsole) return 0;
  memory::OpenFile* file = memory::Find(handle);
  if (file == nullptr) return kBadHandle;
  std::vector<std::uint8_t>* bytes = file->bytes;
  std::int64_t& position = file->position;
  // For example, with position 12, size 10 and count 3, end is 15. The vector grows to 15, and
  // bytes 10 and 11 become zero.
  const auto end = static_cast<std::size_t>(position) + count;
  if (bytes->size() < end) bytes->resize(end);
  if (count > 0) std::memcpy(bytes->data() + position, from, count);
  position = static_cast<std::int64_t>(end);
  return 0;
}

FailureCode Seek(Handle handle, std::int32_t position) {
  memory::OpenFile* file = memory::Find(handle);
  if (file == nullptr) return kBadHandle;
  // A position past the end is accepted. The next Write fills the gap with zeros, and Read gets 0
  // there.
  if (position < 0) return kInvalid;
  file->position = position;
  return 0;
}

FailureCode Position(Handle handle, std::int32_t& position) {
  memory::OpenFile* file = memory::Find(handle);
  if (file == nullptr) return kBadHandle;
  position = static_cast<std::int32_t>(file->position);
  return 0;
}

FailureCode Size(Handle handle, std::int32_t& size) {
  memory::OpenFile* file = memory::Find(handle);
  if (file == nullptr) return kBadHandle;
  size = static_cast<std::int32_t>(file->bytes->size());
  return 0;
}

FailureCode Close(Handle handle) {
  // Closing the console does nothing. Any other handle can be closed once, and a second close
  // fails.
  if (handle == memory::kConsole) return 0;
  return open_files.erase(handle) == 1 ? 0 : EBADF;
}

std::uint32_t PlaceOf(const void*) { return 0; }

// The end of the run reaches the caller as a thrown RunEnded carrying the status, instead of
// ending the process.
void EndProcess(FailureCode status) { throw RunEnded{status}; }

}  // namespace io::platform
