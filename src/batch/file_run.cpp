/*
 * Takes apart one batch input. It makes the input's folder under the output folder, runs tunsnip's
 * core there through driver::RunAt, and copies the run's result into the InputRecord the batch
 * reports. If the folder cannot be made, the record keeps its default outcome, kFailed, with
 * `failure` set, and tunsnip never runs.
 */
#include "batch/file_run.h"

#include <string_view>
#include <utility>

#include "driver/run_result.h"
#include "io/file_access.h"
#include "io/folders.h"
#include "io/system_error.h"

namespace batch {
namespace {

// Makes every folder from below `out_folder` down to the input's own. The batch
// made `out_folder` itself; nothing below it may lead elsewhere through a link.
bool MakeFolders(const std::string& out_folder, InputRecord& record) {
  std::string path;
  if (const auto failed = io::MakeFolders(out_folder, record.input.folder, false, path)) {
    // The error number becomes the record's status, so the report shows why the folder could not
    // be made.
    record.status = failed->code;
    record.failure = common::Failure{path, "cannot make the folder: " + failed->text};
    return false;
  }
  return true;
}

Outcome OutcomeOf(driver::RunOutcome outcome) {
  switch (outcome) {
    case driver::RunOutcome::kDone:
      return Outcome::kDone;
    case driver::RunOutcome::kNotAy:
      return Outcome::kNotAy;
    case driver::RunOutcome::kNotEmul:
      return Outcome::kNotEmul;
    // tunsnip's usage refusal for a run means the input's name, so it is reported as kBadName.
    case driver::RunOutcome::kUsage:
      break;
  }
  return Outcome::kBadName;
}

}  // namespace

void RecordRun(const driver::RunResult& run, const io::RunPlace& place, InputRecord& record) {
  // A nonzero `unopened` is the error number for the run's folder. It replaces tunsnip's status,
  // and the early return leaves the outcome kFailed and every count at zero.
  record.status = run.unopened ? run.unopened : run.status;
  record.console = run.console;
  if (run.unopened) {
    record.failure = common::Failure{
        place.folder, "cannot open the folder: " + io::SystemErrorOf(run.unopened).text};
    return;
  }
  // A run with no outcome is counted as failed.
  record.outcome = run.outcome ? OutcomeOf(*run.outcome) : Outcome::kFailed;
  record.songs = run.loaded.songs;
  record.blocks = run.loaded.blocks;
  record.bin_files = run.written.byte_files_created;
  record.bytes_written = run.written.bytes_written;
  if (!run.written.failed_create.empty()) {
    // The failed create is joined to the run's folder, so the record names it from where the batch
    // stands.
    record.failed_create = io::JoinPath(place.folder, run.written.failed_create);
  }
}

InputRecord TakeApart(BatchInput input, const std::string& out_folder,
                      const std::vector<std::string>& guarded) {
  InputRecord record;
  record.input = std::move(input);
  const BatchInput& in = record.input;
  if (!MakeFolders(out_folder, record)) return record;
  // The run's folder is the output folder joined with the input's folder, the same join ReportLine
  // prints.
  const io::RunPlace place{io::JoinPath(out_folder, in.folder), in.name, in.path, guarded, true};
  RecordRun(driver::RunAt(place, false), place, record);
  return record;
}

}  // namespace batch
