// The search runs on the calling thread and hands inputs to the workers; each
// finished input is reported in the order the search found it. Neither the
// inputs waiting nor the records waiting for an earlier one grow with the
// size of the archive: the search waits while too many are under way.
#include "batch/batch_run.h"

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

#include "batch/batch_report.h"
#include "batch/file_run.h"
#include "batch/input_search.h"
#include "batch/status_stream.h"
#include "io/file_access.h"
#include "io/folders.h"
#include "io/terminal.h"
#include "io/whole_files.h"

namespace batch {
namespace {

// Inputs under way per worker: enough that none waits for the search.
constexpr std::size_t kUnderWayPerJob = 64;

// After a failed request of the C library, which leaves its reason in errno.
BatchFailure ReportNotWritten(const std::string& report_path) {
  return BatchFailure{report_path, std::string("cannot write the report: ") + std::strerror(errno)};
}

// Where each finished record goes, in input order.
class Reporter {
 public:
  Reporter(std::FILE* report, const std::string& report_path, const std::string& out_folder,
           StatusStream& status, std::size_t total)
      : report_(report),
        report_path_(report_path),
        out_folder_(out_folder),
        status_(status),
        total_(total) {}

  void Take(const InputRecord& record) {
    counts_.Add(record);
    if (record.failure) status_.Complain(*record.failure);
    if (report_ != nullptr) {
      const std::string line = ReportLine(record, out_folder_) + "\n";
      if (std::fwrite(line.data(), 1, line.size(), report_) != line.size()) ReportFailed();
    }
    status_.Progress(++reported_, total_);
  }

  // Closes the report and returns the counts.
  const OutcomeCounts& Close() {
    if (report_ != nullptr) {
      const bool flushed = std::fflush(report_) == 0 && std::ferror(report_) == 0;
      const bool closed = report_ == stdout || std::fclose(report_) == 0;
      if (!flushed || !closed) ReportFailed();
      report_ = nullptr;
    }
    return counts_;
  }

 private:
  void ReportFailed() {
    if (report_failed_) return;
    report_failed_ = true;
    status_.Complain(ReportNotWritten(report_path_));
  }

  std::FILE* report_;
  const std::string& report_path_;
  const std::string& out_folder_;
  StatusStream& status_;
  const std::size_t total_;
  std::size_t reported_ = 0;
  bool report_failed_ = false;
  OutcomeCounts counts_;
};

class Pipeline {
 public:
  Pipeline(int jobs, const std::string& out_folder, Reporter& reporter)
      : out_folder_(out_folder),
        reporter_(reporter),
        most_under_way_(kUnderWayPerJob * static_cast<std::size_t>(jobs)),
        jobs_(jobs) {
    for (int i = 0; i < jobs; ++i) std::thread([this] { Work(); }).detach();
  }

  // Waits while too many inputs are under way.
  void Add(BatchInput input) {
    std::unique_lock lock(mutex_);
    room_.wait(lock, [this] { return added_ - reported_ < most_under_way_; });
    waiting_.push_back(Job{added_++, std::move(input)});
    work_.notify_one();
  }

  // Waits until the workers have finished what is under way.
  void Finish() {
    std::unique_lock lock(mutex_);
    search_done_ = true;
    work_.notify_all();
    all_idle_.wait(lock, [this] { return idle_ == jobs_; });
  }

 private:
  struct Job {
    std::size_t number;
    BatchInput input;
  };

  void Work() {
    for (;;) {
      std::unique_lock lock(mutex_);
      work_.wait(lock, [this] { return !waiting_.empty() || search_done_; });
      if (waiting_.empty()) break;
      Job job = std::move(waiting_.front());
      waiting_.pop_front();
      lock.unlock();
      InputRecord record = TakeApart(std::move(job.input), out_folder_);
      lock.lock();
      finished_.emplace(job.number, std::move(record));
      for (auto next = finished_.find(reported_); next != finished_.end();
           next = finished_.find(reported_)) {
        reporter_.Take(next->second);
        finished_.erase(next);
        ++reported_;
      }
      // The search sleeps until half the room is free, not once per input.
      if (added_ - reported_ <= most_under_way_ / 2) room_.notify_one();
    }
    {
      // Notified under the lock: once it is released, Finish may return and
      // the pipeline be gone.
      const std::lock_guard lock(mutex_);
      ++idle_;
      all_idle_.notify_one();
    }
    SleepUntilTheProcessEnds();
  }

