// Where each input's files go: a folder of its own below the output folder,
// whatever the input is named, and never anything outside it.
#include <gtest/gtest.h>

#include <set>

#include "batch/batch_scenes.h"

namespace fixture {
namespace {

namespace fs = std::filesystem;

// One expected report record. folder is where the input's files went; wanted is the folder it
// would have had if an earlier input had not taken it.
struct Placed {
  std::string input;   // as the report names it
  std::string folder;  // the same
  std::string wanted;  // "null" unless another input took the folder
};

struct NameCase {
  std::string label;
  // Written below the work folder, each with a tune of its own.
  std::vector<std::string> files;
  // The PATHs; "@" stands for the work folder's absolute path.
  std::vector<std::string> paths;
  std::vector<Placed> expected;
};

std::vector<NameCase> Cases() {
  // A folder holding AY files at any depth claims its own name: in/x/ takes out/x, in/x~2.ay takes
  // out/x~2, and in/x.ay ends at out/x~3. A folder without AY files claims nothing, so x.ay keeps
  // out/x.
  return {
      {"the same first three characters",
       {"in/tune1.ay", "in/tune2.ay"},
       {"in"},
       {{"in/tune1.ay", "out/tune1", "null"}, {"in/tune2.ay", "out/tune2", "null"}}},
      {"blanks", {"in/my tune.ay"}, {"in"}, {{"in/my tune.ay", "out/my tune", "null"}}},
      {"names that start with ..",
       {"in/..ay", "in/...ay", "in/..x.ay"},
       {"in"},
       {{"in/...ay", "out/...ay", "null"},
        {"in/..ay", "out/..ay", "null"},
        {"in/..x.ay", "out/..x", "null"}}},
      {"an absolute PATH",
       {"in/sub/abs.AY"},
       {"@/in"},
       {{"@/in/sub/abs.AY", "out/sub/abs", "null"}}},
      {"two names that differ in the extension's case",
       {"in/a.ay", "in/a.AY"},
       {"in"},
       {{"in/a.AY", "out/a", "null"}, {"in/a.ay", "out/a~2", "out/a"}}},
      {"a file beside a folder of its name",
       {"in/x.ay", "in/x/y.ay", "in/x~2.ay"},
       {"in"},
       {{"in/x.ay", "out/x~3", "out/x"},
        {"in/x~2.ay", "out/x~2", "null"},
        {"in/x/y.ay", "out/x/y", "null"}}},
      {"two PATHs with files of one name",
       {"one/a.ay", "two/a.ay"},
       {"one/a.ay", "two/a.ay"},
       {{"one/a.ay", "out/a", "null"}, {"two/a.ay", "out/a~2", "out/a"}}},
      {"three PATHs with files of one name",
       {"one/a.ay", "two/a.ay", "three/a.ay"},
       {"one/a.ay", "two/a.ay", "three/a.ay"},
       {{"one/a.ay", "out/a", "null"},
        {"two/a.ay", "out/a~2", "out/a"},
        {"three/a.ay", "out/a~3", "out/a"}}},
      {"a folder with AY files only deeper down beside a file of its name",
       {"in/x.ay", "in/x/deep/y.ay"},
       {"in"},
       {{"in/x.ay", "out/x~2", "out/x"}, {"in/x/deep/y.ay", "out/x/deep/y", "null"}}},
      {"a folder without AY files beside a file of its name",
       {"in/x.ay", "in/x/x.INI"},
       {"in"},
       {{"in/x.ay", "out/x", "null"}}},
      {"a renamed input never takes a name another PATH wants",
       {"a.ay", "x/a.ay", "a~2.ay"},
       {"a.ay", "x/a.ay", "a~2.ay"},
       {{"a.ay", "out/a", "null"}, {"x/a.ay", "out/a~3", "out/a"}, {"a~2.ay", "out/a~2", "null"}}},
      {"a PATH that is a file named like an output",
       {"in/song.INI"},
       {"in/song.INI"},
       {{"in/song.INI", "out/song", "null"}}},
  };
}

// Replaces a leading "@" with the work folder's absolute path; for example, "@/in" becomes
// "<work>/in". Other paths pass through unchanged.
std::string Absolute(const ScratchFolder& folder, std::string path) {
  if (path.starts_with("@")) path.replace(0, 1, folder.work().string());
  return path;
}

TEST(BatchNames, EveryInputGetsAFolderOfItsOwnInsideTheOutputFolder) {
  for (const NameCase& c : Cases()) {
    SCOPED_TRACE(c.label);
    ScratchFolder folder;
    std::map<std::string, Bytes> inputs;
    for (std::size_t i = 0; i < c.files.size(); ++i) {
      // Each file gets its own argument (0, 10, 20), so each lone run below is compared with that
      // file's own tune.
      inputs[c.files[i]] = TwoBlockTune(static_cast<std::uint8_t>(10 * i));
      folder.Write(c.files[i], inputs[c.files[i]]);
    }
    std::vector<std::string> paths;
    for (const std::string& path : c.paths) paths.push_back(Absolute(folder, path));
    const BatchRun batch = RunBatch(folder, paths);
    ASSERT_EQ(batch.records.size(), c.expected.size());
    std::set<std::string> outside;
    // Every file outside out/ must be one of the inputs, so nothing may be written beside or above
    // them.
    for (const auto& [name, content] : folder.Files()) {
      if (!name.starts_with("out/")) outside.insert(name);
    }
    EXPECT_EQ(outside, std::set<std::string>(c.files.begin(), c.files.end()))
        << "a file written outside the output folder";
    for (std::size_t i = 0; i < c.expected.size(); ++i) {
      const ReportRecord& record = batch.records[i];
      const Placed& expected = c.expected[i];
      EXPECT_EQ(record.at("input"), Absolute(folder, expected.input));
      EXPECT_EQ(record.at("folder"), expected.folder);
      EXPECT_EQ(record.at("wanted_folder"), expected.wanted);
      // An absolute input is written into the folder by its place below the work folder, so "@/"
      // is dropped to look up its bytes.
      const std::string relative =
          expected.input.starts_with("@/") ? expected.input.substr(2) : expected.input;
      const std::string name = fs::path(relative).filename().string();
      ExpectAsAlone(folder, record, RunAlone(name, inputs.at(relative)));
      EXPECT_EQ(folder.Files().at(relative), AsText(inputs.at(relative))) << "input changed";
    }
  }
}

}  // namespace
}  // namespace fixture

