// One input of a batch, taken apart exactly as tunsnip would take apart a copy
// of it, run in its output folder under its own name.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "batch/input_search.h"
#include "common/failure.h"
#include "driver/run_result.h"
#include "io/file_access.h"

namespace batch {

enum class Outcome { kDone, kNotAy, kNotEmul, kFailed, kBadName };

struct InputRecord {
  BatchInput input;
  Outcome outcome = Outcome::kFailed;
  // What tunsnip would exit with, or the error number of the output folder
  // that could not be made.
  std::uint32_t status = 0;
  // Every byte tunsnip would print into a redirected standard output.
  std::string console;
  int songs = 0;
  int blocks = 0;
  int bin_files = 0;
  std::uint64_t bytes_written = 0;
  // The output whose create ended the run, if one did: in a batch a link, a
  // device or a FIFO where an output goes is refused.
  std::string failed_create;
  // Set when the output folder could not be made and tunsnip never ran.
  std::optional<common::Failure> failure;
};

// Makes the input's folder below `out_folder` and runs tunsnip's core there,
// where no create may lead to one of the `guarded` files (inputs that lie in
// `out_folder`). Any number of threads may call it at once, each with its
// own input.
InputRecord TakeApart(BatchInput input, const std::string& out_folder,
                      const std::vector<std::string>& guarded);

// Fills in the rest of `record` from tunsnip's run at `place` on its input.
void RecordRun(const driver::RunResult& run, const io::RunPlace& place, InputRecord& record);

}  // namespace batch
