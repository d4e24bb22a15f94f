// What the file access needs from the operating system: opening a name
// relative to a folder, a file's identity, and one request per operation.
// One implementation per platform is compiled in; nothing outside src/io
// calls these. Where a run works and which files it must not touch is decided
// above them, once (run_place.cpp). All state is the calling thread's own, so
// that runs in different threads keep apart. Every function that returns a
// FailureCode returns 0 or the system's error number.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "io/failure_codes.h"
#include "io/file_access.h"

namespace io::platform {

struct ConsoleState {
  Handle handle = 0;
  // Why standard output cannot be opened: kNoFailure when it can, kNotOpen
  // when the process has none, or the error number of a refused question about it.
  FailureCode unusable = kNotOpen;
  bool character_device = false;
  bool terminal = false;
};

// A file's identity, the same whatever name leads to it. Only SameFile
// compares two.
struct FileId {
  bool known = false;  // some files (devices, pipes) have none worth guarding
  bool long_id = false;
  std::uint64_t volume = 0;
  std::array<std::uint8_t, 16> file{};
};

// True when `held` and `other` are one file.
bool SameFile(const FileId& held, const FileId& other);

// True when two names of one folder lead to the same entry, as the system
// compares names.
bool SameName(const std::string& one, const std::string& other);

// The error a create gets for a name that leads to a file the run holds.
FailureCode HeldFileError();

// A name, and the folder it is looked up in: the run's own (the current
// folder when the run has none of its own), or the current folder.
struct Target {
  const std::string& name;
  bool in_run_folder = true;
};

// Sets up the process for a run and reports what standard output is, with
// its identity in `console` when it is a file a run could read or replace.
// Standard output that is closed at start-up is reported unusable, and its
// slot is filled so that no file opened later can take it. Files an earlier
// run in this process left open are released.
ConsoleState StartProcess(FileId& console);

// For a process whose runs each start with StartPlacedRun: the standard slots
// and signals as StartProcess sets them, once.
void StartSharedProcess();

// Releases what this thread's earlier run left open, and makes `folder` the
// run's own. Returns why the folder cannot be opened, if it cannot.
FailureCode StartPlacedRun(const std::string& folder);

// What lies at `target`, links not followed: nothing (false in `exists`), and
// whether it is a regular file.
FailureCode LookAt(const Target& target, bool& exists, bool& regular);

// The identity of what `target` leads to, links followed; unknown when
// nothing is there.
FailureCode IdentityAt(const Target& target, FileId& id);

FailureCode Remove(const Target& target);

// Opens `target` for reading, with its identity. `placed`: the run is one of
// many, and what could hold it up (a FIFO, a device) is refused without waiting.
FailureCode OpenForReading(const Target& target, bool placed, Handle& handle, FileId& id);

// Creates `target` empty, for writing, and for reading too with `read_write`;
// with `must_be_new`, only where nothing is. `placed`: only a regular file
// is written, never a link, a device or a FIFO. Gives whether it is a
// character device, and its identity when `id` asks for it.
FailureCode Create(const Target& target, bool read_write, bool placed, bool must_be_new,
                   Handle& handle, FileId* id, bool& character_device);

FailureCode Read(Handle handle, void* into, std::size_t count, std::size_t& got);
FailureCode Write(Handle handle, const void* from, std::size_t count, std::size_t& stored);
FailureCode Seek(Handle handle, std::int32_t position);
FailureCode Position(Handle handle, std::int32_t& position);
FailureCode Size(Handle handle, std::int32_t& size);
FailureCode Close(Handle handle);

// A stable number for a code address: its distance from the program's load address.
std::uint32_t PlaceOf(const void* code_address);

// Ends the run with `status`.
[[noreturn]] void EndProcess(FailureCode status);

}  // namespace io::platform
