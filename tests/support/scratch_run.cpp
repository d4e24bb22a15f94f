/*
 * Runs a built program in a fresh temporary folder by forking a child that changes into the work
 * folder, rewires standard output and error as the setup asks, applies resource limits and execs
 * the program, behind a launcher or wine when either applies. RunOnce opens the console and error
 * descriptors before the fork and closes the parent's copies after it. It then drains any
 * pseudo-terminal, waits for the child, and reads back the file-backed outputs. Run wraps RunOnce
 * with the wine retries and the empty-standard-error check for tunsnip. The free functions read
 * files back and resolve program paths.
 */
#include "support/scratch_run.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <stdexcept>

namespace fixture {
namespace fs = std::filesystem;
namespace {

// Reads until read returns zero or an error. On a pseudo-terminal's parent end, read fails once
// every copy of the child end is closed, so the text gathered up to then is the result.
std::string Drain(int fd) {
  std::string text;
  char buffer[4096];
  for (;;) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got <= 0) return text;
    text.append(buffer, static_cast<std::size_t>(got));
  }
}

// Wine's console host hides the cursor around every write to a terminal;
// those switches are its own, not the program's.
std::string WithoutCursorSwitches(std::string text) {
#ifdef TUNSNIP_UNDER_WINE
  for (const std::string_view wine_switch : {"\x1b[?25l", "\x1b[?25h"}) {
    // Each search resumes where the erased switch stood, since erasing moves the following text to
    // that position.
    for (std::size_t at = text.find(wine_switch); at != std::string::npos;
         at = text.find(wine_switch, at)) {
      text.erase(at, wine_switch.size());
    }
  }
#endif
  return text;
}

// Opens the pseudo-terminal pair; the child's end is raw, so no line-end
// translation stands between the program and the test.
void OpenTerminal(int& parent_end, int& child_end) {
  // O_NOCTTY keeps the test process from taking this terminal as its controlling terminal.
  parent_end = posix_openpt(O_RDWR | O_NOCTTY);
  if (parent_end < 0 || grantpt(parent_end) != 0 || unlockpt(parent_end) != 0) {
    throw std::runtime_error("no pseudo-terminal");
  }
  child_end = open(ptsname(parent_end), O_RDWR | O_NOCTTY);
  termios mode{};
  tcgetattr(child_end, &mode);
  // Raw mode turns off output processing, so a line feed the program writes reaches the test as a
  // lone line feed.
  cfmakeraw(&mode);
  tcsetattr(child_end, TCSANOW, &mode);
}

// Runs only in the forked child and never returns: exec replaces the process, or it exits with 126
// when chdir fails and 127 when exec fails.
[[noreturn]] void StartChild(const fs::path& folder, const RunSetup& setup, int console_fd,
                             int errors_fd) {
  if (chdir(folder.c_str()) != 0) _exit(126);
  dup2(errors_fd, STDERR_FILENO);
  close(errors_fd);
  if (setup.console == Console::kClosed) {
    // The program starts with descriptor 1 closed, so the lowest-free-descriptor rule may give it
    // to the first file the program opens.
    close(STDOUT_FILENO);
  } else {
    dup2(console_fd, STDOUT_FILENO);
    close(console_fd);
  }
  if (setup.file_size_limit) {
#ifdef TUNSNIP_UNDER_WINE
    // A Windows program has no such signal to ignore; here the limit only
    // stands in for a disk that is full.
    signal(SIGXFSZ, SIG_IGN);
#else
    // A disposition set before exec carries into the program, so exceeding the limit ends it
    // unless the program changes the disposition itself.
    signal(SIGXFSZ, SIG_DFL);
#endif
    // Soft and hard limits are equal, so the program cannot raise the soft one.
    const rlimit limit{*setup.file_size_limit, *setup.file_size_limit};
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  if (setup.open_files_limit) {
    const rlimit limit{*setup.open_files_limit, *setup.open_files_limit};
    setrlimit(RLIMIT_NOFILE, &limit);
  }
  std::vector<char*> argv;
  // Launcher words come first: argv[0] is then the launcher, which execvp looks up on PATH, and
  // the program becomes one of its arguments.
  for (const std::string& word : setup.launcher) argv.push_back(const_cast<char*>(word.c_str()));
  // A sanitized build's leak check cannot work under a tracer.
  if (!setup.launcher.empty()) setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
#ifdef TUNSNIP_UNDER_WINE
  if (!setup.posix_program) {
    setenv("WINEPREFIX", TUNSNIP_WINEPREFIX, 1);
    setenv("WINEDEBUG", "-all", 1);
    argv.push_back(const_cast<char*>(TUNSNIP_WINE));
  }
#endif
  // posix_program bypasses both ProgramPath and the wine prefix above.
  const std::string program = setup.posix_program.value_or(ProgramPath(setup.program));
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& argument : setup.arguments) {
    argv.push_back(const_cast<char*>(argument.c_str()));
  }
  argv.push_back(nullptr);
  execvp(argv[0], argv.data());
  _exit(127);
}

}  // namespace

