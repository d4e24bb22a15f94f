// The batch holds one folder's entries and the inputs under way, never the
// whole archive: neither its peak memory nor the files it holds open follow
// the number of inputs.
#include <gtest/gtest.h>

#include <iostream>

#include "batch/batch_scenes.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TUNSNIP_ADDRESS_SANITIZER
#endif
#endif

namespace fixture {
namespace {

namespace fs = std::filesystem;

// `folders` folders of `per_folder` links each to one small AY file.
long PeakForArchive(int folders, int per_folder) {
  ScratchFolder folder;
  folder.Write("tune.ay", LayOutAy(SampleTune()).Build());
  for (int f = 0; f < folders; ++f) {
    const fs::path sub = folder.work() / "in" / std::to_string(f);
    fs::create_directories(sub);
    for (int i = 0; i < per_folder; ++i) {
      fs::create_symlink(folder.work() / "tune.ay", sub / ("t" + std::to_string(i) + ".ay"));
    }
  }
  RunSetup setup{{"-j2", "-o", "out", "--report", (folder.root() / "r.jsonl").string(), "in"}};
  setup.program = Program::kBatch;
  RunResult run;
  const long peak = PeakRssKib(folder, setup, run);
  EXPECT_EQ(run.status, 0) << run.errors;
  std::cout << "[ memory   ] " << folders * per_folder << " inputs: peak RSS " << peak << " KiB\n";
  return peak;
}

TEST(BatchMemory, PeakDoesNotGrowWithTheNumberOfInputs) {
#ifdef TUNSNIP_ADDRESS_SANITIZER
  GTEST_SKIP() << "AddressSanitizer holds freed memory back for a while; the plain build measures";
#endif
  const long few = PeakForArchive(1, 400);
  const long many = PeakForArchive(20, 400);
  // 8,000 inputs held at some 300 bytes each would add more than 2 MiB.
  EXPECT_LT(many, few + 1024);
}

TEST(BatchMemory, FilesHeldOpenDoNotGrowWithTheNumberOfInputs) {
  ScratchFolder folder;
  for (int i = 0; i < 200; ++i) {
    folder.Write("in/t" + std::to_string(i) + ".ay", LayOutAy(SampleTune()).Build());
  }
  RunSetup setup{{"-j2", "-o", "out", "in"}};
  setup.program = Program::kBatch;
  setup.open_files_limit = 32;
  const RunResult run = folder.Run(setup);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.errors, "tunsnip-batch: 200 files: 200 done, 0 not AY, 0 not EMUL, 0 failed\n");
}

}  // namespace
}  // namespace fixture
