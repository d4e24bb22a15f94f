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
  std::string name;
  std::vector<std::uint8_t>* bytes = nullptr;
  std::int64_t position = 0;
  bool held = false;
};

Folder files;
std::map<Handle, OpenFile> open_files;
Handle next_handle = 3;
constexpr Handle kConsole = 1;

OpenFile* Find(Handle handle) {
  const auto found = open_files.find(handle);
  return found == open_files.end() ? nullptr : &found->second;
}

FailureCode Open(const std::string& name, bool create, bool held, Handle& handle) {
  if (create) {
    for (const auto& [other, open] : open_files) {
      if (open.held && open.name == name) return kBusy;
    }
    files[name].clear();
  } else if (!files.count(name)) {
    return kNoSuchFile;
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

Folder TakeFolder() {
  open_files.clear();
  return std::exchange(files, {});
}

std::string_view LinuxWords(FailureCode code) {
  switch (code) {
    case kNoSuchFile:
      return "No such file or directory";
    case kBadHandle:
      return "Bad file descriptor";
    case kBusy:
      return "Device or resource busy";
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

ConsoleState StartProcess() {
  open_files.clear();
  return ConsoleState{memory::kConsole, kNoFailure, true, false};
}

// The standard output of StartRun keeps nothing; nothing else is shared.
void StartSharedProcess() {}

// There is one folder: a placed run works in it, with its input there under
// its own name.
FailureCode StartPlacedRun(const RunPlace& /*place*/) {
  open_files.clear();
  return kNoFailure;
}

FailureCode OpenForReading(const std::string& name, Handle& handle, bool& /*console_is_input*/) {
  return memory::Open(name, false, true, handle);
}

FailureCode CreateForReadWrite(const std::string& name, Handle& handle) {
  return memory::Open(name, true, false, handle);
}

FailureCode CreateForWriting(const std::string& name, Handle& handle, bool& character_device) {
  character_device = false;
  return memory::Open(name, true, true, handle);
}

FailureCode Read(Handle handle, void* into, std::size_t count, std::size_t& got) {
  memory::OpenFile* file = memory::Find(handle);
  if (file == nullptr) return kBadHandle;
  const std::vector<std::uint8_t>* bytes = file->bytes;
  std::int64_t& position = file->position;
  const auto size = static_cast<std::int64_t>(bytes->size());
  got = position >= size ? 0 : std::min(count, static_cast<std::size_t>(size - position));
  if (got > 0) std::memcpy(into, bytes->data() + position, got);
  position += static_cast<std::int64_t>(got);
  return 0;
}

FailureCode Write(Handle handle, const void* from, std::size_t count, std::size_t& stored) {
  stored = count;
  if (handle == memory::kConsole) return 0;
  memory::OpenFile* file = memory::Find(handle);
  if (file == nullptr) return kBadHandle;
  std::vector<std::uint8_t>* bytes = file->bytes;
  std::int64_t& position = file->position;
  const auto end = static_cast<std::size_t>(position) + count;
  if (bytes->size() < end) bytes->resize(end);
  if (count > 0) std::memcpy(bytes->data() + position, from, count);
  position = static_cast<std::int64_t>(end);
  return 0;
}

FailureCode Seek(Handle handle, std::int32_t position) {
  memory::OpenFile* file = memory::Find(handle);
  if (file == nullptr) return kBadHandle;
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
  if (handle == memory::kConsole) return 0;
  return open_files.erase(handle) == 1 ? 0 : EBADF;
}

std::uint32_t PlaceOf(const void*) { return 0; }

void EndProcess(FailureCode status) { throw RunEnded{status}; }

}  // namespace io::platform
