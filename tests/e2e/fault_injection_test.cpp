// Every file and console request of a real run made to fail in turn, with
// strace's fault injection: each time the run must end with that error, and
// leave only what the requests before it made.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <optional>
#include <regex>
#include <set>
#include <sstream>

#include "support/scenes.h"

namespace fixture {
namespace {

namespace fs = std::filesystem;

// The requests of the file access; anything else (memory, start-up) is not ours.
const std::set<std::string> kInjectable = {"read",  "write", "openat",
                                           "lseek", "close", "newfstatat"};
constexpr int kInjectedError = 5;  // EIO, which no request here meets by itself
// Our own requests begin with the check of standard output; what comes before
// is the loader's and the runtime's.
constexpr std::string_view kOurStart = "fcntl(1, F_GETFD)";

struct Request {
  std::string name;
  int ordinal = 0;      // among our own requests of the same name, from 1
  int since_exec = 0;   // the same, counted from the start of the process
  int descriptor = -1;  // the one it works on, or the one openat returned
  std::string path;     // for openat and newfstatat by name
};

// One strace line: the request's name, its first argument, the path it names
// (if any) and its result.
const std::regex kCall(R"(^(\w+)\((\w+)(?:, \"([^\"]*)\")?.* = (-?\d+))");

// Requests of one name in a trace: how many came before our own (a sanitized
// build reads a varying number of times before main), and the ordinal among
// ours of the one that strace made fail.
struct InjectedTrace {
  int before_start = 0;
  int injected = 0;
};

InjectedTrace ReadInjectedTrace(const fs::path& trace, const std::string& name) {
  std::ifstream lines(trace);
  InjectedTrace seen;
  bool started = false;
  int after_start = 0;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind(kOurStart, 0) == 0) started = true;
    if (line.rfind(name + "(", 0) != 0) continue;
    if (!started) {
      ++seen.before_start;
      continue;
    }
    ++after_start;
    if (line.find("(INJECTED)") != std::string::npos) seen.injected = after_start;
  }
  return seen;
}

// Traces a clean run and returns our own requests.
std::vector<Request> TraceRequests(const ScratchFolder& folder, const std::string& argument,
                                   RunResult& run) {
  const fs::path trace = folder.root() / "trace";
  RunSetup setup{{argument}};
  setup.launcher = {"strace", "-o", trace.string(), "-e",
                    "trace=read,write,openat,lseek,close,newfstatat,fcntl"};
  run = folder.Run(setup);
  std::ifstream lines(trace);
  std::map<std::string, int> seen;
  std::map<std::string, int> seen_since_exec;
  // A sanitizer's runtime makes requests of its own, on a pipe it opened:
  // those are counted, since strace counts them, but not failed.
  std::set<int> our_descriptors = {0, 1, 2};
  std::vector<Request> requests;
  bool started = false;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind(kOurStart, 0) == 0) started = true;
    std::smatch match;
    if (!std::regex_search(line, match, kCall)) continue;
    const std::string name = match[1];
    const int since_exec = ++seen_since_exec[name];
    if (!started || !kInjectable.count(name)) continue;
    Request request{name, ++seen[name], since_exec};
    if (name == "openat" || name == "newfstatat") request.path = match[3];
    const std::string first = match[2];
    if (name == "openat") {
      request.descriptor = std::stoi(match[4]);
      our_descriptors.insert(request.descriptor);
    } else if (std::isdigit(static_cast<unsigned char>(first[0]))) {
      request.descriptor = std::stoi(first);
      if (!our_descriptors.count(request.descriptor)) continue;
      if (name == "close") our_descriptors.erase(request.descriptor);
    }
    requests.push_back(request);
  }
  return requests;
}

// Runs the program on `input` in a fresh folder with `request` failing.
// strace counts a request by its ordinal since the process began, so a
// start-up that varies can move the fault; the trace tells where it landed,
// and the run is repeated, afresh, until it lands on the request meant.
// False if it never did.
bool RunWithFault(const Bytes& input, const std::string& argument, const Request& request,
                  std::optional<ScratchFolder>& folder, RunResult& run) {
  int before_start = request.since_exec - request.ordinal;
  // A sanitizer's start-up reads /proc/self/maps a varying number of times,
  // often one of two counts at random: enough attempts that both come up.
  for (int attempt = 0; attempt < 20; ++attempt) {
    folder.emplace();
    folder->Write(argument, input);
    const fs::path trace = folder->root() / "injected-trace";
    RunSetup setup{{argument}};
    setup.launcher = {"strace",
                      "-o",
                      trace.string(),
                      "-e",
                      "trace=" + request.name + ",fcntl",
                      "-e",
                      "inject=" + request.name +
                          ":error=EIO:when=" + std::to_string(before_start + request.ordinal)};
    run = folder->Run(setup);
    const InjectedTrace seen = ReadInjectedTrace(trace, request.name);
    if (seen.before_start == before_start && seen.injected == request.ordinal) return true;
    std::cout << "[ retry    ] " << request.name << " #" << request.ordinal << ": start-up made "
              << seen.before_start << " such requests, not " << before_start
              << ", so the fault landed on our #" << seen.injected
              << "; repeating with the new count\n";
    before_start = seen.before_start;
  }
  return false;
}

