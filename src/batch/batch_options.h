// The command line of tunsnip-batch.
#pragma once

#include <string>
#include <variant>
#include <vector>

#include "batch/batch_failure.h"

namespace batch {

struct BatchOptions {
  int jobs = 1;
  std::string out_folder = ".";
  // Empty: no report; "-": standard output.
  std::string report_path;
  std::vector<std::string> paths;
};

struct ShowHelp {};
struct ShowVersion {};

// The options, a request for help or the version, or why the command line is wrong.
using CommandLine = std::variant<BatchOptions, ShowHelp, ShowVersion, BatchFailure>;

// `default_jobs` is what -j gives when absent: the number of processors.
CommandLine ReadCommandLine(const std::vector<std::string>& words, int default_jobs);

}  // namespace batch
