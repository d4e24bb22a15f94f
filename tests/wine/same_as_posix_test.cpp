// tunsnip.exe and the POSIX build on every real rip: the same console bytes
// and the same files, failures with the Windows number for the same cause.
#include <gtest/gtest.h>

#include <map>

#include "support/scenes.h"

namespace fixture {
namespace {

namespace fs = std::filesystem;

// The failure codes of the POSIX build, as the Windows build reports them.
unsigned WindowsCode(int posix_status) {
  const std::map<int, unsigned> codes = {
      {0, 0}, {ENOENT, kFileNotFound}, {EINVAL, kNegativeSeek}, {100, 100}, {101, 101}, {103, 103}};
  const auto found = codes.find(posix_status);
  return found == codes.end() ? 0xFFFFFFFFu : found->second;
}

// The names of the files that differ between two folders or stand in one only:
// a real rip's bytes would drown the report.
std::string DifferingFiles(const std::map<std::string, std::string>& one,
                           const std::map<std::string, std::string>& other) {
  std::string names;
  for (const auto& [name, content] : one) {
    const auto found = other.find(name);
    if (found == other.end() || found->second != content) names += " " + name;
  }
  for (const auto& [name, content] : other) {
    if (!one.count(name)) names += " " + name;
  }
  return names;
}

TEST(SameAsPosix, EveryCorpusFile) {
  const fs::path corpus = TUNSNIP_CORPUS_DIR;
  if (!fs::is_directory(corpus)) GTEST_SKIP() << "no AY corpus at " << corpus;
  int files = 0;
  int failures = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(corpus)) {
    if (!entry.is_regular_file()) continue;
    ++files;
    const std::string name = entry.path().filename().string();
    ScratchFolder posix_folder;
    ScratchFolder windows_folder;
    fs::copy_file(entry.path(), posix_folder.work() / name);
    fs::copy_file(entry.path(), windows_folder.work() / name);
    RunSetup posix_setup{{name}};
    posix_setup.posix_program = TUNSNIP_POSIX_PROGRAM;
    const RunResult posix = posix_folder.Run(posix_setup);
    const RunResult windows = windows_folder.Run(name);
    EXPECT_EQ(windows.status, static_cast<int>(WindowsCode(posix.status))) << name;
    if (posix.status != 0) {
      ++failures;
      // The place numbers belong to each build's own code.
      EXPECT_EQ(BeforeFailureLine(windows.console), BeforeFailureLine(posix.console)) << name;
      EXPECT_TRUE(EndsWithFailureLine(windows.console, WindowsCode(posix.status))) << name;
    } else {
      EXPECT_EQ(windows.console, posix.console) << name;
    }
    EXPECT_EQ(DifferingFiles(windows_folder.Files(), posix_folder.Files()), "") << name;
  }
  EXPECT_GT(files, 0);
  std::cout << "[ corpus   ] " << files << " files compared, " << failures
            << " of them failing on both builds\n";
}

// One core for every platform: tunplay.exe writes the WAV bytes the POSIX
// build writes, for every song of the example and of a few real rips.
TEST(SameAsPosix, TunplayWritesTheSameSamples) {
  std::vector<fs::path> files = {TUNSNIP_DEMO_AY};
  const fs::path corpus = TUNSNIP_CORPUS_DIR;
  if (fs::is_directory(corpus)) {
    for (const char* name : {"180.AY", "Afterburner.ay", "1999.AY"}) {
      if (fs::exists(corpus / name)) files.push_back(corpus / name);
    }
  }
  for (const fs::path& file : files) {
    for (const char* song : {"0", "1"}) {
      ScratchFolder folder;
      fs::copy_file(file, folder.work() / "tune.ay");
      RunSetup windows{{"--song", song, "--length", "3", "-o", "windows.wav", "tune.ay"}};
      windows.program = Program::kTunplay;
      RunSetup posix{{"--song", song, "--length", "3", "-o", "posix.wav", "tune.ay"}};
      posix.posix_program = TUNPLAY_POSIX_PROGRAM;
      const RunResult posix_run = folder.Run(posix);
      const RunResult windows_run = folder.Run(windows);
      EXPECT_EQ(windows_run.status, posix_run.status) << file << " song " << song;
      if (posix_run.status != 0) continue;  // a file of one song
      EXPECT_EQ(ReadFile(folder.work() / "windows.wav"), ReadFile(folder.work() / "posix.wav"))
          << file << " song " << song;
    }
  }
}

}  // namespace
}  // namespace fixture