  // The Windows runtime frees a thread's thread_local block before it runs the
  // destructors of the objects in it, and the core's state is thread_local: a
  // worker that ended would corrupt the heap. So no worker ends; the process
  // ends around them, and with it their state.
  [[noreturn]] static void SleepUntilTheProcessEnds() {
    for (;;) std::this_thread::sleep_for(std::chrono::hours(24));
  }

  const std::string& out_folder_;
  Reporter& reporter_;
  const std::size_t most_under_way_;
  std::mutex mutex_;
  std::condition_variable work_;
  std::condition_variable room_;
  std::condition_variable all_idle_;
  std::deque<Job> waiting_;
  std::map<std::size_t, InputRecord> finished_;
  std::size_t added_ = 0;
  std::size_t reported_ = 0;
  bool search_done_ = false;
  const int jobs_;
  int idle_ = 0;
};

// The output folder and the folders it lies in, made where missing. Links on
// the way are the user's own and are followed.
std::optional<BatchFailure> MakeOutFolder(const std::string& out_folder) {
  for (std::size_t end = 0; end != std::string::npos;) {
    end = out_folder.find_first_of(std::string("/") + io::kFolderSeparator, end + 1);
    const std::string path = out_folder.substr(0, end);
    io::EntryKind kind = io::EntryKind::kMissing;
    if (!io::KindOf(path, kind) && kind == io::EntryKind::kFolder) continue;
    if (const auto failed = io::MakeFolder(path)) {
      return BatchFailure{path, "cannot make the output folder: " + failed->text};
    }
  }
  return std::nullopt;
}

// An existing file named for the report may be one of the inputs, which the
// report must not overwrite. Only inputs of its name are looked at closely.
bool ReportIsAnInput(const BatchOptions& options) {
  if (!io::Exists(options.report_path)) return false;
  const std::string key = io::FolderKey(io::LastPart(options.report_path));
  bool found = false;
  SearchInputs(options.paths, options.out_folder,
               SearchEvents{[&](const BatchInput& input) {
                              found = found || (io::FolderKey(input.name) == key &&
                                                io::IsSameFile(input.path, options.report_path));
                            },
                            [](const BatchFailure&) {}});
  return found;
}

std::size_t CountInputs(const BatchOptions& options) {
  std::size_t total = 0;
  SearchInputs(options.paths, options.out_folder,
               SearchEvents{[&total](BatchInput) { ++total; }, [](const BatchFailure&) {}});
  return total;
}

}  // namespace

int RunBatch(const BatchOptions& options) {
  StatusStream status(io::StandardErrorIsTerminal());
  if (!options.report_path.empty() && options.report_path != "-" && ReportIsAnInput(options)) {
    status.Complain(BatchFailure{options.report_path, "is one of the inputs: no report there"});
    return kIncomplete;
  }
  if (const auto failed = MakeOutFolder(options.out_folder)) {
    status.Complain(*failed);
    return kIncomplete;
  }
  std::FILE* report = nullptr;
  if (options.report_path == "-") {
    report = stdout;
  } else if (!options.report_path.empty()) {
    report = std::fopen(options.report_path.c_str(), "wb");
    if (report == nullptr) {
      status.Complain(ReportNotWritten(options.report_path));
      return kIncomplete;
    }
  }
  io::StartRunsInProcess();
  // Only a person needs the total; a log does without the second search.
  const std::size_t total = io::StandardErrorIsTerminal() ? CountInputs(options) : 0;
  Reporter reporter(report, options.report_path, options.out_folder, status, total);
  Pipeline pipeline(options.jobs, options.out_folder, reporter);
  SearchInputs(options.paths, options.out_folder,
               SearchEvents{[&pipeline](BatchInput input) { pipeline.Add(std::move(input)); },
                            [&status](const BatchFailure& failure) { status.Complain(failure); }});
  pipeline.Finish();
  const OutcomeCounts& counts = reporter.Close();
  status.Finish("tunsnip-batch: " + counts.Summary());
  return counts.AllDone() && !status.Complained() ? kAllDone : kIncomplete;
}

}  // namespace batch
