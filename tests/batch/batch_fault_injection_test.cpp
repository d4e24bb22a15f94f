// Every request of a batch on the scene's files and folders made to fail in
// turn, with strace's fault injection: whatever fails, the batch ends by itself, changes no input,
// and a fault disturbs at most the one input whose request it hit. That input is reported failed
// with the fault's error, holding no more than a clean run leaves; every other is taken apart
// completely.
#include <gtest/gtest.h>

#include <fstream>
#include <iostream>
#include <regex>
#include <set>
#include <tuple>

#include "batch/batch_scenes.h"

namespace fixture {
namespace {

namespace fs = std::filesystem;

// No lseek: each input is read whole as it opens, and its seeks are memory's.
const std::set<std::string> kInjectable = {"read",       "write", "openat",    "close",
                                           "newfstatat", "mkdir", "getdents64"};
constexpr int kInjectedError = 5;  // EIO
constexpr std::string_view kTraced =
    "trace=read,write,openat,lseek,close,newfstatat,mkdir,getdents64";

// A file or folder of the scene's that the batch works on, and every name by
// which a request of the clean run reached it: strace's -P picks requests by
// those, so that the runtime's own (a sanitizer's, the loader's) never fail.
struct Target {
  // Its path below the scratch root: every run has a root of its own.
  std::string below_root;
  // The relative names requests gave it ("in/a.ay", "a.INI" in its folder).
  std::set<std::string> relative_names;
  // Requests of each kind on it, in the thread that made the most of them;
  // strace numbers invocations per thread.
  std::map<std::string, int> requests;
};

// "TID name(ARGS) = RESULT" of strace -f -y: the path a request works on, as
// the absolute path of its descriptor or folder joined with its name argument.
// Empty when it is none of the scene's.
std::string TargetOf(const std::string& name, const std::string& args, const fs::path& work,
                     std::string& literal) {
  static const std::regex kDescriptor(R"(^[^<,]*<([^>]*)>)");
  static const std::regex kNamed(R"(^[^,]*, \"([^\"]*)\")");
  static const std::regex kFirstName(R"(^\"([^\"]*)\")");
  std::smatch match;
  std::string folder;
  if (std::regex_search(args, match, kDescriptor)) folder = match[1];
  literal.clear();
  if (name == "mkdir" && std::regex_search(args, match, kFirstName)) {
    literal = match[1];
    folder = work.string();
  } else if ((name == "openat" || name == "newfstatat") && std::regex_search(args, match, kNamed)) {
    literal = match[1];
  }
  if (literal.empty()) return folder;
  return literal.front() == '/' ? literal : folder + "/" + literal;
}

std::map<std::string, Target> ReadTargets(const fs::path& trace, const fs::path& root,
                                          const fs::path& work) {
  static const std::regex kCall(R"(^(\d+) +(\w+)\((.*)$)");
  std::ifstream lines(trace);
  std::map<std::string, Target> targets;
  std::map<std::tuple<std::string, std::string, std::string>, int> per_thread;
  for (std::string line; std::getline(lines, line);) {
    std::smatch match;
    if (!std::regex_search(line, match, kCall) || !kInjectable.count(match[2])) continue;
    const std::string name = match[2];
    std::string literal;
    const std::string target = TargetOf(name, match[3], work, literal);
    if (!target.starts_with(root.string() + "/")) continue;
    const std::string below_root = target.substr(root.string().size() + 1);
    Target& entry = targets[below_root];
    entry.below_root = below_root;
    if (!literal.empty() && literal.front() != '/') entry.relative_names.insert(literal);
    const int count = ++per_thread[{match[1], target, name}];
    entry.requests[name] = std::max(entry.requests[name], count);
  }
  return targets;
}

std::vector<std::string> Launcher(const fs::path& root, const fs::path& trace, const Target* target,
                                  const std::string& inject) {
  std::vector<std::string> launcher = {
      "strace", "-f", "-y", "-o", trace.string(), "-e", std::string(kTraced)};
  if (target != nullptr) {
    launcher.insert(launcher.end(), {"-P", (root / target->below_root).string()});
    for (const std::string& name : target->relative_names) {
      launcher.insert(launcher.end(), {"-P", name});
    }
    launcher.insert(launcher.end(), {"-e", "inject=" + inject});
  }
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

// The batch ended by itself, changed no input, and left every input done as
// in the clean run but at most one, which failed with the fault's error and
// holds no more than the clean run left.
void ExpectOnlyTheInputHitDisturbed(const ScratchFolder& folder, const RunResult& run,
                                    const std::map<std::string, std::string>& clean,
                                    const std::string& what) {
  EXPECT_EQ(run.signal, 0) << what;
  EXPECT_TRUE(run.status == 0 || run.status == 1) << what << ": " << run.status;
  const auto files = folder.Files();
  for (const auto& [input, bytes] : Inputs()) {
    EXPECT_EQ(files.count(input) ? files.at(input) : "", AsText(bytes)) << what;
  }
  const std::vector<ReportRecord> records = ReadReport(folder.root() / "r.jsonl");
  int disturbed = 0;
  for (const ReportRecord& record : records) {
    const auto left = FilesBelow(FolderOf(folder, record));
    std::map<std::string, std::string> clean_here;
    const std::string prefix = record.at("folder") + "/";
    for (const auto& [path, content] : clean) {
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
  if (run.status == 0) {
    EXPECT_EQ(records.size(), Inputs().size()) << what;
    EXPECT_EQ(disturbed, 0) << what;
  } else if (disturbed == 0) {
    EXPECT_NE(run.errors.find("cannot"), std::string::npos) << what << ": " << run.errors;
  }
}

TEST(BatchFaultInjection, AFaultDisturbsOnlyTheInputItHits) {
  if (!HaveStrace()) GTEST_SKIP() << "strace is not installed";
  std::map<std::string, Target> targets;
  std::map<std::string, std::string> clean;
  {
    ScratchFolder folder;
    WriteInputs(folder);
    const RunResult run = folder.Run(
        BatchSetup(folder, Launcher(folder.root(), folder.root() / "trace", nullptr, "")));
    ASSERT_EQ(run.status, 0) << run.errors;
    targets = ReadTargets(folder.root() / "trace", folder.root(), folder.work());
    clean = folder.Files();
  }
  std::set<std::string> kinds;
  for (const auto& [path, target] : targets) {
    for (const auto& [name, count] : target.requests) kinds.insert(name);
  }
  ASSERT_EQ(kinds, kInjectable) << "the batch no longer makes every kind of request meant to fail";

  int runs = 0;
  for (const auto& [path, target] : targets) {
    for (const auto& [name, count] : target.requests) {
      for (int ordinal = 1; ordinal <= count; ++ordinal) {
        const std::string what =
            name + " #" + std::to_string(ordinal) + " on " + fs::path(path).filename().string();
        ScratchFolder folder;
        WriteInputs(folder);
        const fs::path trace = folder.root() / "trace";
        const RunResult run = folder.Run(
            BatchSetup(folder, Launcher(folder.root(), trace, &target,
                                        name + ":error=EIO:when=" + std::to_string(ordinal))));
        ++runs;
        ASSERT_NE(ReadFile(trace).find("(INJECTED)"), std::string::npos) << what << " never failed";
        ExpectOnlyTheInputHitDisturbed(folder, run, clean, what);
        // An input's reads are its run's own: one that fails fails that
        // input, as it fails tunsnip alone, and is never read again instead.
        for (const auto& [input, bytes] : Inputs()) {
          if (name != "read" || !path.ends_with("/" + input)) continue;
          for (const ReportRecord& record : ReadReport(folder.root() / "r.jsonl")) {
            if (record.at("input") != input) continue;
            EXPECT_EQ(record.at("outcome"), "failed") << what;
            EXPECT_EQ(record.at("status"), std::to_string(kInjectedError)) << what;
          }
        }
      }
    }
  }
  std::cout << "[ inject   ] " << runs << " batches, one request failing in each\n";
}

}  // namespace
}  // namespace fixture
