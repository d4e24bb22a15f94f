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
#include <optional>
#include <string>
#include <vector>

#include "io/per_thread.h"
#include "io/platform.h"

namespace io::platform {
namespace {

// A file this run holds open, by the identity that survives links and renames.
struct HeldFile {
  Handle handle;
  dev_t device;
  ino_t inode;
};

// This thread's runs: what they hold and where they work.
struct SystemSide {
  // Entered by the opens that keep a file open across other creates; left by Close.
  std::vector<HeldFile> held_files;
  // The regular file standard output writes to, if it is one.
  std::optional<HeldFile> console_file;
  // Every descriptor this run opened and has not closed.
  std::vector<int> open_descriptors;

  // Where names resolve, and the one name that stands for the input elsewhere.
  int folder = AT_FDCWD;
  std::string input_name;
  std::string input_path;
};

SystemSide& State() { return PerThread<SystemSide>::Current(); }

FailureCode LastError() { return static_cast<FailureCode>(errno); }

int Descriptor(Handle handle) { return static_cast<int>(handle); }

void Hold(Handle handle, const struct stat& status) {
  State().held_files.push_back(HeldFile{handle, status.st_dev, status.st_ino});
}

// Asked before a create, so that a name that leads to the input, to the INI
// file or to redirected standard output is refused before it is truncated.
FailureCode RefuseHeldFile(const std::string& name) {
  if (!State().input_name.empty() && name == State().input_name) return EBUSY;
  struct stat status {};
  if (fstatat(State().folder, name.c_str(), &status, 0) != 0) {
    return errno == ENOENT ? kNoFailure : LastError();
  }
  for (const HeldFile& held : State().held_files) {
    if (held.device == status.st_dev && held.inode == status.st_ino) return EBUSY;
  }
  return kNoFailure;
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

FailureCode Open(const std::string& name, int flags, Handle& handle) {
  const bool input = !State().input_name.empty() && name == State().input_name;
  const int fd = openat(input ? AT_FDCWD : State().folder,
                        input ? State().input_path.c_str() : name.c_str(), flags, 0666);
  if (fd == -1) return LastError();
  State().open_descriptors.push_back(fd);
  handle = fd;
  return kNoFailure;
}

// In a placed run `status` is then what the new file is, for the caller to
// hold it by; elsewhere it is left for the caller to ask.
FailureCode Create(const std::string& name, int flags, Handle& handle, struct stat& status) {
  const bool placed = State().folder != AT_FDCWD;
  // A placed run looks at the name once without following it: where nothing
  // is, nothing can be held either.
  struct stat existing {};
  const bool exists =
      !placed || fstatat(State().folder, name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0;
  if (placed && !exists && errno != ENOENT) return LastError();
  if (exists || name == State().input_name) {
    if (const FailureCode refused = RefuseHeldFile(name)) return refused;
  }
  if (!placed) return Open(name, flags | O_CREAT | O_TRUNC, handle);
  // A placed run writes regular files in its folder and nothing else. A FIFO
  // without a reader refuses a non-blocking open (ENXIO); truncating a device
  // or a FIFO changes nothing. A regular file is replaced by a new one, never
  // written through: another name of it (a hard link, a snapshot made with
  // cp -al, another input) keeps its bytes.
  if (exists && S_ISREG(existing.st_mode)) {
    if (unlinkat(State().folder, name.c_str(), 0) != 0) return LastError();
    flags |= O_EXCL;
  }
  if (const FailureCode failed =
          Open(name, flags | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK, handle)) {
    return failed;
  }
  if (fstat(Descriptor(handle), &status) != 0) return LastError();
  if (!S_ISREG(status.st_mode)) {
    Close(handle);
    return EPERM;
  }
  return kNoFailure;
}

// A failed run leaves its files open for the system to release; a later run in
// the same process (a test harness) must not inherit them.
void ReleaseEarlierRun() {
  for (int fd : State().open_descriptors) close(fd);
  State().open_descriptors.clear();
  State().held_files.clear();
  State().console_file.reset();
  if (State().folder != AT_FDCWD) close(State().folder);
  State().folder = AT_FDCWD;
  State().input_name.clear();
  State().input_path.clear();
}

void IgnoreFailureSignals() {
  // A reader that went away, or a file that reached the size limit, must end
  // the run by the failure rule, not by a signal.
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
}

}  // namespace

void StartSharedProcess() {
  IgnoreFailureSignals();
  for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) OccupyIfClosed(fd);
}

FailureCode StartPlacedRun(const RunPlace& place) {
  ReleaseEarlierRun();
  const int opened = open(place.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (opened == -1) return LastError();
  State().folder = opened;
  State().input_name = place.input_name;
  State().input_path = place.input_path;
  for (const std::string& path : place.guarded) {
    // Held under no descriptor of this run's, so that no close lets go of it.
    struct stat status {};
    if (stat(path.c_str(), &status) == 0) Hold(-1, status);
  }
  return kNoFailure;
}

ConsoleState StartProcess() {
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
      if (S_ISREG(status.st_mode)) {
        Hold(STDOUT_FILENO, status);
        State().console_file = State().held_files.back();
      }
    } else {
      // Without knowing what it is, it cannot be used safely; the first
      // statement reports why.
      console.unusable = LastError();
    }
  }
  OccupyIfClosed(STDERR_FILENO);
  return console;
}

FailureCode OpenForReading(const std::string& name, Handle& handle, bool& console_is_input) {
  // A placed run is one of many: a FIFO without a writer, or a terminal, must
  // not hold it up, so it opens without waiting and reads regular files only.
  const bool placed = State().folder != AT_FDCWD;
  if (const FailureCode failed = Open(name, O_RDONLY | (placed ? O_NONBLOCK : 0), handle)) {
    return failed;
  }
  struct stat status {};
  if (fstat(Descriptor(handle), &status) != 0) return LastError();
  if (placed && !S_ISREG(status.st_mode)) {
    Close(handle);
    // What tunsnip itself ends with for a pipe: it cannot seek in one.
    return S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode) ? ESPIPE : ENODEV;
  }
  console_is_input = State().console_file && State().console_file->device == status.st_dev &&
                     State().console_file->inode == status.st_ino;
  if (console_is_input) {
    Close(handle);
    return EBUSY;
  }
  Hold(handle, status);
  return kNoFailure;
}

FailureCode CreateForReadWrite(const std::string& name, Handle& handle) {
  struct stat status {};
  return Create(name, O_RDWR, handle, status);
}

FailureCode CreateForWriting(const std::string& name, Handle& handle, bool& character_device) {
  struct stat status {};
  if (const FailureCode failed = Create(name, O_WRONLY, handle, status)) return failed;
  if (State().folder == AT_FDCWD && fstat(Descriptor(handle), &status) != 0) return LastError();
  Hold(handle, status);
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
  std::erase_if(State().held_files,
                [handle](const HeldFile& held) { return held.handle == handle; });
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
