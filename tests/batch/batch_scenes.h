// Runs tunsnip-batch in a scratch folder, and tunsnip alone on a copy of one
// input, so that a scene can hold the two side by side.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "batch/report_lines.h"
#include "support/scenes.h"

namespace fixture {

// A tune of one song with two blocks whose bytes count up from `first`: a
// different `first`, a different tune.
Bytes TwoBlockTune(std::uint8_t first);

// What `cd FOLDER && tunsnip NAME` leaves for a copy of the input named NAME.
struct AloneRun {
  int status = -1;
  std::string console;
  // Every file the run left but the copy itself.
  std::map<std::string, std::string> files;
};

struct AloneSetup {
  std::optional<unsigned long> file_size_limit;
  // A folder made, before the run, where an output would go.
  std::string folder_in_the_way;
};

// `input` absent: there is no such file.
AloneRun RunAlone(const std::string& name, const std::optional<Bytes>& input,
                  const AloneSetup& setup = {});

struct BatchRun {
  RunResult run;
  std::vector<ReportRecord> records;
};

// Runs `tunsnip-batch -o out --report REPORT` and `arguments` in
// folder.work(); the report is kept outside it.
BatchRun RunBatch(const ScratchFolder& folder, const std::vector<std::string>& arguments,
                  RunSetup setup = {});

// The record's output folder, as a path below folder.work().
std::filesystem::path FolderOf(const ScratchFolder& folder, const ReportRecord& record);

// The record's folder holds what tunsnip alone left, the record tells its
// status and console, and its counts agree with the files.
void ExpectAsAlone(const ScratchFolder& folder, const ReportRecord& record, const AloneRun& alone);

}  // namespace fixture
