// The POSIX side of the whole-file access.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "io/whole_files.h"

namespace io {
namespace {

SystemError LastError() { return LastSystemError(); }

std::optional<SystemError> WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written == -1) {
      if (errno == EINTR) continue;
      return LastError();
    }
    // A write that stores nothing without an error would loop for ever.
    if (written == 0) return SystemErrorOf(ENOSPC);
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return std::nullopt;
}

// A rename that refuses a name something has at that moment (EEXIST).
std::optional<SystemError> RenameWithoutReplacing(const std::string& from, const std::string& to) {
#ifdef RENAME_NOREPLACE
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
    return std::nullopt;
  }
  if (errno != EINVAL && errno != ENOSYS) return LastError();
#endif
  // Where the system or the file system has no such rename, a new link
  // refuses an existing name too.
  if (link(from.c_str(), to.c_str()) != 0) return LastError();
  unlink(from.c_str());
  return std::nullopt;
}

}  // namespace

void StartWholeFileRun() { std::signal(SIGXFSZ, SIG_IGN); }

std::optional<SystemError> ReadWholeFile(const std::string& name, std::string& bytes,
                                         std::size_t most) {
  const int fd = open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd == -1) return LastError();
  struct stat status {};
  const bool known = fstat(fd, &status) == 0;
  if (!known || !S_ISREG(status.st_mode)) {
    const SystemError error = !known                    ? LastError()
                              : S_ISDIR(status.st_mode) ? SystemErrorOf(EISDIR)
                                                        : NotARegularFileError();
    close(fd);
    return error;
  }
  bytes.clear();
  if (static_cast<std::uintmax_t>(status.st_size) > most) {
    close(fd);
    return TooLargeError();
  }
  bytes.reserve(static_cast<std::size_t>(status.st_size));
  char buffer[65536];
  while (bytes.size() <= most) {
    const std::size_t wanted = std::min(sizeof buffer, most + 1 - bytes.size());
    const ssize_t got = read(fd, buffer, wanted);
    if (got == -1 && errno == EINTR) continue;
    if (got == -1) {
      const SystemError error = LastError();
      close(fd);
      return error;
    }
    if (got == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
  if (close(fd) != 0) return LastError();
  if (bytes.size() > most) return TooLargeError();
  return std::nullopt;
}

bool Exists(const std::string& name) {
  struct stat status {};
  return lstat(name.c_str(), &status) == 0;
}

EntryKind KindAt(const std::string& name) {
  struct stat status {};
  if (lstat(name.c_str(), &status) != 0) return EntryKind::kMissing;
  if (S_ISDIR(status.st_mode)) return EntryKind::kFolder;
  return S_ISREG(status.st_mode) ? EntryKind::kFile : EntryKind::kOther;
}

bool IsSameFile(const std::string& one, const std::string& other) {
  struct stat first {};
  struct stat second {};
  return stat(one.c_str(), &first) == 0 && stat(other.c_str(), &second) == 0 &&
         first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

bool IsStandardOutput(const std::string& name) {
  struct stat output {};
  struct stat file {};
  return fstat(STDOUT_FILENO, &output) == 0 && S_ISREG(output.st_mode) &&
         stat(name.c_str(), &file) == 0 && output.st_dev == file.st_dev &&
         output.st_ino == file.st_ino;
}

FileBeside::~FileBeside() {
  if (descriptor_ != -1) close(descriptor_);
  if (!temporary_.empty()) unlink(temporary_.c_str());
}

std::optional<SystemError> FileBeside::Open(const std::string& name) {
  name_ = name;
  const std::size_t folder_end = name.rfind('/');
  const std::string folder = folder_end == std::string::npos ? "" : name.substr(0, folder_end + 1);
  // The same name for the same output every time, so that a trace of one run
  // names the files of the next; one left by a run that died is passed by.
  std::uint32_t hash = 2166136261u;
  for (const char c : name.substr(folder.size())) {
    hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
  }
  char tag[16];
  std::snprintf(tag, sizeof tag, "%08x", hash);
  for (int attempt = 0;; ++attempt) {
    std::string temporary = folder + ".new-" + tag;
    if (attempt > 0) {
      temporary += '-';
      temporary += std::to_string(attempt);
    }
    // O_EXCL and O_NOFOLLOW: never a file or link someone else put there.
    descriptor_ =
        open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (descriptor_ != -1) {
      temporary_ = std::move(temporary);
      return std::nullopt;
    }
    if (errno != EEXIST || attempt == 99) return LastError();
  }
}

std::optional<SystemError> FileBeside::Write(std::string_view bytes) {
  return WriteAll(descriptor_, bytes);
}

std::optional<SystemError> FileBeside::Commit(bool replace) {
  struct stat replaced {};
  const bool replacing = replace && lstat(name_.c_str(), &replaced) == 0;
  if (replacing && S_ISREG(replaced.st_mode)) {
    // Whoever may read or change the old file may do so with the new one.
    // Only root may give a file away; for anyone else the owner stays theirs.
    if (fchown(descriptor_, replaced.st_uid, replaced.st_gid) != 0 && errno != EPERM) {
      return LastError();
    }
    if (fchmod(descriptor_, replaced.st_mode & 07777) != 0) return LastError();
  }
  if (fsync(descriptor_) != 0) return LastError();
  const int fd = descriptor_;
  descriptor_ = -1;
  if (close(fd) != 0) return LastError();
  if (replace) {
    const EntryKind kind = KindAt(name_);
    if (kind == EntryKind::kFolder) return SystemErrorOf(EISDIR);
    if (kind == EntryKind::kOther) return SystemErrorOf(EPERM);
    if (rename(temporary_.c_str(), name_.c_str()) != 0) return LastError();
  } else if (auto failed = RenameWithoutReplacing(temporary_, name_)) {
    return failed;
  }
  temporary_.clear();
  return std::nullopt;
}

std::optional<SystemError> WriteStandardOutput(std::string_view bytes) {
  return WriteAll(STDOUT_FILENO, bytes);
}

std::string CurrentFolder() {
  char buffer[PATH_MAX];
  return getcwd(buffer, sizeof buffer) != nullptr ? std::string(buffer) : std::string(".");
}

}  // namespace io