namespace fixture {
namespace {

// Run twice where it takes its files from, the batch finds its own earlier
// folders there: they must not change the names it gives.
TEST(BatchNames, TheSameCommandTwiceGivesTheSameFolders) {
  ScratchFolder folder;
  folder.Write("music/Dizzy.ay", TwoBlockTune(1));
  folder.Write("music/notes.ay", TwoBlockTune(2));
  folder.Write("music/games/Dizzy.ay", TwoBlockTune(3));
  // The batch runs inside music with "." as its PATH, so its output folders land among its inputs,
  // such as music/Dizzy beside music/Dizzy.ay.
  RunSetup setup{{"."}};
  setup.program = Program::kBatch;
  setup.in = "music";
  ASSERT_EQ(folder.Run(setup).status, 0);
  const std::set<std::string> once = folder.FileNames();
  EXPECT_TRUE(once.count("music/Dizzy/Dizzy.INI") && once.count("music/games/Dizzy/Dizzy.INI"));
  // The second run finds music/Dizzy and music/games/Dizzy from the first. If it counted them as
  // names already taken, Dizzy.ay would move to a renamed folder and the file set would differ.
  const RunResult again = folder.Run(setup);
  EXPECT_EQ(again.status, 0) << again.errors;
  EXPECT_EQ(folder.FileNames(), once);
}

TEST(BatchNames, LinksToFilesAreTakenLinksToFoldersAndTheOutputFolderAreNot) {
  ScratchFolder folder;
  folder.Write("in/real/t.ay", TwoBlockTune(1));
  folder.Write("elsewhere/x.ay", TwoBlockTune(2));
  folder.Write("in/parts/old.ay", TwoBlockTune(3));
  // in/again links to the folder in/real; t.ay must still be taken only once, through in/real.
  fs::create_directory_symlink(folder.work() / "in/real", folder.work() / "in/again");
  // in/linked.ay links to a file outside in; it is taken and named after the link.
  fs::create_symlink(folder.work() / "elsewhere/x.ay", folder.work() / "in/linked.ay");
  // The output folder lies inside the searched one, and holds an AY file.
  const BatchRun batch = RunBatch(folder, {"-o", "in/parts", "in"});
  std::vector<std::pair<std::string, std::string>> placed;
  for (const ReportRecord& record : batch.records) {
    placed.emplace_back(record.at("input"), record.at("folder"));
  }
  // in/parts/old.ay is missing because the output folder is not searched, even though it lies
  // inside in.
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"in/linked.ay", "in/parts/linked"}, {"in/real/t.ay", "in/parts/real/t"}};
  EXPECT_EQ(placed, expected);
  EXPECT_EQ(batch.run.status, 0);
  // The linked input's folder must match a lone run on the bytes the link points to.
  EXPECT_EQ(FilesBelow(folder.work() / "in/parts/linked"),
            RunAlone("linked.ay", TwoBlockTune(2)).files);
}

}  // namespace
}  // namespace fixture
