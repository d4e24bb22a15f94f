// What the batch never does: write through a link, a device or a FIFO that
// stands where one of its outputs goes (nothing outside the output folder is
// touched), or leave a report line half written when it is interrupted.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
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

// A second run over the first's folders replaces its files with new ones:
// another name of one of them (a hard link to a file outside, to another
// input, a snapshot made with cp -al) keeps the bytes it had.
TEST(BatchSafety, ARerunReplacesItsFilesWithoutWritingThroughThem) {
  struct Case {
    const char* what;
    std::function<void(const fs::path& work)> link;
    std::string linked;  // below work(), with the bytes it must keep
  };
  const std::vector<Case> cases = {
      {"a hard link to a file outside",
       [](const fs::path& work) {
         fs::remove(work / "out/x/x_0_2.BIN");
         fs::create_hard_link(work / "precious.txt", work / "out/x/x_0_2.BIN");
       },
       "precious.txt"},
      {"a hard link to another input",
       [](const fs::path& work) {
         fs::remove(work / "out/x/x_0_1.BIN");
         fs::create_hard_link(work / "arc/y.ay", work / "out/x/x_0_1.BIN");
       },
       "arc/y.ay"},
      {"a snapshot made with cp -al",
       [](const fs::path& work) {
         fs::copy(work / "out", work / "backup",
                  fs::copy_options::recursive | fs::copy_options::create_hard_links);
         // What the snapshot must keep, whatever the rerun writes.
         std::ofstream(work / "out/x/x.INI", std::ios::app) << "edited";
       },
       "backup/x/x.INI"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchFolder folder;
    folder.Write("arc/x.ay", TwoBlockTune(1));
    folder.Write("arc/y.ay", TwoBlockTune(2));
    folder.Write("precious.txt", std::string("keep"));
    ASSERT_EQ(RunBatch(folder, {"arc"}).run.status, 0);
    const auto first = FilesBelow(folder.work() / "out");
    c.link(folder.work());
    const std::string kept = ReadFile(folder.work() / c.linked);
    const BatchRun again = RunBatch(folder, {"arc"});
    EXPECT_EQ(again.run.status, 0) << again.run.errors;
    EXPECT_EQ(FilesBelow(folder.work() / "out"), first);
    EXPECT_EQ(ReadFile(folder.work() / c.linked), kept);
  }
}

// A PATH that is a FIFO no one writes, or a device, is refused at once as
// tunsnip refuses a pipe, and the batch goes on; nothing is left behind.
TEST(BatchSafety, AnInputThatIsNoRegularFileIsNotWaitedFor) {
  ScratchFolder folder;
  folder.Write("x.ay", TwoBlockTune(1));
  ASSERT_EQ(mkfifo((folder.work() / "f.ay").c_str(), 0666), 0);
  // The device /dev/zero is, under a name of the archive's.
  if (mknod((folder.work() / "zero.ay").c_str(), S_IFCHR | 0666, makedev(1, 5)) != 0) {
    GTEST_SKIP() << "no device node can be made here";
  }
  RunSetup setup;
  setup.launcher = {"timeout", "20"};
  const BatchRun batch = RunBatch(folder, {"f.ay", "zero.ay", "x.ay"}, setup);
  EXPECT_EQ(batch.run.status, 1);
  ASSERT_EQ(batch.records.size(), 3u);
  EXPECT_EQ(batch.records[0].at("status"), "29");
  EXPECT_EQ(batch.records[1].at("status"), "19");
  EXPECT_EQ(batch.records[2].at("outcome"), "done");
  EXPECT_TRUE(batch.run.errors.starts_with(
      "tunsnip-batch: f.ay: failed with status 29 (Illegal seek): Runtime error"))
      << batch.run.errors;
  for (const std::string& name : FileNamesBelow(folder.root())) {
    EXPECT_EQ(name.find(".new-"), std::string::npos) << name;
  }
}

// The report on standard output goes nowhere the batch reads or writes: not
// into an input, nor into a file of the output folder.
TEST(BatchSafety, TheReportOnStandardOutputIsComparedWithEveryFileOfTheRun) {
  struct Case {
    std::string console;  // where standard output is appended, below work()
    std::string said;     // after "tunsnip-batch: -: "
  };
  const std::vector<Case> cases = {
      {"arc/t.ay", "standard output goes to one of the inputs: no report there"},
      {"out/t/t.INI",
       "standard output goes to a file in the output folder out, where the batch's own files "
       "could replace it"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.console);
    ScratchFolder folder;
    folder.Write("arc/t.ay", TwoBlockTune(1));
    ASSERT_EQ(RunBatch(folder, {"arc"}).run.status, 0);
    const auto before = folder.Files();
    RunSetup setup{{"-o", "out", "--report", "-", "arc"}};
    setup.program = Program::kBatch;
    setup.console_path = folder.work() / c.console;
    setup.redirect = RunSetup::Redirect::kAppend;
    const RunResult run = folder.Run(setup);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.errors, "tunsnip-batch: -: " + c.said + "\n");
    EXPECT_EQ(folder.Files(), before);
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

// A signal that would end the process, in the middle of a batch: the files
// under way end, no new one starts, every record is a whole line, every file
// done has its record, the summary says so, and the status tells which signal
// came first; one that follows changes none of it.
TEST(BatchSafety, AnInterruptedBatchReportsEveryFileItFinished) {
  struct Case {
    int signal_number;
    int status;
    int second_signal = 0;
  };
  for (const Case& c :
       {Case{SIGINT, 130}, Case{SIGTERM, 143}, Case{SIGHUP, 129}, Case{SIGQUIT, 131},
        Case{SIGUSR1, 138}, Case{SIGALRM, 142}, Case{SIGINT, 130, SIGTERM}}) {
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
    if (c.second_signal != 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      kill(child, c.second_signal);
    }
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
    // Every folder with an INI file in it is a file done, and reported; the
    // inputs not started have no folder; nothing is left half made.
    std::set<std::string> folders;
    for (const std::string& name : FileNamesBelow(folder.work() / "out")) {
      folders.insert("out/" + fs::path(name).parent_path().string());
      if (name.ends_with(".INI")) {
        EXPECT_TRUE(reported.count("out/" + fs::path(name).parent_path().string())) << name;
      }
    }
    EXPECT_EQ(folders, reported);
    for (const std::string& name : FileNamesBelow(folder.root())) {
      EXPECT_EQ(name.find(".new-"), std::string::npos) << name;
    }
    EXPECT_EQ(ReadFile(errors), "tunsnip-batch: " + std::to_string(records.size()) +
                                    " files: " + std::to_string(records.size()) +
                                    " done, 0 not AY, 0 not EMUL, 0 failed; interrupted, the rest "
                                    "not taken apart\n");
  }
}

}  // namespace
}  // namespace fixture
