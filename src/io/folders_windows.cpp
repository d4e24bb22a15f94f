// The Win32 side of the folders. Names are ANSI byte strings, as the file
// access takes them.
#include <windows.h>

#include <algorithm>
#include <array>
#include <cctype>

#include "io/folders.h"

namespace io {
namespace {

// Set for any reparse point, which covers symbolic links and junctions.
bool IsLink(DWORD attributes) { return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0; }

bool IsFolder(DWORD attributes) { return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }

// Lowers byte by byte with the current C locale's tolower; the cast to unsigned char keeps bytes
// above 127 from becoming negative arguments.
std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

// The names Windows takes for devices in every folder, with any extension.
bool IsDeviceName(std::string_view name) {
  static constexpr std::array<std::string_view, 22> kDevices = {
      "con",  "prn",  "aux",  "nul",  "com1", "com2", "com3", "com4", "com5", "com6", "com7",
      "com8", "com9", "lpt1", "lpt2", "lpt3", "lpt4", "lpt5", "lpt6", "lpt7", "lpt8", "lpt9"};
  // Only the part before the first dot counts, so "CON.txt" and "com1.tar.gz" match; with no dot,
  // find gives npos and substr takes the whole name.
  const std::string stem = Lower(name.substr(0, name.find('.')));
  return std::find(kDevices.begin(), kDevices.end(), stem) != kDevices.end();
}

}  // namespace

// Kinds come from the attributes the search returns: a folder that is a reparse point is kOther,
// any other folder is kFolder, and everything else is kFile, a link to a file included. Only
// ERROR_NO_MORE_FILES ends the loop without an error; any other failure is returned along with the
// entries read so far.
std::optional<SystemError> ListFolder(const std::string& path, std::vector<FolderEntry>& entries) {
  entries.clear();
  WIN32_FIND_DATAA found{};
  const HANDLE search = FindFirstFileA(JoinPath(path, "*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return LastSystemError();
  std::optional<SystemError> failed;
  do {
    const std::string_view name = found.cFileName;
    // In a do-while, continue jumps to the condition, so the search still moves past "." and "..".
    if (name == "." || name == "..") continue;
    EntryKind kind = EntryKind::kFile;
    if (IsFolder(found.dwFileAttributes)) {
      kind = IsLink(found.dwFileAttributes) ? EntryKind::kOther : EntryKind::kFolder;
    }
    entries.push_back(FolderEntry{std::string(name), kind});
  } while (FindNextFileA(search, &found) != 0);
  if (GetLastError() != ERROR_NO_MORE_FILES) failed = LastSystemError();
  FindClose(search);
  return failed;
}

std::optional<SystemError> KindOf(const std::string& path, EntryKind& kind) {
  kind = EntryKind::kMissing;
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return std::nullopt;
    return SystemErrorOf(error);
  }
  // Anything with attributes is a folder or a file here; this side never reports kOther.
  kind = IsFolder(attributes) ? EntryKind::kFolder : EntryKind::kFile;
  return std::nullopt;
}

std::optional<SystemError> MakeFolder(const std::string& path) {
  if (CreateDirectoryA(path.c_str(), nullptr) != 0) return std::nullopt;
  if (GetLastError() != ERROR_ALREADY_EXISTS) return LastSystemError();
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return LastSystemError();
  // A folder that is a reparse point, or a file at path, is refused with ERROR_ALREADY_EXISTS
  // rather than counted as made.
  if (!IsFolder(attributes) || IsLink(attributes)) return SystemErrorOf(ERROR_ALREADY_EXISTS);
  return std::nullopt;
}

bool IsPlainFolderName(std::string_view name) {
  // A trailing dot or space is refused, along with the reserved characters (both separators among
  // them) and device names such as "nul.txt".
  if (name.empty() || name == "." || name == ".." || name.back() == '.' || name.back() == ' ') {
    return false;
  }
  if (name.find_first_of("<>:\"/\\|?*") != std::string_view::npos) return false;
  return !IsDeviceName(name);
}

// Lower-cased so that names differing only in case, such as "Data" and "data", give one key.
std::string FolderKey(std::string_view name) { return Lower(name); }

// A text comparison of full, lower-cased paths; folder must exist, while path need not.
bool FolderHolds(const std::string& folder, const std::string& path) {
  char full_folder[MAX_PATH + 1];
  char full_path[MAX_PATH + 1];
  if (GetFileAttributesA(folder.c_str()) == INVALID_FILE_ATTRIBUTES ||
      GetFullPathNameA(folder.c_str(), sizeof full_folder, full_folder, nullptr) == 0 ||
      GetFullPathNameA(path.c_str(), sizeof full_path, full_path, nullptr) == 0) {
    return false;
  }
  std::string inside = FolderKey(full_folder);
  // The trailing backslash keeps "C:\out" from holding "C:\output\x.txt".
  if (inside.empty() || inside.back() != '\\') inside += '\\';
  return FolderKey(full_path).starts_with(inside);
}

}  // namespace io
