#include "batch/file_run.h"

#include <string_view>
#include <utility>

#include "driver/run.h"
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
    case driver::RunOutcome::kUsage:
      break;
  }
  return Outcome::kBadName;
}

}  // namespace

void RunTunsnipAt(const io::RunPlace& place, InputRecord& record) {
  if (const io::FailureCode failed = io::StartRunAt(place, record.console)) {
    record.status = failed;
    record.failure =
        common::Failure{place.folder, "cannot open the folder: " + io::SystemErrorOf(failed).text};
    return;
  }
  driver::LoadedTune loaded;
  try {
    const std::string_view argument = place.input_name;
    const driver::RunOutcome outcome = driver::RunTunsnip({&argument, 1}, loaded);
    record.status = static_cast<std::uint32_t>(io::FinishRun());
    record.outcome = OutcomeOf(outcome);
  } catch (const io::RunEnded& ended) {
    record.status = ended.status;
    record.outcome = Outcome::kFailed;
  }
  record.songs = loaded.songs;
  record.blocks = loaded.blocks;
  record.bin_files = io::Tally().byte_files_created;
  record.bytes_written = io::Tally().bytes_written;
  if (!io::Tally().failed_create.empty()) {
    record.failed_create = io::JoinPath(place.folder, io::Tally().failed_create);
  }
}

InputRecord TakeApart(BatchInput input, const std::string& out_folder,
                      const std::vector<std::string>& guarded) {
  InputRecord record;
  record.input = std::move(input);
  const BatchInput& in = record.input;
  if (!MakeFolders(out_folder, record)) return record;
  RunTunsnipAt(io::RunPlace{io::JoinPath(out_folder, in.folder), in.name, in.path, guarded},
               record);
  return record;
}

}  // namespace batch
