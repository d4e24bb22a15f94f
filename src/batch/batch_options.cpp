#include "batch/batch_options.h"

#include <charconv>
#include <optional>
#include <string_view>

namespace batch {
namespace {

// More threads than this only wait for the disk.
constexpr int kMostJobs = 256;

std::optional<int> JobCount(std::string_view text) {
  int jobs = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), jobs);
  if (error != std::errc() || end != text.data() + text.size() || jobs < 1 || jobs > kMostJobs) {
    return std::nullopt;
  }
  return jobs;
}

BatchFailure Wrong(std::string what) { return BatchFailure{"", std::move(what)}; }

}  // namespace

CommandLine ReadCommandLine(const std::vector<std::string>& words, int default_jobs) {
  BatchOptions options;
  options.jobs = default_jobs;
  bool options_end = false;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string_view word = words[i];
    const bool last = i + 1 == words.size();
    if (options_end || word.empty() || word.front() != '-' || word == "-") {
      options.paths.emplace_back(word);
    } else if (word == "--") {
      options_end = true;
    } else if (word == "--help") {
      return ShowHelp{};
    } else if (word == "--version") {
      return ShowVersion{};
    } else if (word == "-o" || word == "--report") {
      if (last) return Wrong(std::string(word) + " needs a name after it");
      (word == "-o" ? options.out_folder : options.report_path) = words[++i];
      if (words[i].empty()) return Wrong(std::string(word) + " needs a name after it");
    } else if (word.starts_with("-j")) {
      std::string_view count = word.substr(2);
      if (count.empty()) {
        if (last) return Wrong("-j needs a number of jobs after it");
        count = words[++i];
      }
      const std::optional<int> jobs = JobCount(count);
      if (!jobs) {
        return Wrong("-j takes a number of jobs from 1 to " + std::to_string(kMostJobs) +
                     ", not '" + std::string(count) + "'");
      }
      options.jobs = *jobs;
    } else {
      return Wrong("unknown option " + std::string(word));
    }
  }
  if (options.paths.empty()) return Wrong("no AY file or folder given");
  return options;
}

}  // namespace batch
