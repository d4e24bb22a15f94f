// What the batch says of its inputs: one JSON line each for the report, and
// the counts for the summary line.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "batch/file_run.h"

namespace batch {

// A JSON string holding `bytes` losslessly: each byte stands as the character
// of the same number (U+0000 to U+00FF), so that encoding the string as
// Latin-1 gives the bytes back.
std::string JsonText(std::string_view bytes);

// One line, without its line end. `out_folder` leads the output folder's path.
std::string ReportLine(const InputRecord& record, const std::string& out_folder);

std::string_view OutcomeName(Outcome outcome);

// What a system's error number means, in words.
using StatusWords = std::string (*)(std::uint32_t code);

// This system's own words.
std::string SystemWords(std::uint32_t code);

// What tunsnip's exit status `status` means: the words of our own codes, or
// `system_words` for an error number.
std::string StatusInWords(std::uint32_t status, StatusWords system_words = SystemWords);

// What the batch says on standard error of an input not taken apart: its
// outcome, the status in words, and what tunsnip said.
std::string NotTakenApart(const InputRecord& record, StatusWords system_words = SystemWords);

class OutcomeCounts {
 public:
  void Add(const InputRecord& record);
  bool AllDone() const;
  // "958 files: 940 done, 5 not AY, 10 not EMUL, 3 failed (2 with status 100,
  // 1 with status 21)", with "N with a name tunsnip refuses" when there are any.
  std::string Summary() const;

 private:
  std::size_t files_ = 0;
  std::map<Outcome, std::size_t> by_outcome_;
  std::map<std::uint32_t, std::size_t> failed_by_status_;
};

}  // namespace batch
