// The checking rule shared by every platform: a failing request records its
// code, and the check right after the operation (for text, after the whole
// statement) ends the run through RunFailure.
#include "io/file_access.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "io/failure_line.h"
#include "io/per_thread.h"
#include "io/platform.h"
#include "io/run_place.h"

// Each operation names its caller's address as the place of its check, so the
// operations must stay real calls.
#define TUNSNIP_OPERATION [[gnu::noinline]]
#ifdef __EMSCRIPTEN__
// WebAssembly's code has no address to tell: every place is 0.
#define TUNSNIP_CALLER nullptr
#else
#define TUNSNIP_CALLER __builtin_return_address(0)
#endif

namespace io {
namespace {

constexpr std::size_t kNameLimit = 259;

// AY files are kilobytes; a larger input is read piece by piece as the run asks.
constexpr std::int32_t kMostInputBytesInMemory = std::int32_t{64} << 20;

// The input, read whole at its open, with the position the run's requests move.
struct InputInMemory {
  Handle handle = 0;
  // Not filled before the read fills it.
  std::unique_ptr<char[]> bytes;
  std::size_t size = 0;
  std::int32_t position = 0;
};

// Every run keeps to its own thread, so that a process may hold several at once.
struct Run {
  // Written by every failing request; examined after each operation.
  FailureCode recorded = kNoFailure;
  // Filled by StartRun; standard output itself opens on its first statement.
  platform::ConsoleState console_state;
  TextFile console;
  bool console_tried = false;
  // Set by StartRunAt: the console lines go here, and a failure throws.
  std::string* console_capture = nullptr;
  RunTally tally;
  bool input_in_memory = false;
  std::optional<InputInMemory> input;
};

Run& State() { return PerThread<Run>::Current(); }

// A handle no opened file can have, for a console that is only memory.
constexpr Handle kCapturedConsole = -1;

std::string UsableName(std::string_view name) { return std::string(name.substr(0, kNameLimit)); }

void Record(FailureCode code) {
  if (code != kNoFailure) State().recorded = code;
}

// Prints the failure line for `code` and the failed check at `place`, flushes
// standard output and ends the run with `code` as exit status.
[[noreturn]] void RunFailure(FailureCode code, const void* place);

void Examine(const void* place) {
  if (State().recorded != kNoFailure) RunFailure(State().recorded, place);
}

FailureCode WriteAll(Handle handle, std::span<const char> bytes) {
  if (State().console_capture != nullptr && handle == kCapturedConsole) {
    State().console_capture->append(bytes.data(), bytes.size());
    return kNoFailure;
  }
  std::size_t stored = 0;
  const FailureCode code = platform::Write(handle, bytes.data(), bytes.size(), stored);
  State().tally.bytes_written += stored;
  if (code != kNoFailure) return code;
  return stored == bytes.size() ? kNoFailure : kShortWrite;
}

FailureCode ReleaseConsole() {
  if (State().console_capture != nullptr) return kNoFailure;
  return place::Close(State().console.handle);
}

FailureCode AppendToBuffer(TextFile& file, std::string_view text) {
  return file.buffer.Append(
      text, [&file](std::span<const char> piece) { return WriteAll(file.handle, piece); });
}

// Writes out what the buffer holds in one request; the bytes are gone either way.
FailureCode FlushBuffer(TextFile& file) {
  const std::span<const char> pending = file.buffer.Pending();
  if (pending.empty()) return kNoFailure;
  const FailureCode code = WriteAll(file.handle, pending);
  file.buffer.Clear();
  return code;
}

// Standard output opens on its first statement; when it cannot, it stays
// closed and every statement to it fails.
void OpenConsoleOnFirstUse(TextFile& file) {
  if (&file != &State().console || State().console_tried) return;
  State().console_tried = true;
  if (State().console_state.unusable != kNoFailure) return;
  State().console.handle = State().console_state.handle;
  State().console.flush_each_statement = State().console_state.character_device;
  State().console.open = true;
}

// Every part of a statement is attempted even after an earlier one failed; the
// last failure is the one that counts.
void WriteStatement(TextFile& file, std::string_view text, bool line_end, const void* place) {
  OpenConsoleOnFirstUse(file);
  if (!file.open) {
    const bool unusable_console =
        &file == &State().console && State().console_state.unusable != kNoFailure;
    Record(unusable_console ? State().console_state.unusable : kNotOpen);
  } else {
    Record(AppendToBuffer(file, text));
    if (line_end) Record(AppendToBuffer(file, "\r\n"));
    if (file.flush_each_statement) Record(FlushBuffer(file));
  }
  Examine(place);
}

void RunFailure(FailureCode code, const void* place) {
  // Nothing here is examined: there is no one left to report a failure to.
  OpenConsoleOnFirstUse(State().console);
  if (State().console.open) {
    const std::string line = FormatFailureLine(code, platform::PlaceOf(place)) + "\r\n";
    AppendToBuffer(State().console, line);
    FlushBuffer(State().console);
    ReleaseConsole();
  }
  if (State().console_capture != nullptr) throw RunEnded{code};
  platform::EndProcess(code);
}

void SilenceConsole() {
  State().console_tried = true;
  State().console.open = false;
  State().console.buffer.Clear();
}

// Reads the whole of the input just opened as `handle` into `input`. One the
// system cannot size, or too large to be worth it, stays unread and the
// system answers for it. A read that fails fails the run, as the run's own
// first read would; a file that ends early is as long as what was there.
FailureCode ReadWhole(Handle handle, std::optional<InputInMemory>& input) {
  std::int32_t size = 0;
  if (platform::Size(handle, size) != kNoFailure || size > kMostInputBytesInMemory) {
    return kNoFailure;
  }
  InputInMemory& read = input.emplace();
  read.handle = handle;
  read.bytes.reset(new char[static_cast<std::size_t>(size)]);
  for (std::size_t piece = 1; piece > 0 && read.size < static_cast<std::size_t>(size);) {
    if (const FailureCode failed =
            platform::Read(handle, read.bytes.get() + read.size,
                           static_cast<std::size_t>(size) - read.size, piece)) {
      input.reset();
      return failed;
    }
    read.size += piece;
  }
  return kNoFailure;
}

InputInMemory* InMemory(Handle handle) {
  std::optional<InputInMemory>& input = State().input;
  return input && input->handle == handle ? &*input : nullptr;
}

// The system's answers for the input, from memory where it is there.
FailureCode Read(Handle handle, void* into, std::size_t count, std::size_t& got) {
  InputInMemory* input = InMemory(handle);
  if (input == nullptr) return platform::Read(handle, into, count, got);
  const auto position = static_cast<std::size_t>(input->position);
  got = position < input->size ? std::min(count, input->size - position) : 0;
  std::memcpy(into, input->bytes.get() + std::min(position, input->size), got);
  input->position += static_cast<std::int32_t>(got);
  return kNoFailure;
}

FailureCode Seek(Handle handle, std::int32_t position) {
  InputInMemory* input = InMemory(handle);
  // Before the start, the system says what it says of it.
  if (input == nullptr || position < 0) return platform::Seek(handle, position);
  input->position = position;
  return kNoFailure;
}

FailureCode Position(Handle handle, std::int32_t& position) {
  const InputInMemory* input = InMemory(handle);
  if (input == nullptr) return platform::Position(handle, position);
  position = input->position;
  return kNoFailure;
}

FailureCode Size(Handle handle, std::int32_t& size) {
  const InputInMemory* input = InMemory(handle);
  if (input == nullptr) return platform::Size(handle, size);
  size = static_cast<std::int32_t>(input->size);
  return kNoFailure;
}

FailureCode Close(Handle handle) {
  if (InMemory(handle) != nullptr) State().input.reset();
  return place::Close(handle);
}

bool RequireOpen(const ByteFile& file) {
  if (file.open) return true;
  Record(kNotOpen);
  return false;
}

void ResetRun() {
  State().recorded = kNoFailure;
  State().console = TextFile{};
  State().console_tried = false;
  State().console_capture = nullptr;
  State().tally = RunTally{};
  State().input_in_memory = false;
  State().input.reset();
}

}  // namespace

void StartRun() {
  ResetRun();
  State().console_state = place::StartProcess();
}

void StartRunsInProcess() { platform::StartSharedProcess(); }

FailureCode StartRunAt(const RunPlace& place, std::string& captured) {
  ResetRun();
  if (const FailureCode failed = place::StartPlacedRun(place)) return failed;
  // A redirected standard output: a file, neither terminal nor device.
  State().console_state = platform::ConsoleState{kCapturedConsole, kNoFailure, false, false};
  State().console_capture = &captured;
  State().input_in_memory = place.input_in_memory;
  return kNoFailure;
}

const RunTally& Tally() { return State().tally; }

int FinishRun() {
  if (!State().console.open) return 0;
  State().console.open = false;
  FailureCode code = FlushBuffer(State().console);
  const FailureCode released = ReleaseConsole();
  if (released != kNoFailure) code = released;
  return static_cast<int>(code);
}

TextFile& StandardOutput() { return State().console; }

bool StandardOutputIsTerminal() {
  return State().console_state.unusable == kNoFailure && State().console_state.terminal;
}

TUNSNIP_OPERATION void OpenInput(ByteFile& file, std::string_view name) {
  Handle handle = 0;
  bool console_is_input = false;
  const FailureCode code = place::OpenForReading(UsableName(name), handle, console_is_input);
  Record(code);
  if (code == kNoFailure) {
    file = ByteFile{handle, true, false};
    if (State().input_in_memory && !State().input) Record(ReadWhole(handle, State().input));
  }
  // Not even the failure line may reach a console that writes into the input.
  if (console_is_input) SilenceConsole();
  Examine(TUNSNIP_CALLER);
}

TUNSNIP_OPERATION void CreateOutput(ByteFile& file, std::string_view name) {
  Handle handle = 0;
  const FailureCode code = place::CreateForReadWrite(UsableName(name), handle);
  Record(code);
  if (code == kNoFailure) {
    file = ByteFile{handle, true, true};
    ++State().tally.byte_files_created;
  } else {
    State().tally.failed_create = name;
  }
  Examine(TUNSNIP_CALLER);
}

TUNSNIP_OPERATION void CreateText(TextFile& file, std::string_view name) {
  Handle handle = 0;
  bool character_device = false;
  const FailureCode code = place::CreateForWriting(UsableName(name), handle, character_device);
  Record(code);
  if (code == kNoFailure) {
    file.handle = handle;
    file.open = true;
    file.flush_each_statement = character_device;
    file.buffer.Clear();
  } else {
    State().tally.failed_create = name;
  }
  Examine(TUNSNIP_CALLER);
}

TUNSNIP_OPERATION void ReadExact(ByteFile& file, std::span<std::uint8_t> destination,
                                 std::size_t count) {
  if (RequireOpen(file) && count > 0) {
    if (count > destination.size()) {
      Record(kShortRead);
    } else {
      std::size_t got = 0;
      const FailureCode code = Read(file.handle, destination.data(), count, got);
      Record(code);
      if (code == kNoFailure && got < count) Record(kShortRead);
    }
  }
  Examine(TUNSNIP_CALLER);
}

TUNSNIP_OPERATION void WriteExact(ByteFile& file, std::span<const std::uint8_t> source) {
  if (RequireOpen(file)) {
    if (!file.writable) {
      Record(kNotOpen);
    } else if (!source.empty()) {
      Record(WriteAll(
          file.handle,
          std::span<const char>(reinterpret_cast<const char*>(source.data()), source.size())));
    }
  }
  Examine(TUNSNIP_CALLER);
}

TUNSNIP_OPERATION void SeekTo(ByteFile& file, std::int32_t position) {
  if (RequireOpen(file)) Record(Seek(file.handle, position));
  Examine(TUNSNIP_CALLER);
}

TUNSNIP_OPERATION std::int32_t FilePosition(ByteFile& file) {
  std::int32_t position = 0;
  if (RequireOpen(file)) Record(Position(file.handle, position));
  Examine(TUNSNIP_CALLER);
  return position;
}

TUNSNIP_OPERATION std::int32_t FileLength(ByteFile& file) {
  std::int32_t size = 0;
  if (RequireOpen(file)) Record(Size(file.handle, size));
  Examine(TUNSNIP_CALLER);
  return size;
}

TUNSNIP_OPERATION void CloseFile(ByteFile& file) {
  if (RequireOpen(file)) {
    file.open = false;
    Record(Close(file.handle));
  }
  Examine(TUNSNIP_CALLER);
}

TUNSNIP_OPERATION void CloseFile(TextFile& file) {
  if (!file.open) {
    Record(kNotOpen);
  } else {
    file.open = false;
    Record(FlushBuffer(file));
    Record(place::Close(file.handle));
  }
  Examine(TUNSNIP_CALLER);
}

TUNSNIP_OPERATION void WriteText(TextFile& file, std::string_view text) {
  WriteStatement(file, text, false, TUNSNIP_CALLER);
}

TUNSNIP_OPERATION void WriteLine(TextFile& file, std::string_view text) {
  WriteStatement(file, text, true, TUNSNIP_CALLER);
}

}  // namespace io
