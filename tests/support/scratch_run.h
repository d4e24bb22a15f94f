// Runs a built program (tunsnip, unless the setup names another) in a scratch
// folder of its own and reports what it did: exit status, the bytes it wrote
// to standard output and standard error, the files it left.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "support/byte_layout.h"

namespace fixture {

// Where the program's standard output goes.
enum class Console {
  kFile,        // a regular file outside the work folder
  kDevNull,     // a character device that takes everything
  kDevFull,     // a character device whose every write fails with ENOSPC
  kClosed,      // no standard output at all
  kBrokenPipe,  // a pipe whose reading end is already closed
  kTerminal,    // a pseudo-terminal in raw mode
};

// The programs under test.
enum class Program { kTunsnip, kTunstitch, kBatch, kTunplay };

struct RunSetup {
  std::vector<std::string> arguments;
  Console console = Console::kFile;
  // RLIMIT_FSIZE for the run. SIGXFSZ keeps its default disposition, which
  // ends the process unless the program itself turns it into a failed write.
  std::optional<unsigned long> file_size_limit;
  // A file the console is redirected to instead (Console::kFile only), and
  // how the shell would open it: `>` truncates, `>>` appends, `1<>` neither.
  std::optional<std::filesystem::path> console_path;
  enum class Redirect { kTruncate, kAppend, kReadWrite } redirect = Redirect::kTruncate;
  // The folder to run in, relative to the work folder.
  std::filesystem::path in = ".";
  // A program that starts tunsnip for the test (strace, say), with its arguments.
  std::vector<std::string> launcher;
  // A POSIX build of tunsnip to run instead of the program under test, as it
  // is, with no wine before it: the wine scenes compare the two builds.
  std::optional<std::string> posix_program;
  Program program = Program::kTunsnip;
  // Standard error goes to a pseudo-terminal in raw mode instead of a file;
  // with Console::kTerminal standard output shares it, and `errors` holds both.
  bool errors_on_terminal = false;
  // RLIMIT_NOFILE for the run: how many files it may hold open at once.
  std::optional<unsigned long> open_files_limit;
};

struct RunResult {
  // The exit status, or -1 when a signal ended the process.
  int status = -1;
  int signal = 0;
  std::string console;
  // Standard error. tunsnip never writes there, so a run of it that did (a
  // sanitizer's report, say) also counts as a test failure.
  std::string errors;
};

// A fresh folder under the system's temporary folder, removed with everything
// in it when the object goes. The program runs in work().
class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::filesystem::path& work() const { return work_; }
  const std::filesystem::path& root() const { return root_; }

  // Writes a file relative to work(), creating folders on the way.
  void Write(const std::filesystem::path& name, const Bytes& bytes) const;
  void Write(const std::filesystem::path& name, const std::string& text) const;

  RunResult Run(const RunSetup& setup) const;
  RunResult Run(const std::string& argument) const;

  // Every regular file below work(), by relative path, with its content.
  std::map<std::string, std::string> Files() const;
  // The same paths without reading a byte, for outputs too large to hold.
  std::set<std::string> FileNames() const;

 private:
  RunResult RunOnce(const RunSetup& setup) const;

  std::filesystem::path root_;
  std::filesystem::path work_;
};

// Every regular file below `folder` (links aside), by path relative to it,
// with or without its content; none when there is no such folder.
std::set<std::string> FileNamesBelow(const std::filesystem::path& folder);
std::map<std::string, std::string> FilesBelow(const std::filesystem::path& folder);

// True where strace can be run, for the tests that make requests fail with it.
bool HaveStrace();

std::string ReadFile(const std::filesystem::path& path);
// The last `count` bytes of the file (all of it when shorter).
std::string ReadTail(const std::filesystem::path& path, std::size_t count);

// Runs `setup` in `folder` and returns the program's peak resident set in KiB.
long PeakRssKib(const ScratchFolder& folder, RunSetup setup, RunResult& run);

// The path of a program under test.
std::string ProgramPath(Program program);
std::string TunsnipPath();

}  // namespace fixture
