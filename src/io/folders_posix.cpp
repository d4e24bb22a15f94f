// The POSIX side of the folders.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "io/folders.h"

namespace io {
namespace {

// Only the mode bits decide: a folder or a regular file by its own kind, and every other mode,
// such as a FIFO, a device or a socket, is kOther.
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
  // A link is looked at again through what it leads to: a dangling link is kMissing, and a link to
  // a folder is kOther, never kFolder.
  if (fstatat(folder, name, &status, 0) != 0) return EntryKind::kMissing;
  return S_ISREG(status.st_mode) ? EntryKind::kFile : EntryKind::kOther;
}

}  // namespace

// entries is cleared first, so a folder that cannot be opened leaves it empty. The d_type from
// readdir is trusted where the file system fills it in; links and DT_UNKNOWN fall back to fstatat.
// A read failure partway keeps the entries read so far and returns the error.
std::optional<SystemError> ListFolder(const std::string& path, std::vector<FolderEntry>& entries) {
  entries.clear();
  DIR* folder = opendir(path.c_str());
  if (folder == nullptr) return LastSystemError();
  std::optional<SystemError> failed;
  for (;;) {
    // readdir returns null both at the end and on failure; only errno, reset before each call,
    // tells the two apart.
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
        // dirfd lets the name be looked up relative to the folder already open, with no path to
        // join.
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

// stat follows links, so a link to a folder is kFolder here. ENOENT and ENOTDIR (as for "a.txt/b")
// mean kMissing with no error; any other refusal returns the error, with kind still kMissing.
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

// An existing folder counts as made. lstat does not follow a link, so a file or a link found there
// gives ENOTDIR.
std::optional<SystemError> MakeFolder(const std::string& path) {
  if (mkdir(path.c_str(), 0777) == 0) return std::nullopt;
  if (errno != EEXIST) return LastSystemError();
  struct stat status {};
  if (lstat(path.c_str(), &status) != 0) return LastSystemError();
  if (!S_ISDIR(status.st_mode)) return SystemErrorOf(ENOTDIR);
  return std::nullopt;
}

// A single path component: not empty, not "." or "..", and no slash.
bool IsPlainFolderName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos;
}

// Names compare byte for byte here, so the key is the name unchanged.
std::string FolderKey(std::string_view name) { return std::string(name); }

// Compares identities (device and inode), not text. The parent of path is resolved and walked up
// to "/", each step checked against folder. For "out/x.txt" the parent is "out", resolved to
// something like "/a/b/out", then "/a/b", "/a" and "/". A path with no slash uses ".", and "/x"
// uses "/".
bool FolderHolds(const std::string& folder, const std::string& path) {
  struct stat target {};
  if (stat(folder.c_str(), &target) != 0) return false;
  const std::size_t separator = path.rfind('/');
  const std::string parent = separator == std::string::npos ? "."
                             : separator == 0               ? "/"
                                                            : path.substr(0, separator);
  char resolved[PATH_MAX];
  if (realpath(parent.c_str(), resolved) == nullptr) return false;
  // Every folder from the file's own up to the root, by identity.
  for (std::string at = resolved;;) {
    struct stat status {};
    if (stat(at.c_str(), &status) == 0 && status.st_dev == target.st_dev &&
        status.st_ino == target.st_ino) {
      return true;
    }
    if (at == "/") return false;
    const std::size_t up = at.rfind('/');
    // "/a" has its slash at 0 and goes to "/"; "/a/b" goes to "/a".
    at = up == 0 ? "/" : at.substr(0, up);
  }
}

}  // namespace io
