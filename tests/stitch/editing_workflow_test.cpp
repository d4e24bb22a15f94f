// The reason tunstitch exists: take a tune apart, change it, put it back
// together, and find exactly the change when it is taken apart again.
#include <gtest/gtest.h>

#include <sstream>

#include "stitch/stitch_scenes.h"

namespace fixture {
namespace {

namespace fs = std::filesystem;

void Replace(std::string& text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  ASSERT_NE(at, std::string::npos) << from;
  text.replace(at, from.size(), to);
}

// Each block of an INI in `files`, song by song: its address line and bytes.
std::vector<std::string> BlocksOf(const std::map<std::string, std::string>& files,
                                  const std::string& ini) {
  std::vector<std::string> blocks;
  std::istringstream lines(files.at(ini));
  std::string address;
  for (std::string line; std::getline(lines, line);) {
    line.pop_back();  // CR
    if (line.starts_with("NewSong")) blocks.push_back("song");
    if (line.starts_with("CodeStartAddr")) address = line.substr(line.find('='));
    if (line.starts_with("CodeName")) {
      blocks.push_back(address + " " + files.at(line.substr(line.find('=') + 1)));
    }
  }
  return blocks;
}

class EditingWorkflow : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_.Write("demo.ay", ReadFile(TUNSNIP_DEMO_AY));
    ASSERT_EQ(folder_.Run("demo.ay").status, 0);
    ini_ = ReadFile(folder_.work() / "demo.INI");
  }

  // Builds demo.INI as it now stands into demo.ay, over the original, and
  // returns what taking the new demo.ay apart leaves.
  std::map<std::string, std::string> RebuildAndTakeApart() {
    folder_.Write("demo.INI", ini_);
    const RunResult run = Stitch(folder_, {"-f", "demo.INI"});
    EXPECT_EQ(run.status, 0) << run.errors;
    return TakenApart(ReadFile(folder_.work() / "demo.ay"), "demo.ay");
  }

  ScratchFolder folder_;
  std::string ini_;
};

TEST_F(EditingWorkflow, RenameASongAndPatchAByte) {
  Replace(ini_, "SongName=\"Rising\"", "SongName=\"Rising higher\"");
  std::string notes = ReadFile(folder_.work() / "dem_0_2.BIN");
  notes[3] = static_cast<char>(notes[3] ^ 0x55);
  folder_.Write("dem_0_2.BIN", notes);
  const auto files = RebuildAndTakeApart();
  EXPECT_EQ(files.at("demo.INI"), ini_.substr(ini_.find("\r\n") + 2));
  EXPECT_EQ(files.at("dem_0_2.BIN"), notes);
  EXPECT_EQ(files.at("dem_0_1.BIN"), ReadFile(folder_.work() / "dem_0_1.BIN"));
  EXPECT_EQ(files.at("dem_1_2.BIN"), ReadFile(folder_.work() / "dem_1_2.BIN"));
}

TEST_F(EditingWorkflow, DropASong) {
  ini_.erase(ini_.find("NewSong=This", ini_.find("NewSong=This") + 1));
  const auto files = RebuildAndTakeApart();
  EXPECT_EQ(files.at("demo.INI"), ini_.substr(ini_.find("\r\n") + 2));
  EXPECT_EQ(files.size(), 3u);  // the INI and song 0's two BIN files
}

TEST_F(EditingWorkflow, GatherTheSongsOfTwoFiles) {
  folder_.Write("tune.ay", LayOutAy(SampleTune()).Build());
  ASSERT_EQ(folder_.Run("tune.ay").status, 0);
  const std::string tune_ini = ReadFile(folder_.work() / "tune.INI");
  // The demo's header and songs, then the other file's songs.
  folder_.Write("mix.INI", ini_ + tune_ini.substr(tune_ini.find("NewSong=This")));
  const RunResult run = Stitch(folder_, {"mix.INI"});
  ASSERT_EQ(run.status, 0) << run.errors;

  ScratchFolder mixed;
  mixed.Write("mix.ay", ReadFile(folder_.work() / "mix.ay"));
  const RunResult console = mixed.Run("mix.ay");
  EXPECT_EQ(console.console,
            CrLf({"Author: tunsnip example", "Misc: Two little tunes, one shared player",
                  "Song #0 Title: Rising", "Song #1 Title: Falling", "Song #2 Title: Intro",
                  "Song #3 Title: Main theme"}));
  std::vector<std::string> expected = BlocksOf(folder_.Files(), "demo.INI");
  const std::vector<std::string> tune_blocks = BlocksOf(folder_.Files(), "tune.INI");
  expected.insert(expected.end(), tune_blocks.begin(), tune_blocks.end());
  EXPECT_EQ(BlocksOf(mixed.Files(), "mix.INI"), expected);
}

}  // namespace
}  // namespace fixture
