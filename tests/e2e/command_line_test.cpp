// The command line: usage lines and where the output names lead.
#include <gtest/gtest.h>

#include "support/output_name_cases.h"
#include "support/scenes.h"

namespace fixture {
namespace {

// The entire console expected from every case that is refused with the usage lines.
const std::string kUsage = CrLf({"    Usage:", "  tunsnip [ayfilename]"});

TEST(CommandLine, UsageLinesWithStatusZeroAndNoFile) {
  // Respectively: no argument, two arguments, a name without a usable dot (three forms), and three
  // arguments. Each one gets status 0 and leaves only tune.ay behind.
  const std::vector<std::vector<std::string>> cases = {
      {}, {"my", "tune.ay"}, {"tune"}, {".ay"}, {"."}, {"tune.ay", "x.ay", "y.ay"}};
  for (const std::vector<std::string>& arguments : cases) {
    ScratchFolder folder;
    folder.Write("tune.ay", LayOutAy(SampleTune()).Build());
    const RunResult run = folder.Run(RunSetup{arguments});
    EXPECT_EQ(run.status, 0) << ::testing::PrintToString(arguments);
    EXPECT_EQ(run.console, kUsage) << ::testing::PrintToString(arguments);
    EXPECT_EQ(folder.Files().size(), 1u) << ::testing::PrintToString(arguments);
  }
}

TEST(CommandLine, OutputNamesFollowTheLastDot) {
  for (const OutputNameCase& c : OutputNameCases()) {
    // A case with no input file has nothing to run here.
    if (c.input == nullptr) continue;
    ScratchFolder folder;
    folder.Write(c.input, LayOutAy(SampleTune()).Build());
    std::filesystem::create_directories(folder.work() / "sub");
    const RunResult run = folder.Run(c.argument);
    EXPECT_EQ(run.status, 0) << c.argument << "\n" << run.console;
    const auto files = folder.Files();
    const std::string ini_path =
        std::filesystem::path(std::string(c.base) + ".INI").lexically_normal().string();
    ASSERT_TRUE(files.count(ini_path)) << c.argument;
    EXPECT_EQ(
        files.at(ini_path).rfind(std::string(";Tolvane INI file for ") + c.argument + "\r\n", 0),
        0u)
        << c.argument;
    for (const char* bin : {"_0_1.BIN", "_0_2.BIN", "_1_2.BIN"}) {
      EXPECT_TRUE(files.count(c.prefix + std::string(bin))) << c.argument << ": " << bin;
    }
    // Each BIN name is the prefix plus song and block; the sample tune gives three.
    EXPECT_EQ(files.size(), 5u) << c.argument;  // input, INI and three BIN files
  }
}

TEST(CommandLine, PrefixThatLeadsUpPutsBinFilesInTheParent) {
  ScratchFolder folder;
  folder.Write("tune.ay", LayOutAy(SampleTune()).Build());
  std::filesystem::create_directories(folder.work() / "inner");
  // Run from inner with "../tune.ay": tune.INI lands beside the input, and the BIN files land in
  // that parent named only by song and block, as "_0_1.BIN" and so on.
  RunSetup setup{{"../tune.ay"}};
  setup.in = "inner";
  const RunResult run = folder.Run(setup);
  EXPECT_EQ(run.status, 0) << run.console;
  const auto files = folder.Files();
  EXPECT_TRUE(files.count("tune.INI"));
  for (const char* bin : {"_0_1.BIN", "_0_2.BIN", "_1_2.BIN"}) EXPECT_TRUE(files.count(bin)) << bin;
}

TEST(CommandLine, NamesAreCutTo259Bytes) {
  // A folder of 200 characters and a file name that runs past the cut: the
  // program opens only the first 259 bytes of the argument.
  ScratchFolder folder;
  const std::string directory(200, 'd');
  // 200 + 1 + 58 = 259 bytes.
  const std::string kept = directory + "/" + std::string(58, 'n');  // 259 bytes
  ASSERT_EQ(kept.size(), 259u);
  const Bytes input = LayOutAy(SampleTune()).Build();
  folder.Write(kept, input);
  // The argument is 302 bytes long; opened at 259, it names the existing file kept. Its base is
  // kept plus 40 'x', and the INI name of 303 bytes, cut to 259, is kept again.
  const std::string argument = kept + std::string(40, 'x') + ".ay";
  const RunResult run = folder.Run(argument);
  // The INI name, cut the same way, is the input itself: refused, input intact.
  EXPECT_EQ(run.status, static_cast<int>(kHeldFile)) << run.console;
  EXPECT_TRUE(EndsWithFailureLine(run.console, kHeldFile)) << run.console;
  EXPECT_EQ(folder.Files().at(kept), std::string(input.begin(), input.end()));
  // The refused run creates nothing beside the input.
  EXPECT_EQ(folder.Files().size(), 1u);
}

}  // namespace
}  // namespace fixture
