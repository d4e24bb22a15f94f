// The Win32 side of the file access: one system request per operation,
// failures reported as GetLastError values. Names are ANSI byte strings,
// passed to the system unchanged.
#include <windows.h>

#include <array>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "io/file_identity_windows.h"
#include "io/per_thread.h"
#include "io/platform.h"

namespace io::platform {
namespace {

// This thread's runs: what they opened and where they work.
struct SystemSide {
  // Every handle this run opened and has not closed.
  std::vector<Handle> open_handles;
  // Where the run's names resolve; "" for the current folder.
  std::string folder;
};

SystemSide& State() { return PerThread<SystemSide>::Current(); }

FailureCode LastError() { return static_cast<FailureCode>(GetLastError()); }

HANDLE Native(Handle handle) { return reinterpret_cast<HANDLE>(handle); }

// The system resolves a relative name against the current folder the same way.
std::string Resolved(const Target& target) {
  return !target.in_run_folder || State().folder.empty() ? target.name
                                                         : State().folder + "\\" + target.name;
}

FileId IdOf(HANDLE handle) {
  FileId id;
  FileIdentity identity;
  if (!IdentityOf(handle, identity)) return id;
  id.known = true;
  id.long_id = identity.long_id;
  id.volume = identity.volume;
  std::memcpy(id.file.data(), identity.file.data(), id.file.size());
  return id;
}

FileIdentity IdentityFrom(const FileId& id) {
  FileIdentity identity;
  identity.long_id = id.long_id;
  identity.volume = id.volume;
  std::memcpy(identity.file.data(), id.file.data(), identity.file.size());
  return identity;
}

FailureCode Open(const Target& target, DWORD access, DWORD sharing, DWORD disposition,
                 Handle& handle) {
  const HANDLE opened = CreateFileA(Resolved(target).c_str(), access, sharing, nullptr, disposition,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  if (opened == INVALID_HANDLE_VALUE) return LastError();
  handle = reinterpret_cast<Handle>(opened);
  State().open_handles.push_back(handle);
  return kNoFailure;
}

// A failed run leaves its files open for the system to release; a later run in
// the same process must not inherit them.
void ReleaseEarlierRun() {
  for (Handle handle : State().open_handles) CloseHandle(Native(handle));
  State().open_handles.clear();
  State().folder.clear();
}

void KeepBoxesAway() {
  // A batch run must not stop at a "no disk in the drive" box; the open fails instead.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
}

// A standard handle that cannot take output. A disk file is tried with an
// empty write, because GetFileType cannot tell: wine, for one, hands a closed
// descriptor over as a disk file that refuses every write.
bool Unusable(HANDLE handle, DWORD type) {
  if (type == FILE_TYPE_UNKNOWN) return GetLastError() != NO_ERROR;
  DWORD written = 0;
  return type == FILE_TYPE_DISK && WriteFile(handle, "", 0, &written, nullptr) == 0;
}

}  // namespace

// A handle inherited from the parent may not know its volume: see FileIdentity.
bool SameFile(const FileId& held, const FileId& other) {
  return IdentityFrom(held).Designates(IdentityFrom(other));
}

// File names compare without regard to letter case, as the file system does.
bool SameName(const std::string& one, const std::string& other) {
  return lstrcmpiA(one.c_str(), other.c_str()) == 0;
}

FailureCode HeldFileError() { return ERROR_SHARING_VIOLATION; }

void StartSharedProcess() { KeepBoxesAway(); }

FailureCode StartPlacedRun(const std::string& folder) {
  ReleaseEarlierRun();
  State().folder = folder;
  return kNoFailure;
}

ConsoleState StartProcess(FileId& console_id) {
  ReleaseEarlierRun();
  KeepBoxesAway();
  ConsoleState console;
  const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  if (output == nullptr || output == INVALID_HANDLE_VALUE) return console;
  const DWORD type = GetFileType(output);
  if (Unusable(output, type)) return console;
  console.handle = reinterpret_cast<Handle>(output);
  console.unusable = kNoFailure;
  console.character_device = type == FILE_TYPE_CHAR;
  DWORD mode = 0;
  console.terminal = GetConsoleMode(output, &mode) != 0;
  console_id = IdOf(output);
  return console;
}

// A link or a folder is not a file to replace: the create refuses what it
// refuses anywhere.
FailureCode LookAt(const Target& target, bool& exists, bool& regular) {
  const DWORD attributes = GetFileAttributesA(Resolved(target).c_str());
  exists = attributes != INVALID_FILE_ATTRIBUTES;
  if (!exists) {
    const FailureCode code = LastError();
    return code == ERROR_FILE_NOT_FOUND ? kNoFailure : code;
  }
  regular = (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0;
  return kNoFailure;
}

// The query opens nothing for reading or writing and lets everyone share.
FailureCode IdentityAt(const Target& target, FileId& id) {
  const HANDLE query = CreateFileA(Resolved(target).c_str(), 0,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (query == INVALID_HANDLE_VALUE) {
    const FailureCode code = LastError();
    return code == ERROR_FILE_NOT_FOUND ? kNoFailure : code;
  }
  id = IdOf(query);
  CloseHandle(query);
  return kNoFailure;
}

FailureCode Remove(const Target& target) {
  if (DeleteFileA(Resolved(target).c_str()) == 0) return LastError();
  return kNoFailure;
}

FailureCode OpenForReading(const Target& target, bool /*placed*/, Handle& handle, FileId& id) {
  if (const FailureCode failed =
          Open(target, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING, handle)) {
    return failed;
  }
  id = IdOf(Native(handle));
  return kNoFailure;
}

FailureCode Create(const Target& target, bool read_write, bool /*placed*/, bool must_be_new,
                   Handle& handle, FileId* id, bool& character_device) {
  const DWORD access = read_write ? GENERIC_READ | GENERIC_WRITE : GENERIC_WRITE;
  const DWORD sharing = read_write ? FILE_SHARE_READ | FILE_SHARE_WRITE : FILE_SHARE_READ;
  if (const FailureCode failed =
          Open(target, access, sharing, must_be_new ? CREATE_NEW : CREATE_ALWAYS, handle)) {
    return failed;
  }
  if (id != nullptr) *id = IdOf(Native(handle));
  character_device = GetFileType(Native(handle)) == FILE_TYPE_CHAR;
  return kNoFailure;
}

FailureCode Read(Handle handle, void* into, std::size_t count, std::size_t& got) {
  DWORD read = 0;
  if (ReadFile(Native(handle), into, static_cast<DWORD>(count), &read, nullptr) == 0) {
    return LastError();
  }
  got = read;
  return kNoFailure;
}

FailureCode Write(Handle handle, const void* from, std::size_t count, std::size_t& stored) {
  DWORD written = 0;
  if (WriteFile(Native(handle), from, static_cast<DWORD>(count), &written, nullptr) == 0) {
    return LastError();
  }
  stored = written;
  return kNoFailure;
}

FailureCode Seek(Handle handle, std::int32_t position) {
  // The system refuses a negative position itself (ERROR_NEGATIVE_SEEK).
  LARGE_INTEGER distance{};
  distance.QuadPart = position;
  if (SetFilePointerEx(Native(handle), distance, nullptr, FILE_BEGIN) == 0) return LastError();
  return kNoFailure;
}

FailureCode Position(Handle handle, std::int32_t& position) {
  LARGE_INTEGER now{};
  if (SetFilePointerEx(Native(handle), LARGE_INTEGER{}, &now, FILE_CURRENT) == 0) {
    return LastError();
  }
  // Positions are 32-bit; a larger one cannot be given to the caller.
  if (now.QuadPart > INT32_MAX) return ERROR_ARITHMETIC_OVERFLOW;
  position = static_cast<std::int32_t>(now.QuadPart);
  return kNoFailure;
}

FailureCode Size(Handle handle, std::int32_t& size) {
  LARGE_INTEGER length{};
  if (GetFileSizeEx(Native(handle), &length) == 0) return LastError();
  if (length.QuadPart > INT32_MAX) return ERROR_ARITHMETIC_OVERFLOW;
  size = static_cast<std::int32_t>(length.QuadPart);
  return kNoFailure;
}

FailureCode Close(Handle handle) {
  std::erase(State().open_handles, handle);
  if (CloseHandle(Native(handle)) == 0) return LastError();
  return kNoFailure;
}

std::uint32_t PlaceOf(const void* code_address) {
  // The program is one static executable: all its code lies in its own image.
  const auto base = reinterpret_cast<std::uintptr_t>(GetModuleHandleA(nullptr));
  // The return address lies just past the call; one byte back is inside it.
  const auto distance = reinterpret_cast<std::uintptr_t>(code_address) - base - 1;
  return static_cast<std::uint32_t>(distance);
}

void EndProcess(FailureCode status) { ExitProcess(status); }

}  // namespace io::platform
