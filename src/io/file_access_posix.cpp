// The POSIX side of the file access: one system request per operation,
// failures reported as errno values.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "io/per_thread.h"
#include "io/platform.h"

namespace io::platform {
namespace {

// This thread's runs: what they opened and where they work.
struct SystemSide {
  // Every descriptor this run opened and has not closed.
  std::vector<int> open_descriptors;
  // Where the run's names resolve.
  int folder = AT_FDCWD;
};

SystemSide& State() { return PerThread<SystemSide>::Current(); }

FailureCode LastError() { return static_cast<FailureCode>(errno); }

int Descriptor(Handle handle) { return static_cast<int>(handle); }

int FolderOf(const Target& target) { return target.in_run_folder ? State().folder : AT_FDCWD; }

FileId IdOf(const struct stat& status) {
  FileId id;
  id.known = true;
  id.volume = static_cast<std::uint64_t>(status.st_dev);
  const auto inode = static_cast<std::uint64_t>(status.st_ino);
  std::memcpy(id.file.data(), &inode, sizeof inode);
  return id;
}

// A standard slot that is closed at start-up would be handed to the next file
// opened; /dev/null keeps it taken.
bool OccupyIfClosed(int fd) {
  if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) return false;
  const int null_fd = open("/dev/null", O_RDWR);
  if (null_fd != -1 && null_fd != fd) {
    dup2(null_fd, fd);
    close(null_fd);
  }
  return true;
}

FailureCode Open(const Target& target, int flags, Handle& handle) {
  const int fd = openat(FolderOf(target), target.name.c_str(), flags, 0666);
  if (fd == -1) return LastError();
  State().open_descriptors.push_back(fd);
  handle = fd;
  return kNoFailure;
}

// A failed run leaves its files open for the system to release; a later run in
// the same process (a test harness) must not inherit them.
void ReleaseEarlierRun() {
  for (int fd : State().open_descriptors) close(fd);
  State().open_descriptors.clear();
  if (State().folder != AT_FDCWD) close(State().folder);
  State().folder = AT_FDCWD;
}

void IgnoreFailureSignals() {
  // A reader that went away, or a file that reached the size limit, must end
  // the run by the failure rule, not by a signal.
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
}

}  // namespace

bool SameFile(const FileId& held, const FileId& other) {
  return held.volume == other.volume && held.file == other.file;
}

bool SameName(const std::string& one, const std::string& other) { return one == other; }

FailureCode HeldFileError() { return EBUSY; }

void StartSharedProcess() {
  IgnoreFailureSignals();
  for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) OccupyIfClosed(fd);
}

FailureCode StartPlacedRun(const std::string& folder) {
  ReleaseEarlierRun();
  const int opened = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (opened == -1) return LastError();
  State().folder = opened;
  return kNoFailure;
}

ConsoleState StartProcess(FileId& console_id) {
  ReleaseEarlierRun();
  IgnoreFailureSignals();
  OccupyIfClosed(STDIN_FILENO);
  ConsoleState console;
  console.handle = STDOUT_FILENO;
  if (!OccupyIfClosed(STDOUT_FILENO)) {
    struct stat status {};
    if (fstat(STDOUT_FILENO, &status) == 0) {
      console.unusable = kNoFailure;
      console.character_device = S_ISCHR(status.st_mode);
      console.terminal = console.character_device && isatty(STDOUT_FILENO) == 1;
      if (S_ISREG(status.st_mode)) console_id = IdOf(status);
    } else {
      // Without knowing what it is, it cannot be used safely; the first
      // statement reports why.
      console.unusable = LastError();
    }
  }
  OccupyIfClosed(STDERR_FILENO);
  return console;
}