// mkdtemp replaces the Xs in place and creates the folder. The files the test keeps for itself
// (console, errors, peak_rss) stay in root_, outside work_, so Files() sees only what the program
// left.
ScratchFolder::ScratchFolder() {
  std::string pattern = (fs::temp_directory_path() / "tunsnip-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  root_ = pattern;
  work_ = root_ / "work";
  fs::create_directory(work_);
}

// The error_code overload keeps a failed removal from throwing out of the destructor.
ScratchFolder::~ScratchFolder() {
  std::error_code ignored;
  fs::remove_all(root_, ignored);
}

void ScratchFolder::Write(const fs::path& name, const Bytes& bytes) const {
  Write(name, std::string(bytes.begin(), bytes.end()));
}

void ScratchFolder::Write(const fs::path& name, const std::string& text) const {
  const fs::path path = work_ / name;
  fs::create_directories(path.parent_path());
  // The temporary stream is flushed and closed at the end of this statement, before any run reads
  // the file.
  std::ofstream(path, std::ios::binary) << text;
}

RunResult ScratchFolder::Run(const std::string& argument) const {
  return Run(RunSetup{{argument}});
}

RunResult ScratchFolder::Run(const RunSetup& setup) const {
  RunResult result = RunOnce(setup);
#ifdef TUNSNIP_UNDER_WINE
  // Under load wine now and then ends with 1 before the program has run: no
  // output at all, where every run of tunsnip prints or ends otherwise.
  for (int retry = 0;
       retry < 2 && result.status == 1 && result.console.empty() && result.errors.empty();
       ++retry) {
    std::cout << "[ retry    ] wine ended with 1 and no output before tunsnip.exe ran; running"
              << " it again\n";
    result = RunOnce(setup);
  }
#endif
  // Checked after the retries, so only the run that is returned counts.
  if (setup.program == Program::kTunsnip) {
    EXPECT_EQ(result.errors, "") << "tunsnip wrote to standard error";
  }
  return result;
}

RunResult ScratchFolder::RunOnce(const RunSetup& setup) const {
  const fs::path console_file = setup.console_path.value_or(root_ / "console");
  int console_fd = -1;
  int reading_end = -1;
  switch (setup.console) {
    case Console::kFile: {
      // For `1<>` the file is neither truncated nor appended to: writing "ab" over "xyz" leaves
      // "abz".
      const int how = setup.redirect == RunSetup::Redirect::kTruncate ? O_WRONLY | O_TRUNC
                      : setup.redirect == RunSetup::Redirect::kAppend ? O_WRONLY | O_APPEND
                                                                      : O_RDWR;
      console_fd = open(console_file.c_str(), how | O_CREAT, 0666);
      break;
    }
    case Console::kDevNull:
      console_fd = open("/dev/null", O_WRONLY);
      break;
    case Console::kDevFull:
      console_fd = open("/dev/full", O_WRONLY);
      break;
    case Console::kClosed:
      break;
    case Console::kBrokenPipe: {
      int ends[2];
      if (pipe(ends) != 0) throw std::runtime_error("pipe failed");
      // The reading end is closed before the fork, so the child's first write meets a pipe with no
      // reader.
      close(ends[0]);
      console_fd = ends[1];
      break;
    }
    case Console::kTerminal:
      // Both on a terminal: one terminal, as in a person's window.
      if (!setup.errors_on_terminal) OpenTerminal(reading_end, console_fd);
      break;
  }
  const fs::path errors_file = root_ / "errors";
  int errors_fd = -1;
  if (setup.errors_on_terminal) {
    OpenTerminal(reading_end, errors_fd);
    if (setup.console == Console::kTerminal) console_fd = dup(errors_fd);
  } else {
    errors_fd = open(errors_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
  }
  const pid_t child = fork();
  if (child == 0) StartChild(work_ / setup.in, setup, console_fd, errors_fd);
  // The parent must drop its copies of the child ends first; otherwise the terminal's child end
  // would stay open and Drain would never return.
  if (console_fd >= 0) close(console_fd);
  close(errors_fd);

  RunResult result;
  if (reading_end >= 0) {
    std::string& drained = setup.errors_on_terminal ? result.errors : result.console;
    // Draining before waitpid keeps a child that has filled the terminal's buffer from blocking
    // while the parent waits for it.
    drained = WithoutCursorSwitches(Drain(reading_end));
    close(reading_end);
  }
  int status = 0;
  waitpid(child, &status, 0);
  // A run ended by a signal keeps status -1.
  if (WIFEXITED(status)) {
    result.status = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result.signal = WTERMSIG(status);
  }
  // The files are read only after the child has exited, so all of its writes are in them.
  if (setup.console == Console::kFile) result.console = ReadFile(console_file);
  if (!setup.errors_on_terminal) result.errors = ReadFile(errors_file);
  return result;
}

std::map<std::string, std::string> ScratchFolder::Files() const { return FilesBelow(work_); }

std::set<std::string> ScratchFolder::FileNames() const { return FileNamesBelow(work_); }

std::set<std::string> FileNamesBelow(const fs::path& folder) {
  std::set<std::string> names;
  if (!fs::is_directory(folder)) return names;
  // is_regular_file follows links, so links are left out by the second test; names use forward
  // slashes, such as "music/tune.INI".
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file() && !entry.is_symlink()) {
      names.insert(fs::relative(entry.path(), folder).generic_string());
    }
  }
  return names;
}

