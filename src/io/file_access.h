// File and console access for the whole program. Every operation either does
// all of its work or ends the run at once through RunFailure: one line on
// standard output and the failure code as exit status. No operation returns a
// failure, so callers hold no error handling of their own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "io/failure_codes.h"
#include "io/per_thread.h"
#include "io/text_buffer.h"

namespace io {

// The platform's file handle, whatever its native type.
using Handle = std::intptr_t;

// Read and written in exact byte counts, one system request per operation.
struct ByteFile {
  Handle handle = 0;
  bool open = false;
  bool writable = false;
};

// Written only, through a 128-byte buffer. With `flush_each_statement` (an
// interactive or other character device) every statement is written out at once.
struct TextFile {
  Handle handle = 0;
  bool open = false;
  bool flush_each_statement = false;
  TextBuffer buffer;
};

// Prepares a run: standard output is checked and kept occupied, and a closed
// pipe becomes a write failure instead of a signal. Call first.
void StartRun();

// Where one run of many in a process works, as though it had been started in
// `folder` with a file `input_name` there: that name opens `input_path`
// instead, and every create refuses it as the held input it stands for. Its
// creates also refuse what is no regular file: a link (ELOOP), so that no
// write leaves the folder, and a device or FIFO (ENXIO or EPERM), which are
// never waited for; an existing regular file is replaced by a new one, never
// written through. Its input is read only when it is a regular file: a FIFO
// is refused as a pipe is (ESPIPE), a device with ENODEV, without waiting.
struct RunPlace {
  std::string folder;
  std::string input_name;
  std::string input_path;
  // Files no create may lead to, as though held open: other inputs that lie
  // where the run writes.
  std::vector<std::string> guarded;
  // The input is read whole as it is opened, and its reads, seeks and sizes
  // are answered from memory: one system request where a run makes thousands.
  // It stays open, held, until closed. A file too large to be worth it is
  // read as any other; a failing read fails the run at the open.
  bool input_in_memory = false;
};

// What the failure rule throws, in place of ending the process, in a run
// started by StartRunAt. `status` is the exit status the run would have had.
struct RunEnded {
  FailureCode status;
};

// The process-wide part of StartRun, once, for a process that starts its
// runs with StartRunAt (from any number of threads, one run per thread at a
// time).
void StartRunsInProcess();

// Starts a run of this thread at `place`. Its console lines, as they would
// reach a redirected standard output, are gathered into `console`, which
// must outlive the run. A failure throws RunEnded; whatever that run left
// open is released here by the next start on this thread. Returns the error
// number when the folder cannot be opened: then there is no run.
FailureCode StartRunAt(const RunPlace& place, std::string& console);

// What a run started by StartRunAt has stored in its files so far; its console
// is memory and not counted.
struct RunTally {
  int byte_files_created = 0;
  std::uint64_t bytes_written = 0;
  // The name a create was refused for, when that ended the run.
  std::string failed_create;
};
const RunTally& Tally();

// Flushes and releases standard output after a complete run. Returns the exit
// status: 0, or the error number when the console text could not be delivered.
int FinishRun();

// The process's standard output, opened by its first statement.
TextFile& StandardOutput();

// True when standard output is a terminal, where control bytes would act.
bool StandardOutputIsTerminal();

// Opens an existing file for reading only, at position 0.
void OpenInput(ByteFile& file, std::string_view name);

// Creates the file, or cuts an existing one to length 0, for reading and writing.
// Refuses a name that designates a file this run holds open.
void CreateOutput(ByteFile& file, std::string_view name);

// Creates the file, or cuts an existing one to length 0, for text writing.
// Refuses a name that designates a file this run holds open.
void CreateText(TextFile& file, std::string_view name);

// Reads exactly `count` bytes into the start of `destination`. Fewer bytes in
// the file, or fewer than `count` bytes of room, is the short-read failure; in
// the latter case nothing is read.
void ReadExact(ByteFile& file, std::span<std::uint8_t> destination, std::size_t count);

// Writes all of `source` in one request at the current position.
void WriteExact(ByteFile& file, std::span<const std::uint8_t> source);

// Sets the current position; a position past the end is accepted.
void SeekTo(ByteFile& file, std::int32_t position);

std::int32_t FilePosition(ByteFile& file);

std::int32_t FileLength(ByteFile& file);

// Releases the file; a text file first writes out what it buffered.
void CloseFile(ByteFile& file);
void CloseFile(TextFile& file);

// One statement: appends the text, then writes out the buffer on a
// statement-flushed file. WriteLine also appends carriage return and line feed.
void WriteText(TextFile& file, std::string_view text);
void WriteLine(TextFile& file, std::string_view text);

}  // namespace io
