// What only the Windows build has: backslash paths and drive letters, the
// program's own split of the command line, and the sharing rules of its opens.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "support/error_numbers.h"
#include "support/scenes.h"

namespace fixture {
namespace {

namespace fs = std::filesystem;

const std::string kSampleConsole = CrLf(
    {"Author: Demo Group", "Misc: Test tune", "Song #0 Title: Intro", "Song #1 Title: Main theme"});

// The Windows name of a path of this machine: wine shows the root as drive Z.
std::string WindowsPath(const fs::path& path) {
  std::string name = "Z:" + path.string();
  for (char& c : name) {
    if (c == '/') c = '\\';
  }
  return name;
}

// Starts a Windows helper under wine with pipes on its standard input and output.
class WineHelper {
 public:
  WineHelper(const fs::path& folder, const std::vector<std::string>& command) {
    int input[2];
    int output[2];
    if (pipe(input) != 0 || pipe(output) != 0) throw std::runtime_error("pipe failed");
    child_ = fork();
    if (child_ == 0) {
      if (chdir(folder.c_str()) != 0) _exit(126);
      dup2(input[0], STDIN_FILENO);
      dup2(output[1], STDOUT_FILENO);
      for (int fd : {input[0], input[1], output[0], output[1]}) close(fd);
      setenv("WINEPREFIX", TUNSNIP_WINEPREFIX, 1);
      setenv("WINEDEBUG", "-all", 1);
      std::vector<char*> argv{const_cast<char*>(TUNSNIP_WINE)};
      for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    close(input[0]);
    close(output[1]);
    to_child_ = input[1];
    from_child_ = output[0];
  }
  ~WineHelper() {
    Finish();
    close(from_child_);
  }
  WineHelper(const WineHelper&) = delete;
  WineHelper& operator=(const WineHelper&) = delete;

  void Send(const std::string& text) const {
    if (write(to_child_, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
      throw std::runtime_error("write to helper failed");
    }
  }

  // Everything up to the next line feed of the helper's output.
  std::string ReadLine() const {
    std::string line;
    char c = 0;
    while (read(from_child_, &c, 1) == 1 && c != '\n') line += c;
    return line;
  }

  std::string ReadAll() const {
    std::string text;
    char c = 0;
    while (read(from_child_, &c, 1) == 1) text += c;
    return text;
  }

  // Ends the helper's input and waits for it; returns its exit status.
  int Finish() {
    if (child_ <= 0) return status_;
    close(to_child_);
    int status = 0;
    waitpid(child_, &status, 0);
    child_ = 0;
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return status_;
  }

 private:
  pid_t child_ = 0;
  int to_child_ = -1;
  int from_child_ = -1;
  int status_ = -1;
};

TEST(Windows, BackslashPathsLikeAnyOther) {
  ScratchFolder folder;
  folder.Write("music/tune.ay", LayOutAy(SampleTune()).Build());
  const RunResult run = folder.Run("music\\tune.ay");
  EXPECT_EQ(run.status, 0) << run.console;
  const auto files = folder.Files();
  const std::string ini = files.at("music/tune.INI");
  EXPECT_EQ(ini.substr(0, ini.find('\r')), ";Tolvane INI file for music\\tune.ay");
  for (const char* bin : {"mus_0_1.BIN", "mus_0_2.BIN", "mus_1_2.BIN"}) {
    EXPECT_TRUE(files.count(bin)) << bin;
  }
}

TEST(Windows, DriveLetterPrefixPutsBinFilesInTheDriveRoot) {
  // Drive D is the work folder; the run starts in a folder of its own on drive Z.
  ScratchFolder folder;
  const fs::path drive = fs::path(TUNSNIP_WINEPREFIX) / "dosdevices" / "d:";
  fs::remove(drive);
  fs::create_symlink(folder.work(), drive);
  folder.Write("music/tune.ay", LayOutAy(SampleTune()).Build());
  fs::create_directory(folder.work() / "elsewhere");
  RunSetup setup{{"D:\\music\\tune.ay"}};
  setup.in = "elsewhere";
  const RunResult run = folder.Run(setup);
  fs::remove(drive);
  EXPECT_EQ(run.status, 0) << run.console;
  EXPECT_EQ(run.console, kSampleConsole);
  const auto files = folder.Files();
  EXPECT_TRUE(files.count("music/tune.INI"));
  for (const char* bin : {"_0_1.BIN", "_0_2.BIN", "_1_2.BIN"}) EXPECT_TRUE(files.count(bin)) << bin;
  EXPECT_EQ(files.size(), 5u);
}

TEST(Windows, MissingFolderInThePrefix) {
  // Windows resolves "x\.." by name alone, so the input is found while the
  // BIN files' folder "x" does not exist.
  ScratchFolder folder;
  folder.Write("tune.ay", LayOutAy(SampleTune()).Build());
  const RunResult run = folder.Run("x\\..\\tune.ay");
  EXPECT_EQ(run.status, static_cast<int>(kPathNotFound)) << run.console;
  EXPECT_EQ(BeforeFailureLine(run.console),
            "Author: Demo Group\r\nMisc: Test tune\r\nSong #0 Title: Intro\r\n");
  EXPECT_TRUE(EndsWithFailureLine(run.console, kPathNotFound)) << run.console;
  EXPECT_TRUE(folder.Files().count("tune.INI"));
}

TEST(Windows, SameFileUnderAnotherCaseOrSeparator) {
  const std::vector<std::string> arguments = {"TUNE.ini", "sub\\..\\tune.ini", "./tune.ini"};
  for (const std::string& argument : arguments) {
    ScratchFolder folder;
    const Bytes input = LayOutAy(SampleTune()).Build();
    folder.Write("tune.ini", input);
    fs::create_directory(folder.work() / "sub");
    const RunResult run = folder.Run(argument);
    EXPECT_EQ(run.status, static_cast<int>(kHeldFile)) << argument;
    EXPECT_EQ(ReadFile(folder.work() / "tune.ini"), AsText(input)) << argument;
  }
}

// Raw command lines, split by the program itself and not by the C runtime's
// rules: a backslash before a quote stays a backslash.
TEST(Windows, CommandLineSplitByBlanksAndQuotes) {
  struct Case {
    const char* arguments;  // what follows the program's name on the command line
    const char* input;      // the file the program must read
    int status;
    const char* console;
  };
  const std::string usage = CrLf({"    Usage:", "  tunsnip [ayfilename]"});
  const std::vector<Case> cases = {
      {" \"my music\\tune.ay\"", "my music/tune.ay", 0, kSampleConsole.c_str()},
      {" \"my music\\\"tune.ay", "my music/tune.ay", 0, kSampleConsole.c_str()},
      {" my\" \"music\\tu\"ne.a\"y", "my music/tune.ay", 0, kSampleConsole.c_str()},
      {"\ttune.ay\x01", "tune.ay", 0, kSampleConsole.c_str()},
      {" \"tune.ay", "tune.ay", 0, kSampleConsole.c_str()},
      {" my music\\tune.ay", "my music/tune.ay", 0, usage.c_str()},
      {"", "tune.ay", 0, usage.c_str()},
  };
  for (const Case& c : cases) {
    ScratchFolder folder;
    folder.Write(c.input, LayOutAy(SampleTune()).Build());
    WineHelper launcher(folder.work(), {TUNSNIP_RUN_RAW});
    launcher.Send("\"" + WindowsPath(TunsnipPath()) + "\"" + c.arguments);
    const int status = launcher.Finish();
    const std::string console = launcher.ReadAll();
    EXPECT_EQ(status, c.status) << c.arguments;
    EXPECT_EQ(console, c.console) << c.arguments;
  }
}

// Another program holds a file open while tunsnip runs: the input may be read
// and written by others, a BIN file too, the INI file only read.
TEST(Windows, SharingWithOtherPrograms) {
  struct Case {
    const char* file;
    const char* access;  // what the other program opened it for
    const char* share;   // what it lets others do meanwhile
    int status;
  };
  const int refused = static_cast<int>(kHeldFile);
  const std::vector<Case> cases = {
      {"tune.ay", "rw", "rw", 0},         {"tune.ay", "r", "r", 0},
      {"tune.ay", "r", "none", refused},  {"tune.INI", "r", "rw", 0},
      {"tune.INI", "w", "rw", refused},   {"tun_0_1.BIN", "w", "rw", 0},
      {"tun_0_1.BIN", "r", "r", refused},
  };
  for (const Case& c : cases) {
    const std::string what = std::string(c.file) + " " + c.access + "/" + c.share;
    ScratchFolder folder;
    folder.Write("tune.ay", LayOutAy(SampleTune()).Build());
    if (!fs::exists(folder.work() / c.file)) folder.Write(c.file, std::string());
    WineHelper holder(folder.work(), {TUNSNIP_HOLD_FILE, c.file, c.access, c.share});
    ASSERT_EQ(holder.ReadLine(), "held") << what;
    RunSetup setup{{"tune.ay"}};
    const RunResult run = folder.Run(setup);
    EXPECT_EQ(holder.Finish(), 0) << what;
    EXPECT_EQ(run.status, c.status) << what << "\n" << run.console;
    if (c.status != 0) {
      EXPECT_TRUE(EndsWithFailureLine(run.console, kHeldFile)) << what;
    }
  }
}

}  // namespace
}  // namespace fixture
