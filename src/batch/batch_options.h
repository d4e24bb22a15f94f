// The command line of tunsnip-batch.
#pragma once

#include <string>
#include <vector>

#include "common/command_line.h"
#include "common/failure.h"

namespace batch {

struct BatchOptions {
  int jobs = 1;
  std::string out_folder = ".";
  // Empty: no report; "-": standard output.
  std::string report_path;
  std::vector<std::string> paths;
};

// The options, or why the command line is wrong. `default_jobs` is what -j
// gives when absent: the number of processors. A request for help or the
// version leaves `operands` saying so.
common::Result<BatchOptions> ReadBatchCommandLine(const std::vector<std::string>& words,
                                                  int default_jobs, common::Operands& operands);

}  // namespace batch
