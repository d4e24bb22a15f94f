// The Win32 side of the whole-file access. Names are ANSI byte strings,
// passed to the system unchanged.
#include <windows.h>

#include "io/file_identity_windows.h"
#include "io/whole_files.h"

namespace io {
namespace {

// Reads whole files, sorts the names it is given into kinds, compares file identities, and writes
// a file as a temporary beside its target that is then moved onto the target's name. ReadWholeFile
// opens a disk file and rejects it by its reported size before reading. It then reads at most one
// byte past the limit, so a file that grew meanwhile is still caught. FileBeside runs in a fixed
// order: Open creates the temporary, Write appends through WriteAll, and Commit flushes, closes
// and moves it. The destructor closes and deletes whatever Commit left unfinished.
SystemError LastError() { return LastSystemError(); }

// Access 0 and FILE_FLAG_BACKUP_SEMANTICS let folders open too, and sharing everything keeps this
// handle from blocking anyone; it serves only to ask a file's type or identity.
HANDLE OpenToQuery(const std::string& name) {
  return CreateFileA(name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                     nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// WriteFile takes a DWORD count, so bytes go in pieces of at most 2^30. A 3 GiB string, for
// example, takes three writes.
std::optional<SystemError> WriteAll(HANDLE file, std::string_view bytes) {
  while (!bytes.empty()) {
    const DWORD piece = bytes.size() > 0x40000000 ? 0x40000000 : static_cast<DWORD>(bytes.size());
    DWORD written = 0;
    if (WriteFile(file, bytes.data(), piece, &written, nullptr) == 0) return LastError();
    // A write that stores nothing without an error would otherwise loop for ever.
    if (written == 0) return SystemErrorOf(ERROR_DISK_FULL);
    bytes.remove_prefix(written);
  }
  return std::nullopt;
}

}  // namespace

// Windows has no size-limit signal.
void StartWholeFileRun() {}

std::optional<SystemError> ReadWholeFile(const std::string& name, std::string& bytes,
                                         std::size_t most) {
  const HANDLE file = CreateFileA(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return LastError();
  if (GetFileType(file) != FILE_TYPE_DISK) {
    CloseHandle(file);
    return NotARegularFileError();
  }
  bytes.clear();
  LARGE_INTEGER size{};
  // When the size cannot be had, this early check is skipped and the read loop still enforces the
  // limit.
  if (GetFileSizeEx(file, &size) != 0 && static_cast<ULONGLONG>(size.QuadPart) > most) {
    CloseHandle(file);
    return TooLargeError();
  }
  char buffer[65536];
  // Asks for up to most + 1 bytes in all. With most = 10 the first request is 11 bytes, and if 11
  // arrive, the size of 11 exceeds 10 and gives TooLargeError below.
  while (bytes.size() <= most) {
    const std::size_t left = most + 1 - bytes.size();
    const DWORD wanted = left < sizeof buffer ? static_cast<DWORD>(left) : DWORD{sizeof buffer};
    DWORD got = 0;
    if (ReadFile(file, buffer, wanted, &got, nullptr) == 0) {
      const SystemError error = LastError();
      CloseHandle(file);
      return error;
    }
    if (got == 0) break;
    bytes.append(buffer, got);
  }
  if (CloseHandle(file) == 0) return LastError();
  if (bytes.size() > most) return TooLargeError();
  return std::nullopt;
}

// Anything with attributes counts, folders and devices included.
bool Exists(const std::string& name) {
  return GetFileAttributesA(name.c_str()) != INVALID_FILE_ATTRIBUTES;
}

EntryKind KindAt(const std::string& name) {
  const DWORD attributes = GetFileAttributesA(name.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return EntryKind::kMissing;
  // Tested before the folder bit, so a linked folder is kOther, not kFolder.
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return EntryKind::kOther;
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return EntryKind::kFolder;
  // A device name (NUL, CON, ...) answers too, but is no disk file.
  const HANDLE file = OpenToQuery(name);
  if (file == INVALID_HANDLE_VALUE) return EntryKind::kOther;
  const bool disk = GetFileType(file) == FILE_TYPE_DISK;
  CloseHandle(file);
  return disk ? EntryKind::kFile : EntryKind::kOther;
}

// False when either name cannot be opened or has no identity; each handle opened is closed.
bool IsSameFile(const std::string& one, const std::string& other) {
  const HANDLE first = OpenToQuery(one);
  if (first == INVALID_HANDLE_VALUE) return false;
  const HANDLE second = OpenToQuery(other);
  FileIdentity first_identity;
  FileIdentity second_identity;
  const bool same = second != INVALID_HANDLE_VALUE && IdentityOf(first, first_identity) &&
                    IdentityOf(second, second_identity) &&
                    first_identity.Designates(second_identity);
  CloseHandle(first);
  if (second != INVALID_HANDLE_VALUE) CloseHandle(second);
  return same;
}

bool IsStandardOutput(const std::string& name) {
  FileIdentity output;
  FileIdentity file;
  // False when standard output yields no identity.
  if (!IdentityOf(GetStdHandle(STD_OUTPUT_HANDLE), output)) return false;
  const HANDLE query = OpenToQuery(name);
  if (query == INVALID_HANDLE_VALUE) return false;
  const bool same = IdentityOf(query, file) && output.Designates(file);
  CloseHandle(query);
  return same;
}

FileBeside::~FileBeside() {
  // handle_ is null once Commit has taken it, and a non-empty temporary_ means the move never
  // happened, so the leftover file is deleted.
  if (handle_ != nullptr) CloseHandle(static_cast<HANDLE>(handle_));
  if (!temporary_.empty()) DeleteFileA(temporary_.c_str());
}

std::optional<SystemError> FileBeside::Open(const std::string& name) {
  name_ = name;
  // A short name of its own in the same folder, tried afresh when taken.
  const std::size_t folder_end = name.find_last_of("/\\:");
  const std::string folder = folder_end == std::string::npos ? "" : name.substr(0, folder_end + 1);
  // Names run .new-<process id>-0 up to -100; any failure other than an existing name ends the
  // attempts at once.
  for (unsigned attempt = 0;; ++attempt) {
    std::string temporary =
        folder + ".new-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(attempt);
    // Share mode 0 keeps others out while it is written, and CREATE_NEW refuses a name already
    // taken.
    const HANDLE file = CreateFileA(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      handle_ = file;
      temporary_ = std::move(temporary);
      return std::nullopt;
    }
    if (GetLastError() != ERROR_FILE_EXISTS || attempt == 100) return LastError();
  }
}

std::optional<SystemError> FileBeside::Write(std::string_view bytes) {
  return WriteAll(static_cast<HANDLE>(handle_), bytes);
}

std::optional<SystemError> FileBeside::Commit(bool replace) {
  const HANDLE file = static_cast<HANDLE>(handle_);
  // Cleared before anything can fail, so the destructor never closes this handle a second time;
  // temporary_ stays, so a failure below still deletes the file.
  handle_ = nullptr;
  const bool flushed = FlushFileBuffers(file) != 0;
  // Taken right after the flush, before CloseHandle can change the last error; a failed close is
  // reported ahead of it.
  const SystemError flush_error = LastError();
  if (CloseHandle(file) == 0) return LastError();
  if (!flushed) return flush_error;
  if (replace) {
    const EntryKind kind = KindAt(name_);
    // A missing name is fine; a folder, reparse point or device is never replaced.
    if (kind == EntryKind::kFolder || kind == EntryKind::kOther) {
      return SystemErrorOf(ERROR_ACCESS_DENIED);
    }
  }
  // Without MOVEFILE_REPLACE_EXISTING the move itself refuses an existing name.
  if (MoveFileExA(temporary_.c_str(), name_.c_str(), replace ? MOVEFILE_REPLACE_EXISTING : 0) ==
      0) {
    return LastError();
  }
  // The temporary name is gone after the move, so the destructor has nothing to delete.
  temporary_.clear();
  return std::nullopt;
}

std::optional<SystemError> WriteStandardOutput(std::string_view bytes) {
  return WriteAll(GetStdHandle(STD_OUTPUT_HANDLE), bytes);
}

std::string CurrentFolder() {
  // GetCurrentDirectoryA returns 0 on failure and the needed size when the buffer is too small;
  // both cases give ".".
  char buffer[MAX_PATH + 1];
  const DWORD length = GetCurrentDirectoryA(sizeof buffer, buffer);
  return length > 0 && length <= MAX_PATH ? std::string(buffer, length) : std::string(".");
}

}  // namespace io
