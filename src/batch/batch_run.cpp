// The search runs on the calling thread and hands inputs to the workers; each
// finished input is reported in the order the search found it. Neither the
// inputs waiting nor the records waiting for an earlier one grow with the
// size of the archive: the search waits while too many are under way.
// Everything the command line and the report can be refused for is checked
// before any folder is made.
#include "batch/batch_run.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

#include "batch/batch_report.h"
#include "common/command_line.h"
#include "batch/file_run.h"
#include "batch/input_search.h"
#include "batch/status_stream.h"
#include "driver/run.h"
#include "io/file_access.h"
#include "io/folders.h"
#include "io/interruption.h"
#include "io/terminal.h"
#include "io/whole_files.h"

namespace batch {
namespace {

// Inputs under way per worker: enough that none waits for the search.
constexpr std::size_t kUnderWayPerJob = 64;


bool Interrupted() { return io::InterruptionStatus() != 0; }

// Where the report's lines go: standard output, or a file written beside its
// name and renamed into place when the batch ends, so that the name never
// holds half a report, nor anything of it before the checks were passed.
class ReportSink {
 public:
  explicit ReportSink(const std::string& path) : path_(path) {}

  std::optional<common::Failure> Open() {
    if (path_ == common::kStandardOutput) return std::nullopt;
    if (const auto failed = file_.Open(path_)) return Failure(*failed);
    return std::nullopt;
  }

  std::optional<common::Failure> Write(const std::string& line) {
    const auto failed =
        path_ == common::kStandardOutput ? io::WriteStandardOutput(line) : file_.Write(line);
    if (failed) return Failure(*failed);
    return std::nullopt;
  }

  std::optional<common::Failure> Close() {
    if (path_ == common::kStandardOutput) return std::nullopt;
    if (const auto failed = file_.Commit(true)) return Failure(*failed);
    return std::nullopt;
  }

 private:
  common::Failure Failure(const io::SystemError& error) const {
    return common::Failure{path_, "cannot write the report: " + error.text};
  }

  const std::string& path_;
  io::FileBeside file_;
};

// Where each finished record goes, in input order.
class Reporter {
 public:
  Reporter(ReportSink* report, const std::string& out_folder, StatusStream& status,
           std::size_t total)
      : report_(report), out_folder_(out_folder), status_(status), total_(total) {}

  void Take(const InputRecord& record) {
    counts_.Add(record);
    if (record.failure) {
      status_.Complain(*record.failure);
    } else if (record.outcome != Outcome::kDone) {
      status_.Tell(common::Failure{record.input.path, NotTakenApart(record)});
    }
    if (report_ != nullptr && !report_failed_) {
      if (const auto failed = report_->Write(ReportLine(record, out_folder_) + "\n")) {
        Failed(*failed);
      }
    }
    status_.Progress(++reported_, total_);
  }

  // Puts the report in place and returns the counts.
  const OutcomeCounts& Close() {
    if (report_ != nullptr && !report_failed_) {
      if (const auto failed = report_->Close()) Failed(*failed);
    }
    return counts_;
  }

 private:
  void Failed(const common::Failure& failure) {
    report_failed_ = true;
    status_.Complain(failure);
  }

  ReportSink* report_;
  const std::string& out_folder_;
  StatusStream& status_;
  const std::size_t total_;
  std::size_t reported_ = 0;
  bool report_failed_ = false;
  OutcomeCounts counts_;
};

class Pipeline {
 public:
  Pipeline(int jobs, const std::string& out_folder, const std::vector<std::string>& guarded,
           Reporter& reporter)
      : out_folder_(out_folder),
        guarded_(guarded),
        reporter_(reporter),
        most_under_way_(kUnderWayPerJob * static_cast<std::size_t>(jobs)) {
    for (int i = 0; i < jobs; ++i) workers_.emplace_back([this] { Work(); });
  }

  // Waits while too many inputs are under way. After an interruption no
  // input is added: every input ever added is started, so that the records
  // of those started are reported without a gap.
  void Add(BatchInput input) {
    std::unique_lock lock(mutex_);
    room_.wait(lock, [this] { return added_ - reported_ < most_under_way_ || Interrupted(); });
    if (Interrupted()) return;
    waiting_.push_back(Job{added_++, std::move(input)});
    work_.notify_one();
  }

