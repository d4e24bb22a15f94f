/*
 * Reads tunsnip-batch's command line into BatchOptions. It starts from the given default job count
 * and hands common::ReadCommandLine a handler for each of -o, --report and -j, which fills in its
 * field as the value is read. The words left over become the paths, unless help or the version was
 * asked for.
 */
#include "batch/batch_options.h"

#include <charconv>
#include <optional>
#include <string_view>

namespace batch {
namespace {

// More threads than this only wait for the disk.
constexpr int kMostJobs = 256;

// The whole text must be a decimal number from 1 to kMostJobs: "8x" fails because parsing stops
// before the "x", "0" and "300" fall outside the range, and a number too big for an int fails in
// from_chars.
std::optional<int> JobCount(std::string_view text) {
  int jobs = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), jobs);
  if (error != std::errc() || end != text.data() + text.size() || jobs < 1 || jobs > kMostJobs) {
    return std::nullopt;
  }
  return jobs;
}

}  // namespace

common::Result<BatchOptions> ReadBatchCommandLine(const std::vector<std::string>& words,
                                                  int default_jobs, common::Operands& operands) {
  BatchOptions options;
  options.jobs = default_jobs;
  // Builds a handler that stores the value in the field `into` refers to, and refuses an empty
  // value with words naming `option`.
  const auto name_for = [](std::string& into, std::string_view option) {
    return [&into, option](std::string_view value) -> std::optional<std::string> {
      if (value.empty()) return std::string(option) + " needs a name after it";
      into = value;
      return std::nullopt;
    };
  };
  const std::vector<common::Option> known = {
      {"-o", true, name_for(options.out_folder, "-o"), "-o needs a name after it"},
      {"--report", true, name_for(options.report_path, "--report"),
       "--report needs a name after it"},
      {"-j", true,
       [&options](std::string_view value) -> std::optional<std::string> {
         const std::optional<int> jobs = JobCount(value);
         if (!jobs) {
           return "-j takes a number of jobs from 1 to " + std::to_string(kMostJobs) + ", not '" +
                  std::string(value) + "'";
         }
         options.jobs = *jobs;
         return std::nullopt;
       },
       "-j needs a number of jobs after it", true},
  };
  common::Result<common::Operands> read = common::ReadCommandLine(words, known);
  if (!read.ok()) return read.failure();
  operands = std::move(read.value());
  // Help or the version is answered without any path, so "--help" alone is no failure.
  if (operands.help || operands.version) return options;
  options.paths = operands.words;
  // At least one AY file or folder must be named.
  if (options.paths.empty()) return common::Failure{"", "no AY file or folder given"};
  return options;
}

}  // namespace batch
