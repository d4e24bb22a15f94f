// The Win32 side of the file access: one system request per operation,
// failures reported as GetLastError values. Names are ANSI byte strings,
// passed to the system unchanged.
#include <windows.h>

#include <array>
#include <climits>
#include <cstring>
#include <optional>
#include <vector>

#include "io/file_identity_windows.h"
#include "io/per_thread.h"
#include "io/platform.h"

namespace io::platform {
namespace {

struct HeldFile {
  Handle handle;
  FileIdentity identity;
};

// This thread's runs: what they hold and where they work.
struct SystemSide {
  // Entered by the opens that keep a file open across other creates; left by Close.
  std::vector<HeldFile> held_files;
  // Every handle this run opened and has not closed.
  std::vector<Handle> open_handles;
  // The disk file standard output writes to, if it is one.
  std::optional<FileIdentity> console_file;

  // Where names resolve ("" for the current folder), and the one name that
  // stands for the input elsewhere.
  std::string folder;
  std::string input_name;
  std::string input_path;
};

SystemSide& State() { return PerThread<SystemSide>::Current(); }

FailureCode LastError() { return static_cast<FailureCode>(GetLastError()); }

HANDLE Native(Handle handle) { return reinterpret_cast<HANDLE>(handle); }

// File names compare without regard to letter case, as the file system does.
bool IsInputName(const std::string& name) {
  return !State().input_name.empty() && lstrcmpiA(name.c_str(), State().input_name.c_str()) == 0;
}

// The system resolves a relative name against the current folder the same way.
std::string Resolved(const std::string& name) {
  if (IsInputName(name)) return State().input_path;
  return State().folder.empty() ? name : State().folder + "\\" + name;
}

void Hold(Handle handle) {
  FileIdentity identity;
  if (IdentityOf(Native(handle), identity))
    State().held_files.push_back(HeldFile{handle, identity});
}

// Asked before a create, so that a name that leads to the input, to the INI
// file or to redirected standard output is refused before it is truncated.
// The query opens nothing for reading or writing and lets everyone share.
FailureCode RefuseHeldFile(const std::string& name) {
  if (IsInputName(name)) return ERROR_SHARING_VIOLATION;
  const HANDLE query =
      CreateFileA(Resolved(name).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (query == INVALID_HANDLE_VALUE) {
    const FailureCode code = LastError();
    return code == ERROR_FILE_NOT_FOUND ? kNoFailure : code;
  }
  FileIdentity identity;
  const bool known = IdentityOf(query, identity);
  CloseHandle(query);
  if (!known) return kNoFailure;
  for (const HeldFile& held : State().held_files) {
    if (held.identity.Designates(identity)) return ERROR_SHARING_VIOLATION;
  }
  return kNoFailure;
}

FailureCode Open(const std::string& name, DWORD access, DWORD sharing, DWORD disposition,
                 Handle& handle) {
  const HANDLE opened = CreateFileA(Resolved(name).c_str(), access, sharing, nullptr, disposition,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  if (opened == INVALID_HANDLE_VALUE) return LastError();
  handle = reinterpret_cast<Handle>(opened);
  State().open_handles.push_back(handle);
  return kNoFailure;
}

FailureCode Create(const std::string& name, DWORD access, DWORD sharing, Handle& handle) {
  if (const FailureCode refused = RefuseHeldFile(name)) return refused;
  if (State().folder.empty()) return Open(name, access, sharing, CREATE_ALWAYS, handle);
  // A placed run replaces a file of its folder by a new one, never writing
  // through it: another name of it (a hard link, another input) keeps its bytes.
  // Anything else there is refused by the create, as it would be anywhere.
  const DWORD attributes = GetFileAttributesA(Resolved(name).c_str());
  const bool file = attributes != INVALID_FILE_ATTRIBUTES &&
                    (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0;
  if (file && DeleteFileA(Resolved(name).c_str()) == 0) return LastError();
  return Open(name, access, sharing, file ? CREATE_NEW : CREATE_ALWAYS, handle);
}

// A failed run leaves its files open for the system to release; a later run in
// the same process must not inherit them.
void ReleaseEarlierRun() {
  for (Handle handle : State().open_handles) CloseHandle(Native(handle));
  State().open_handles.clear();
  State().held_files.clear();
  State().console_file.reset();
  State().folder.clear();
  State().input_name.clear();
  State().input_path.clear();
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

void StartSharedProcess() { KeepBoxesAway(); }

FailureCode StartPlacedRun(const RunPlace& place) {
  ReleaseEarlierRun();
  State().folder = place.folder;
  State().input_name = place.input_name;
  State().input_path = place.input_path;
  for (const std::string& path : place.guarded) {
    const HANDLE query =
        CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (query == INVALID_HANDLE_VALUE) continue;
    // Held under no handle of this run's, so that no close lets go of it.
    FileIdentity identity;
    if (IdentityOf(query, identity)) State().held_files.push_back(HeldFile{Handle{-1}, identity});
    CloseHandle(query);
  }
  return kNoFailure;
}

ConsoleState StartProcess() {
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
  FileIdentity identity;
  if (IdentityOf(output, identity)) {
    State().held_files.push_back(HeldFile{console.handle, identity});
    State().console_file = identity;
  }
  return console;
}

FailureCode OpenForReading(const std::string& name, Handle& handle, bool& console_is_input) {
  if (const FailureCode failed =
          Open(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING, handle)) {
    return failed;
  }
  FileIdentity identity;
  const bool known = IdentityOf(Native(handle), identity);
  console_is_input = known && State().console_file && State().console_file->Designates(identity);
  if (console_is_input) {
    Close(handle);
    return ERROR_SHARING_VIOLATION;
  }
  if (known) State().held_files.push_back(HeldFile{handle, identity});
  return kNoFailure;
}

FailureCode CreateForReadWrite(const std::string& name, Handle& handle) {
  return Create(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, handle);
}

FailureCode CreateForWriting(const std::string& name, Handle& handle, bool& character_device) {
  if (const FailureCode failed = Create(name, GENERIC_WRITE, FILE_SHARE_READ, handle)) {
    return failed;
  }
  Hold(handle);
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
  std::erase_if(State().held_files,
                [handle](const HeldFile& held) { return held.handle == handle; });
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
