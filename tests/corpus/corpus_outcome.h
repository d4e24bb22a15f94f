// What taking a real rip apart gives, in a few figures and a digest of every
// byte, and the table of what each file of the corpus is expected to give.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "support/scratch_run.h"

namespace fixture {

struct CorpusOutcome {
  int status = 0;
  // "Song #" lines on the console: where a failing run stopped.
  int songs = 0;
  int bin_files = 0;
  std::uint64_t bin_bytes = 0;
  std::uint64_t ini_bytes = 0;
  // FNV-1a over the console before any failure line and every file left,
  // names and contents.
  std::uint64_t digest = 0;

  bool operator==(const CorpusOutcome&) const = default;
};

// Takes `name` in the scratch folder apart, as the run `run` left it.
CorpusOutcome OutcomeOf(const std::string& name, const RunResult& run,
                        const std::map<std::string, std::string>& files);

// The table row for `name`, tab-separated, as the expected table holds it.
std::string OutcomeRow(const std::string& name, const CorpusOutcome& outcome);

// The committed table: file name to outcome. Throws when it cannot be read.
std::map<std::string, CorpusOutcome> ExpectedCorpusOutcomes();

}  // namespace fixture
