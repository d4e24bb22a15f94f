// Every real file through one batch and through tunsnip alone: the same
// folders, byte for byte, the same statuses and consoles.
#include <gtest/gtest.h>

#include <algorithm>

#include "batch/batch_scenes.h"

namespace fixture {
namespace {

namespace fs = std::filesystem;

TEST(BatchCorpus, EveryRealFileAsTunsnipAloneTakesItApart) {
  const fs::path corpus = TUNSNIP_CORPUS_DIR;
  if (!fs::is_directory(corpus)) GTEST_SKIP() << "no AY corpus at " << corpus;
  std::vector<fs::path> files;
  for (const fs::directory_entry& entry : fs::directory_iterator(corpus)) files.push_back(entry);
  // directory_iterator gives no set order, and the report lists inputs sorted, so sorting lets
  // records[i] pair with files[i].
  std::sort(files.begin(), files.end());
  ScratchFolder folder;
  const BatchRun batch = RunBatch(folder, {"-j2", corpus.string()});
  ASSERT_EQ(batch.records.size(), files.size());
  EXPECT_EQ(files.size(), 958u);
  std::size_t done = 0;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const ReportRecord& record = batch.records[i];
    ASSERT_EQ(record.at("input"), files[i].string());
    const std::string name = files[i].filename().string();
    const std::string bytes = ReadFile(files[i]);
    // Each record's folder must hold what tunsnip alone leaves for the same bytes under the same
    // file name.
    ExpectAsAlone(folder, record, RunAlone(name, Bytes(bytes.begin(), bytes.end())));
    if (record.at("outcome") == "done") ++done;
  }
  EXPECT_EQ(done, files.size() - 1) << "SMC1.AY fails; every other file is taken apart";
  // A single failed input among the rest is enough for the whole batch to end with status 1.
  EXPECT_EQ(batch.run.status, 1);
}

}  // namespace
}  // namespace fixture