  // Waits until the workers have finished what they started, and ended.
  void Finish() {
    {
      const std::lock_guard lock(mutex_);
      search_done_ = true;
      work_.notify_all();
    }
    for (std::thread& worker : workers_) worker.join();
  }

 private:
  struct Job {
    std::size_t number;
    BatchInput input;
  };

  void Work() {
    io::LeaveInterruptionsToOtherThreads();
    // The core's state for this worker's runs, gone before the thread ends.
    const driver::RunState state;
    for (;;) {
      std::unique_lock lock(mutex_);
      work_.wait(lock, [this] { return !waiting_.empty() || search_done_; });
      // What was not started stays so; the waiting inputs are the last added.
      if (Interrupted() && !waiting_.empty()) {
        added_ -= waiting_.size();
        waiting_.clear();
        room_.notify_all();
      }
      if (waiting_.empty()) break;
      Job job = std::move(waiting_.front());
      waiting_.pop_front();
      lock.unlock();
      InputRecord record = TakeApart(std::move(job.input), out_folder_, guarded_);
      lock.lock();
      finished_.emplace(job.number, std::move(record));
      for (auto next = finished_.find(reported_); next != finished_.end();
           next = finished_.find(reported_)) {
        reporter_.Take(next->second);
        finished_.erase(next);
        ++reported_;
      }
      // The search sleeps until half the room is free, not once per input.
      if (added_ - reported_ <= most_under_way_ / 2 || Interrupted()) room_.notify_one();
    }
  }

