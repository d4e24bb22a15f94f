// What the batch never does: write through a link, a device or a FIFO that
// stands where one of its outputs goes (nothing outside the output folder is
// touched), or leave a report line half written when it is interrupted.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <set>
#include <thread>

#include "batch/batch_scenes.h"

namespace fixture {
namespace {

namespace fs = std::filesystem;

TEST(BatchSafety, NothingIsWrittenThroughWhatStandsWhereAnOutputGoes) {
  struct Case {
    const char* what;
    std::function<void(const ScratchFolder&)> place;  // at out/x/x_0_1.BIN
    std::string said;                                 // after "failed with status "
  };
  const std::vector<Case> cases = {
      {"a link to a file elsewhere",
       [](const ScratchFolder& f) {
         fs::create_symlink(f.work() / "elsewhere/victim", f.work() / "out/x/x_0_1.BIN");
       },
       "40 (Too many levels of symbolic links) at out/x/x_0_1.BIN"},
      {"a FIFO that no one reads",
       [](const ScratchFolder& f) { mkfifo((f.work() / "out/x/x_0_1.BIN").c_str(), 0666); },
       "1 (Operation not permitted) at out/x/x_0_1.BIN"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchFolder folder;
    folder.Write("arc/x.ay", TwoBlockTune(1));
    folder.Write("arc/y.ay", TwoBlockTune(2));
    folder.Write("elsewhere/victim", std::string("keep"));
    fs::create_directories(folder.work() / "out/x");
    c.place(folder);
    const BatchRun batch = RunBatch(folder, {"arc"});
    EXPECT_EQ(batch.run.status, 1);
    ASSERT_EQ(batch.records.size(), 2u);
    EXPECT_EQ(batch.records[0].at("outcome"), "failed");
    EXPECT_EQ(batch.records[1].at("outcome"), "done");
    EXPECT_TRUE(batch.run.errors.starts_with("tunsnip-batch: arc/x.ay: failed with status " +
                                             c.said + ": Runtime error"))
        << batch.run.errors;
    EXPECT_EQ(ReadFile(folder.work() / "elsewhere/victim"), "keep");
    EXPECT_FALSE(fs::is_regular_file(fs::symlink_status(folder.work() / "out/x/x_0_1.BIN")));
  }
}

// A PATH inside the output folder, named like an output another input makes
// there: that input's run must not replace it.
TEST(BatchSafety, AnInputInTheOutputFolderIsNeverReplaced) {
  ScratchFolder folder;
  folder.Write("in/a.ay", TwoBlockTune(1));
  folder.Write("out/a/a_0_1.BIN", TwoBlockTune(2));
  const BatchRun batch = RunBatch(folder, {"in/a.ay", "out/a/a_0_1.BIN"});
  EXPECT_EQ(batch.run.status, 1);
  ASSERT_EQ(batch.records.size(), 2u);
  EXPECT_EQ(batch.records[0].at("folder"), "out/a");
  EXPECT_EQ(batch.records[0].at("status"), "16");
  EXPECT_EQ(batch.records[1].at("folder"), "out/a_0_1");
  EXPECT_EQ(batch.records[1].at("outcome"), "done");
  EXPECT_EQ(folder.Files().at("out/a/a_0_1.BIN"), AsText(TwoBlockTune(2)));
  EXPECT_TRUE(
      batch.run.errors.starts_with("tunsnip-batch: in/a.ay: failed with status 16 (Device "
                                   "or resource busy) at out/a/a_0_1.BIN: "))
      << batch.run.errors;
}

// SIGINT or SIGTERM in the middle of a batch: the files under way end, no new
// one starts, every record is a whole line, every file done has its record,
// the summary says so, and the status tells which signal came.
TEST(BatchSafety, AnInterruptedBatchReportsEveryFileItFinished) {
  struct Case {
    int signal_number;
    int status;
  };
  for (const Case& c : {Case{SIGINT, 130}, Case{SIGTERM, 143}}) {
    SCOPED_TRACE(c.status);
    ScratchFolder folder;
    constexpr int kFiles = 3000;
    for (int i = 0; i < kFiles; ++i) {
      folder.Write("arc/t" + std::to_string(10000 + i) + ".ay",
                   TwoBlockTune(static_cast<std::uint8_t>(i)));
    }
    const fs::path report = folder.root() / "r.jsonl";
    const fs::path errors = folder.root() / "errors";
    const pid_t child = fork();
    if (child == 0) {
      if (chdir(folder.work().c_str()) != 0) _exit(127);
      const int sink = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
      dup2(sink, STDERR_FILENO);
      const std::string program = ProgramPath(Program::kBatch);
      const std::string report_path = report.string();
      execl(program.c_str(), program.c_str(), "-j2", "-o", "out", "--report", report_path.c_str(),
            "arc", static_cast<char*>(nullptr));
      _exit(127);
    }
    // Once some files are done, and long before all could be.
    for (int waited = 0; waited < 5000; ++waited) {
      if (fs::exists(folder.work() / "out/t10020/t10020.INI")) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    kill(child, c.signal_number);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), c.status);
    const std::string text = ReadFile(report);
    ASSERT_FALSE(text.empty());
    EXPECT_TRUE(text.ends_with("\n"));
    const std::vector<ReportRecord> records = ReadReport(report);
    EXPECT_LT(records.size(), static_cast<std::size_t>(kFiles));
    std::set<std::string> reported;
    for (const ReportRecord& record : records) {
      EXPECT_EQ(record.at("outcome"), "done");
      reported.insert(record.at("folder"));
    }
    // Every folder with an INI file in it is a file done, and reported.
    for (const std::string& name : FileNamesBelow(folder.work() / "out")) {
      if (name.ends_with(".INI")) {
        EXPECT_TRUE(reported.count("out/" + fs::path(name).parent_path().string())) << name;
      }
    }
    EXPECT_EQ(ReadFile(errors), "tunsnip-batch: " + std::to_string(records.size()) +
                                    " files: " + std::to_string(records.size()) +
                                    " done, 0 not AY, 0 not EMUL, 0 failed; interrupted, the rest "
                                    "not taken apart\n");
  }
}

}  // namespace
}  // namespace fixture
