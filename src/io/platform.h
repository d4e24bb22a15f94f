// What the file access needs from the operating system. One implementation
// per platform is compiled in; nothing outside src/io calls these. All state
// is the calling thread's own, so that runs in different threads keep apart.
// Every function that returns a FailureCode returns 0 or the system's error number.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "io/failure_codes.h"
#include "io/file_access.h"
#include "io/per_thread.h"

namespace io::platform {

struct ConsoleState {
  Handle handle = 0;
  // Why standard output cannot be opened: kNoFailure when it can, kNotOpen
  // when the process has none, or the error number of a refused question about it.
  FailureCode unusable = kNotOpen;
  bool character_device = false;
  bool terminal = false;
};

// Sets up the process for a run and reports what standard output is.
// Standard output that is closed at start-up is reported unusable, and its
// slot is filled so that no file opened later can take it. Files an earlier
// run in this process left open are released.
ConsoleState StartProcess();

// For a process whose runs each start with StartPlacedRun: the standard slots
// and signals as StartProcess sets them, once.
void StartSharedProcess();

// Starts this thread's run at `place` (see io::RunPlace), releasing what this
// thread's earlier run left open. Its console is not standard output.
// Returns why the folder cannot be opened, if it cannot.
FailureCode StartPlacedRun(const RunPlace& place);

// Refuses, with the error of a held file, the file that standard output
// writes to: the run would write its console lines into its own input.
// `console_is_input` then tells the caller that the console must stay silent.
FailureCode OpenForReading(const std::string& name, Handle& handle, bool& console_is_input);

// Both creates refuse, before touching anything, a name that leads to a file
// opened by OpenForReading or CreateForWriting and not yet closed, or to the
// regular file that standard output writes to.
FailureCode CreateForReadWrite(const std::string& name, Handle& handle);
FailureCode CreateForWriting(const std::string& name, Handle& handle, bool& character_device);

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