  const std::string& out_folder_;
  const std::vector<std::string>& guarded_;
  Reporter& reporter_;
  const std::size_t most_under_way_;
  std::mutex mutex_;
  std::condition_variable work_;
  std::condition_variable room_;
  std::deque<Job> waiting_;
  std::map<std::size_t, InputRecord> finished_;
  std::size_t added_ = 0;
  std::size_t reported_ = 0;
  bool search_done_ = false;
  std::vector<std::thread> workers_;
};

// The output folder and the folders it lies in, made where missing. Links on
// the way are the user's own and are followed.
std::optional<common::Failure> MakeOutFolder(const std::string& out_folder) {
  std::string path;
  if (const auto failed = io::MakeFolders("", out_folder, true, path)) {
    return common::Failure{path, "cannot make the output folder: " + failed->text};
  }
  return std::nullopt;
}

// The PATHs that lead somewhere; each other one is complained of.
std::vector<std::string> ExistingPaths(const BatchOptions& options, StatusStream& status) {
  std::vector<std::string> paths;
  for (const std::string& path : options.paths) {
    io::EntryKind kind = io::EntryKind::kMissing;
    if (const auto failed = io::KindOf(path, kind)) {
      status.Complain(common::Failure{path, "cannot tell what it is: " + failed->text});
    } else if (kind == io::EntryKind::kMissing) {
      status.Complain(common::Failure{path, io::NothingThereError().text});
    } else {
      paths.push_back(path);
    }
  }
  return paths;
}

bool IsAnInput(const std::vector<std::string>& paths, const std::string& out_folder,
               const std::function<bool(const std::string&)>& is_it) {
  bool found = false;
  SearchInputs(paths, DiskTree(out_folder),
               SearchEvents{[&](const BatchInput& input) { found = found || is_it(input.path); },
                            [](const common::Failure&) {}});
  return found;
}

// True when a file in `folder`, or in a folder below it, is where standard
// output goes: an output of the batch's could be it.
bool HoldsStandardOutput(const std::string& folder) {
  std::vector<io::FolderEntry> entries;
  if (io::ListFolder(folder, entries)) return false;
  for (const io::FolderEntry& entry : entries) {
    const std::string path = io::JoinPath(folder, entry.name);
    if (entry.kind == io::EntryKind::kFolder ? HoldsStandardOutput(path)
                                             : io::IsStandardOutput(path)) {
      return true;
    }
  }
  return false;
}

// Standard output redirected to a file takes the report where that file is
// none of the inputs and lies outside the output folder, as a named report.
std::optional<common::Failure> RefuseReportOnStandardOutput(const BatchOptions& options,
                                                            const std::vector<std::string>& paths) {
  const std::string& report = options.report_path;
  if (!io::StandardOutputIsOpen()) {
    return common::Failure{report, "standard output is closed: no report there"};
  }
  if (IsAnInput(paths, options.out_folder, io::IsStandardOutput)) {
    return common::Failure{report, "standard output goes to one of the inputs: no report there"};
  }
  if (HoldsStandardOutput(options.out_folder)) {
    return common::Failure{report, "standard output goes to a file in the output folder " +
                                       options.out_folder +
                                       ", where the batch's own files could replace it"};
  }
  return std::nullopt;
}

// The report replaces only a regular file that is none of the inputs and
// lies outside the output folder, where the batch's own files could replace
// it; files are compared by identity, whatever names lead to them.
std::optional<common::Failure> RefuseReportPlace(const BatchOptions& options,
                                                 const std::vector<std::string>& paths) {
  const std::string& report = options.report_path;
  if (report == common::kStandardOutput) return RefuseReportOnStandardOutput(options, paths);
  switch (io::KindAt(report)) {
    case io::EntryKind::kFolder:
      return common::Failure{report, "is a folder: no report there"};
    case io::EntryKind::kOther:
      return common::Failure{report,
                             "is a link, a device or a FIFO: the report replaces only a "
                             "regular file"};
    default:
      break;
  }
  if (io::FolderHolds(options.out_folder, report)) {
    return common::Failure{report, "lies in the output folder " + options.out_folder +
                                       ", where the batch's own files could replace it"};
  }
  if (!io::Exists(report)) return std::nullopt;
  if (IsAnInput(paths, options.out_folder,
                [&report](const std::string& input) { return io::IsSameFile(input, report); })) {
    return common::Failure{report, "is one of the inputs: no report there"};
  }
  return std::nullopt;
}

// The PATHs that are files inside the output folder, where another input's
// outputs could replace them: the runs must leave them alone.
std::vector<std::string> InputsInOutFolder(const BatchOptions& options,
                                           const std::vector<std::string>& paths) {
  std::vector<std::string> inside;
  for (const std::string& path : paths) {
    io::EntryKind kind = io::EntryKind::kMissing;
    if (!io::KindOf(path, kind) && kind == io::EntryKind::kFile &&
        io::FolderHolds(options.out_folder, path)) {
      inside.push_back(path);
    }
  }
  return inside;
}

std::size_t CountInputs(const BatchOptions& options, const std::vector<std::string>& paths) {
  std::size_t total = 0;
  SearchInputs(paths, DiskTree(options.out_folder),
               SearchEvents{[&total](BatchInput) { ++total; }, [](const common::Failure&) {}});
  return total;
}

}  // namespace

int RunBatch(const BatchOptions& options) {
  io::NoteInterruptions();
  // A progress line drawn into the report's own terminal would run into it.
  const bool report_on_terminal =
      options.report_path == common::kStandardOutput && io::StandardOutputGoesToTerminal();
  const bool show_progress = io::StandardErrorIsTerminal() && !report_on_terminal;
  StatusStream status(show_progress);
  const std::vector<std::string> paths = ExistingPaths(options, status);
  if (paths.empty()) return common::kFailed;
  std::optional<ReportSink> report;
  if (!options.report_path.empty()) {
    if (const auto refused = RefuseReportPlace(options, paths)) {
      status.Complain(*refused);
      return common::kFailed;
    }
    if (const auto failed = report.emplace(options.report_path).Open()) {
      status.Complain(*failed);
      return common::kFailed;
    }
  }
  if (const auto failed = MakeOutFolder(options.out_folder)) {
    status.Complain(*failed);
    return common::kFailed;
  }
  io::StartRunsInProcess();
  // Only a person needs the total; a log does without the second search.
  const std::size_t total = show_progress ? CountInputs(options, paths) : 0;
  Reporter reporter(report ? &*report : nullptr, options.out_folder, status, total);
  const std::vector<std::string> guarded = InputsInOutFolder(options, paths);
  Pipeline pipeline(options.jobs, options.out_folder, guarded, reporter);
  SearchInputs(paths, DiskTree(options.out_folder),
               SearchEvents{[&pipeline](BatchInput input) { pipeline.Add(std::move(input)); },
                            [&status](const common::Failure& failure) { status.Complain(failure); },
                            Interrupted});
  pipeline.Finish();
  const OutcomeCounts& counts = reporter.Close();
  const int interruption = io::InterruptionStatus();
  status.Finish("tunsnip-batch: " + counts.Summary() +
                (interruption != 0 ? "; interrupted, the rest not taken apart" : ""));
  if (interruption != 0) return interruption;
  return counts.AllDone() && !status.Complained() ? common::kDone : common::kFailed;
}

}  // namespace batch
