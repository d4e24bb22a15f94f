// The POSIX side of the folders.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "io/folders.h"

namespace io {
namespace {

EntryKind KindOfStatus(const struct stat& status) {
  if (S_ISDIR(status.st_mode)) return EntryKind::kFolder;
  if (S_ISREG(status.st_mode)) return EntryKind::kFile;
  return EntryKind::kOther;
}

// Folders are told without following a link; everything else by what it leads to.
EntryKind EntryKindOf(int folder, const char* name) {
  struct stat status {};
  if (fstatat(folder, name, &status, AT_SYMLINK_NOFOLLOW) != 0) return EntryKind::kMissing;
  if (!S_ISLNK(status.st_mode)) return KindOfStatus(status);
  if (fstatat(folder, name, &status, 0) != 0) return EntryKind::kMissing;
  return S_ISREG(status.st_mode) ? EntryKind::kFile : EntryKind::kOther;
}

}  // namespace

std::optional<SystemError> ListFolder(const std::string& path, std::vector<FolderEntry>& entries) {
  entries.clear();
  DIR* folder = opendir(path.c_str());
  if (folder == nullptr) return LastSystemError();
  std::optional<SystemError> failed;
  for (;;) {
    errno = 0;
    const dirent* entry = readdir(folder);
    if (entry == nullptr) {
      if (errno != 0) failed = LastSystemError();
      break;
    }
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    EntryKind kind = EntryKind::kOther;
    switch (entry->d_type) {
      case DT_DIR:
        kind = EntryKind::kFolder;
        break;
      case DT_REG:
        kind = EntryKind::kFile;
        break;
      case DT_LNK:
      case DT_UNKNOWN:
        kind = EntryKindOf(dirfd(folder), entry->d_name);
        break;
      default:
        break;
    }
    entries.push_back(FolderEntry{std::string(name), kind});
  }
  closedir(folder);
  return failed;
}

std::optional<SystemError> KindOf(const std::string& path, EntryKind& kind) {
  struct stat status {};
  kind = EntryKind::kMissing;
  if (stat(path.c_str(), &status) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
    return LastSystemError();
  }
  kind = KindOfStatus(status);
  return std::nullopt;
}

std::optional<SystemError> MakeFolder(const std::string& path) {
  if (mkdir(path.c_str(), 0777) == 0) return std::nullopt;
  if (errno != EEXIST) return LastSystemError();
  struct stat status {};
  if (lstat(path.c_str(), &status) != 0) return LastSystemError();
  if (!S_ISDIR(status.st_mode)) return SystemErrorOf(ENOTDIR);
  return std::nullopt;
}

bool IsPlainFolderName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos;
}

std::string FolderKey(std::string_view name) { return std::string(name); }

}  // namespace io