void FailEachRequestInTurn(const Bytes& input, const std::string& argument) {
  RunResult complete;
  std::vector<Request> requests;
  std::map<std::string, std::string> complete_files;
  {
    ScratchFolder folder;
    folder.Write(argument, input);
    requests = TraceRequests(folder, argument, complete);
    ASSERT_EQ(complete.status, 0);
    complete_files = folder.Files();
  }
  ASSERT_GT(requests.size(), 20u);
  const std::string ini_name = argument.substr(0, argument.rfind('.')) + ".INI";
  // A request that changed its name (statx for newfstatat, say) would
  // otherwise drop out of the test unseen.
  std::set<std::string> kinds;
  for (const Request& request : requests) kinds.insert(request.name);
  ASSERT_EQ(kinds, kInjectable) << "the run no longer makes every kind of request meant to fail";
  // A complete run closes every file it opened, each BIN file before the next
  // is opened; the descriptor numbers show it.
  std::set<int> open_now;
  for (const Request& request : requests) {
    if (request.name == "openat") {
      EXPECT_TRUE(open_now.insert(request.descriptor).second) << "descriptor reused while open";
      EXPECT_LE(open_now.size(), 3u) << request.path << " opened while more files are open";
    } else if (request.name == "close") {
      open_now.erase(request.descriptor);
    }
  }
  EXPECT_TRUE(open_now.empty()) << open_now.size() << " files left open";
  // The INI file is closed, with its last piece, before the AY file.
  const auto close_of = [&](const std::string& path) {
    const auto opened = std::find_if(requests.begin(), requests.end(), [&](const Request& r) {
      return r.name == "openat" && r.path == path;
    });
    const auto closed = std::find_if(opened, requests.end(), [&](const Request& r) {
      return r.name == "close" && r.descriptor == opened->descriptor;
    });
    return closed - requests.begin();
  };
  EXPECT_LT(close_of(ini_name), close_of(argument));
  const std::string& complete_ini = complete_files.at(ini_name);

  // The file each request works on, and where each output was opened.
  std::map<int, std::string> open_names = {{1, "standard output"}};
  std::vector<std::string> target(requests.size());
  std::map<std::string, std::size_t> opened_at;
  for (std::size_t i = 0; i < requests.size(); ++i) {
    if (requests[i].name == "openat") {
      opened_at.emplace(requests[i].path, i);
      open_names[requests[i].descriptor] = requests[i].path;
    }
    if (requests[i].descriptor >= 0) target[i] = open_names[requests[i].descriptor];
  }

  std::cout << "[ inject   ] " << argument << ": " << requests.size() << " requests\n";
  for (std::size_t i = 0; i < requests.size(); ++i) {
    const Request& request = requests[i];
    const std::string what = request.name + " #" + std::to_string(request.ordinal) + " (" +
                             (request.path.empty() ? target[i] : request.path) + ")";
    std::optional<ScratchFolder> folder;
    RunResult run;
    ASSERT_TRUE(RunWithFault(input, argument, request, folder, run)) << what << " never failed";
    EXPECT_EQ(run.status, kInjectedError) << what;

    if (request.descriptor == 1 && request.name != "openat") {
      // The console itself failed at the end: its text is lost, no line follows.
      EXPECT_EQ(run.console.find("Runtime error"), std::string::npos) << what;
    } else {
      EXPECT_TRUE(EndsWithFailureLine(run.console, kInjectedError)) << what << "\n" << run.console;
      const std::string before = BeforeFailureLine(run.console);
      EXPECT_EQ(complete.console.substr(0, before.size()), before) << what;
    }

    const auto files = folder->Files();
    EXPECT_EQ(files.at(argument), AsText(input)) << what;
    if (files.count(ini_name)) {
      const std::string& ini = files.at(ini_name);
      EXPECT_EQ(complete_ini.substr(0, ini.size()), ini) << what;
      EXPECT_TRUE(ini.size() % 128 == 0 || ini == complete_ini) << what << ": " << ini.size();
    }
    for (const auto& [name, content] : complete_files) {
      if (name == argument || name == ini_name) continue;
      const std::size_t opened = opened_at.at(name);
      if (opened >= i) {
        EXPECT_FALSE(files.count(name)) << what << ": " << name << " made after the failure";
      } else if (request.name == "write" && target[i] == name) {
        EXPECT_EQ(files.at(name), "") << what;
      } else {
        EXPECT_EQ(files.count(name) ? files.at(name) : "<missing>", content)
            << what << ": " << name;
      }
    }
    for (const auto& [name, content] : files) {
      EXPECT_TRUE(complete_files.count(name)) << what << ": unexpected " << name;
    }
  }
}

TEST(FaultInjection, SampleTune) {
  if (!HaveStrace()) GTEST_SKIP() << "strace is not installed";
  FailEachRequestInTurn(LayOutAy(SampleTune()).Build(), "tune.ay");
}

TEST(FaultInjection, RepeatedBlocks) {
  if (!HaveStrace()) GTEST_SKIP() << "strace is not installed";
  FailEachRequestInTurn(LayOutAy(RepeatedBlocksTune()).Build(), "rep.ay");
}

}  // namespace
}  // namespace fixture