FailureCode LookAt(const Target& target, bool& exists, bool& regular) {
  struct stat status {};
  exists = fstatat(FolderOf(target), target.name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0;
  if (!exists && errno != ENOENT) return LastError();
  regular = exists && S_ISREG(status.st_mode);
  return kNoFailure;
}

FailureCode IdentityAt(const Target& target, FileId& id) {
  struct stat status {};
  if (fstatat(FolderOf(target), target.name.c_str(), &status, 0) != 0) {
    return errno == ENOENT ? kNoFailure : LastError();
  }
  id = IdOf(status);
  return kNoFailure;
}

FailureCode Remove(const Target& target) {
  if (unlinkat(FolderOf(target), target.name.c_str(), 0) != 0) return LastError();
  return kNoFailure;
}

FailureCode OpenForReading(const Target& target, bool placed, Handle& handle, FileId& id) {
  // A placed run is one of many: a FIFO without a writer, or a terminal, must
  // not hold it up, so it opens without waiting and reads regular files only.
  if (const FailureCode failed = Open(target, O_RDONLY | (placed ? O_NONBLOCK : 0), handle)) {
    return failed;
  }
  struct stat status {};
  if (fstat(Descriptor(handle), &status) != 0) return LastError();
  if (placed && !S_ISREG(status.st_mode)) {
    Close(handle);
    // What tunsnip itself ends with for a pipe: it cannot seek in one.
    return S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode) ? ESPIPE : ENODEV;
  }
  id = IdOf(status);
  return kNoFailure;
}

FailureCode Create(const Target& target, bool read_write, bool placed, bool must_be_new,
                   Handle& handle, FileId* id, bool& character_device) {
  int flags = (read_write ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC | (must_be_new ? O_EXCL : 0);
  // A placed run writes regular files in its folder and nothing else: a FIFO
  // without a reader refuses a non-blocking open (ENXIO), and a device or a
  // FIFO is closed again unwritten. A file made new is a regular one.
  if (placed) flags |= O_NOFOLLOW | O_NONBLOCK;
  if (const FailureCode failed = Open(target, flags, handle)) return failed;
  const bool check = placed && !must_be_new;
  if (!check && id == nullptr) return kNoFailure;
  struct stat status {};
  if (fstat(Descriptor(handle), &status) != 0) return LastError();
  if (check && !S_ISREG(status.st_mode)) {
    Close(handle);
    return EPERM;
  }
  if (id != nullptr) *id = IdOf(status);
  character_device = S_ISCHR(status.st_mode);
  return kNoFailure;
}

FailureCode Read(Handle handle, void* into, std::size_t count, std::size_t& got) {
  ssize_t result = 0;
  do {
    result = read(Descriptor(handle), into, count);
  } while (result == -1 && errno == EINTR);
  if (result == -1) return LastError();
  got = static_cast<std::size_t>(result);
  return kNoFailure;
}

FailureCode Write(Handle handle, const void* from, std::size_t count, std::size_t& stored) {
  ssize_t result = 0;
  do {
    result = write(Descriptor(handle), from, count);
  } while (result == -1 && errno == EINTR);
  if (result == -1) return LastError();
  stored = static_cast<std::size_t>(result);
  return kNoFailure;
}

FailureCode Seek(Handle handle, std::int32_t position) {
  // The system refuses a negative position itself (EINVAL).
  if (lseek(Descriptor(handle), position, SEEK_SET) == -1) return LastError();
  return kNoFailure;
}

FailureCode Position(Handle handle, std::int32_t& position) {
  const off_t result = lseek(Descriptor(handle), 0, SEEK_CUR);
  if (result == -1) return LastError();
  // Positions are 32-bit; a larger one cannot be given to the caller.
  if (result > INT32_MAX) return EOVERFLOW;
  position = static_cast<std::int32_t>(result);
  return kNoFailure;
}

FailureCode Size(Handle handle, std::int32_t& size) {
  struct stat status {};
  if (fstat(Descriptor(handle), &status) != 0) return LastError();
  if (status.st_size > INT32_MAX) return EOVERFLOW;
  size = static_cast<std::int32_t>(status.st_size);
  return kNoFailure;
}

FailureCode Close(Handle handle) {
  std::erase(State().open_descriptors, Descriptor(handle));
  // No retry after EINTR: the descriptor is gone either way.
  if (close(Descriptor(handle)) != 0) return LastError();
  return kNoFailure;
}

std::uint32_t PlaceOf(const void* code_address) {
  Dl_info info{};
  if (dladdr(code_address, &info) == 0) return 0;
  // The return address lies just past the call; one byte back is inside it.
  const auto distance = reinterpret_cast<std::uintptr_t>(code_address) -
                        reinterpret_cast<std::uintptr_t>(info.dli_fbase) - 1;
  return static_cast<std::uint32_t>(distance);
}

void EndProcess(FailureCode status) { std::exit(static_cast<int>(status)); }

}  // namespace io::platform
