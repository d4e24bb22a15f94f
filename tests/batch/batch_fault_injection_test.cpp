// Every request of a batch made to fail in turn, with strace's fault
// injection: whatever fails, the batch ends by itself, changes no input, and
// a fault disturbs at most the one input whose request it hit. That input is
// reported failed with the fault's error, holding no more than a clean run
// leaves; every other is taken apart completely.
#include <gtest/gtest.h>

#include <fstream>
#include <iostream>
#include <regex>
#include <set>

#include "batch/batch_scenes.h"

namespace fixture {
namespace {

namespace fs = std::filesystem;

const std::set<std::string> kInjectable = {"read",  "write",      "openat", "lseek",
                                           "close", "newfstatat", "mkdir",  "getdents64"};
constexpr int kInjectedError = 5;  // EIO
// The batch's first request of its own: the look at its output folder.
constexpr std::string_view kOurStart = "newfstatat(AT_FDCWD, \"out\"";

// "PID name(" at the start of a line of strace -f; resumed calls were counted
// where they began.
const std::regex kCall(R"(^\d+ +(\w+)\()");

bool HaveStrace() { return std::system("strace -V >/dev/null 2>&1") == 0; }

struct Counts {
  std::map<std::string, int> before_start;
  std::map<std::string, int> ours;
  // The ordinal among ours of the request strace failed, 0 for none.
  int injected = 0;
  bool injected_before_start = false;
};

Counts ReadTrace(const fs::path& trace) {
  std::ifstream lines(trace);
  Counts counts;
  bool started = false;
  for (std::string line; std::getline(lines, line);) {
    std::smatch match;
    if (!std::regex_search(line, match, kCall)) continue;
    const std::string name = match[1];
    if (line.find(kOurStart) != std::string::npos) started = true;
    if (!kInjectable.count(name)) continue;
    const int ordinal = ++(started ? counts.ours : counts.before_start)[name];
    if (line.find("(INJECTED)") != std::string::npos) {
      counts.injected = ordinal;
      counts.injected_before_start = !started;
    }
  }
  return counts;
}

std::vector<std::string> Launcher(const fs::path& trace, const std::string& inject) {
  std::vector<std::string> launcher = {"strace", "-f", "-o", trace.string(), "-e",
                                       "trace=read,write,openat,lseek,close,newfstatat,mkdir,"
                                       "getdents64"};
  if (!inject.empty()) launcher.insert(launcher.end(), {"-e", "inject=" + inject});
  return launcher;
}

const std::map<std::string, Bytes>& Inputs() {
  static const std::map<std::string, Bytes> inputs = {
      {"in/a.ay", LayOutAy(SampleTune()).Build()},
      {"in/b.ay", LayOutAy(RepeatedBlocksTune()).Build()}};
  return inputs;
}

void WriteInputs(const ScratchFolder& folder) {
  for (const auto& [name, bytes] : Inputs()) folder.Write(name, bytes);
}

RunSetup BatchSetup(const ScratchFolder& folder, std::vector<std::string> launcher) {
  RunSetup setup{{"-j1", "-o", "out", "--report", (folder.root() / "r.jsonl").string(), "in"}};
  setup.program = Program::kBatch;
  setup.launcher = std::move(launcher);
  return setup;
}

// Each file the faulted run left is one the clean run left, holding the
// start of its bytes.
void ExpectNoMoreThanClean(const std::map<std::string, std::string>& files,
                           const std::map<std::string, std::string>& clean,
                           const std::string& what) {
  for (const auto& [name, content] : files) {
    const auto complete = clean.find(name);
    ASSERT_NE(complete, clean.end()) << what << ": unexpected " << name;
    EXPECT_EQ(complete->second.substr(0, content.size()), content) << what << ": " << name;
  }
}

TEST(BatchFaultInjection, AFaultDisturbsOnlyTheInputItHits) {
  if (!HaveStrace()) GTEST_SKIP() << "strace is not installed";
  Counts clean_counts;
  std::map<std::string, std::string> clean;
  {
    ScratchFolder folder;
    WriteInputs(folder);
    const RunResult run = folder.Run(BatchSetup(folder, Launcher(folder.root() / "trace", "")));
    ASSERT_EQ(run.status, 0) << run.errors;
    clean_counts = ReadTrace(folder.root() / "trace");
    clean = folder.Files();
  }
  std::set<std::string> kinds;
  for (const auto& [name, count] : clean_counts.ours) kinds.insert(name);
  ASSERT_EQ(kinds, kInjectable) << "the batch no longer makes every kind of request meant to fail";

  int runs = 0;
  for (const auto& [name, count] : clean_counts.ours) {
    int before = clean_counts.before_start[name];
    for (int ordinal = 1; ordinal <= count; ++ordinal) {
      const std::string what = name + " #" + std::to_string(ordinal);
      std::optional<ScratchFolder> folder;
      RunResult run;
      // A start-up that varies (a sanitizer's) moves the fault; the trace
      // tells, and the run is repeated with the new count.
      for (int attempt = 0; attempt < 5; ++attempt) {
        folder.emplace();
        WriteInputs(*folder);
        const fs::path trace = folder->root() / "trace";
        const std::string inject =
            name + ":error=EIO:when=" + std::to_string(before + ordinal);
        run = folder->Run(BatchSetup(*folder, Launcher(trace, inject)));
        Counts seen = ReadTrace(trace);
        if (!seen.injected_before_start && seen.before_start[name] == before) break;
        before = seen.before_start[name];
      }
      ++runs;
      EXPECT_EQ(run.signal, 0) << what;
      EXPECT_TRUE(run.status == 0 || run.status == 1) << what << ": " << run.status;
      const auto files = folder->Files();
      for (const auto& [input, bytes] : Inputs()) {
        EXPECT_EQ(files.count(input) ? files.at(input) : "", AsText(bytes)) << what;
      }
      const std::vector<ReportRecord> records = ReadReport(folder->root() / "r.jsonl");
      int disturbed = 0;
      for (const ReportRecord& record : records) {
        const fs::path out = FolderOf(*folder, record);
        const auto left = FilesBelow(out);
        std::map<std::string, std::string> clean_here;
        for (const auto& [path, content] : clean) {
          const std::string prefix = record.at("folder") + "/";
          if (path.starts_with(prefix)) clean_here[path.substr(prefix.size())] = content;
        }
        if (record.at("outcome") == "done") {
          EXPECT_EQ(left, clean_here) << what << ": " << record.at("input");
          continue;
        }
        ++disturbed;
        EXPECT_EQ(record.at("outcome"), "failed") << what;
        EXPECT_EQ(record.at("status"), std::to_string(kInjectedError)) << what;
        ExpectNoMoreThanClean(left, clean_here, what);
      }
      EXPECT_LE(disturbed, 1) << what;
      if (records.size() == Inputs().size() && disturbed == 0) {
        EXPECT_TRUE(run.status == 0 || run.errors.find("cannot") != std::string::npos) << what;
      }
      if (run.status == 0) {
        EXPECT_EQ(records.size(), Inputs().size()) << what;
        EXPECT_EQ(disturbed, 0) << what;
      }
    }
  }
  std::cout << "[ inject   ] " << runs << " batches, one request failing in each\n";
}

}  // namespace
}  // namespace fixture