std::map<std::string, std::string> FilesBelow(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const std::string& name : FileNamesBelow(folder)) files[name] = ReadFile(folder / name);
  return files;
}

// std::system returns the shell's wait status, which is zero only when strace -V ran and exited
// with 0.
bool HaveStrace() { return std::system("strace -V >/dev/null 2>&1") == 0; }

std::string ReadTail(const fs::path& path, std::size_t count) {
  // Opening at the end makes tellg the size. With a 10-byte file and count 4, the read seeks to 6
  // and takes 4 bytes; with count 20, it seeks to 0 and takes all 10.
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  const auto size = static_cast<std::size_t>(in.tellg());
  const std::size_t kept = std::min(count, size);
  in.seekg(static_cast<std::streamoff>(size - kept));
  std::string tail(kept, '\0');
  in.read(tail.data(), static_cast<std::streamsize>(kept));
  return tail;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The setup is taken by value, so replacing its launcher leaves the caller's untouched. The probe
// writes the peak to the report file, and stol throws when that file holds no number.
long PeakRssKib(const ScratchFolder& folder, RunSetup setup, RunResult& run) {
  const fs::path report = folder.root() / "peak_rss";
  setup.launcher = {PEAK_RSS_PROBE_PATH, report.string()};
  run = folder.Run(setup);
  return std::stol(ReadFile(report));
}

std::string ProgramPath(Program program) {
  switch (program) {
    case Program::kTunsnip:
      return TUNSNIP_PROGRAM_PATH;
    case Program::kTunstitch:
      return TUNSTITCH_PROGRAM_PATH;
    case Program::kTunplay:
      return TUNPLAY_PROGRAM_PATH;
    case Program::kBatch:
      // kBatch, and any value outside the four names, reaches the final return.
      break;
  }
  return TUNSNIP_BATCH_PROGRAM_PATH;
}

std::string TunsnipPath() { return ProgramPath(Program::kTunsnip); }

}  // namespace fixture
