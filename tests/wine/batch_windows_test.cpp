// tunsnip-batch.exe where Windows names differ from Linux ones: letter case
// does not tell names apart, and a trailing dot is trimmed.
#include <gtest/gtest.h>

#include "batch/batch_scenes.h"

namespace fixture {
namespace {

TEST(BatchWindows, NamesAsWindowsComparesThem) {
  struct Row {
    std::string file;
    std::string folder;
    std::string wanted;
  };
  // In the order of their names.
  const std::vector<Row> rows = {
      {"F.I.R.E..AY", "out\\F.I.R.E..AY", "null"},
      {"TUNE.AY", "out\\TUNE", "null"},
      {"song.ini", "out\\song", "null"},
      {"tune.ay", "out\\tune~2", "out\\tune"},
  };
  ScratchFolder folder;
  const Bytes input = LayOutAy(SampleTune()).Build();
  std::vector<std::string> paths;
  for (const Row& row : rows) {
    folder.Write("in/" + row.file, input);
    paths.push_back("in\\" + row.file);
  }
  const BatchRun batch = RunBatch(folder, paths);
  ASSERT_EQ(batch.records.size(), rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(rows[i].file);
    EXPECT_EQ(batch.records[i].at("input"), "in\\" + rows[i].file);
    EXPECT_EQ(batch.records[i].at("folder"), rows[i].folder);
    EXPECT_EQ(batch.records[i].at("wanted_folder"), rows[i].wanted);
    ExpectAsAlone(folder, batch.records[i], RunAlone(rows[i].file, input));
  }
  // Its INI file is song.INI: the input itself, under another letter case.
  EXPECT_EQ(batch.records[2].at("status"), std::to_string(kHeldFile));
  EXPECT_EQ(folder.Files().at("in/song.ini"), AsText(input));
}

}  // namespace
}  // namespace fixture
