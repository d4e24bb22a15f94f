/*
 * Helpers shared by the batch tests. RunAlone runs tunsnip alone on one file in a fresh folder.
 * RunBatch runs the batch with a fixed output folder and report file, then reads the report back.
 * ExpectAsAlone ties the two together: it checks that a report record and its folder match a lone
 * run of the same input.
 */
#include "batch/batch_scenes.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace fixture {

// One song with two blocks. `first` seeds the chunk contents so that tunes built with different
// values differ; first + 100 wraps as a uint8_t, so 200 gives 44.
Bytes TwoBlockTune(std::uint8_t first) {
  return LayOutAy({.songs = {{.name = "S",
                              .blocks = {{.address = 0x8000, .chunk = "a"},
                                         {.address = 0x9000, .chunk = "b"}}}},
                   .chunks = {{"a", Counting(30, first)},
                              {"b", Counting(20, static_cast<std::uint8_t>(first + 100))}}})
      .Build();
}

namespace fs = std::filesystem;

// With no input, no file is written and tunsnip sees the name missing. The input itself is removed
// from the returned files.
AloneRun RunAlone(const std::string& name, const std::optional<Bytes>& input,
                  const AloneSetup& setup) {
  ScratchFolder folder;
  if (input) folder.Write(name, *input);
  if (!setup.folder_in_the_way.empty())
    fs::create_directory(folder.work() / setup.folder_in_the_way);
  RunSetup run_setup{{name}};
  run_setup.file_size_limit = setup.file_size_limit;
  const RunResult run = folder.Run(run_setup);
  AloneRun alone{run.status, run.console, folder.Files()};
  alone.files.erase(name);
  return alone;
}

// The report lies in root() rather than work(). The caller's arguments come after "-o out" and the
// report option, and the report is read only after the run ends.
BatchRun RunBatch(const ScratchFolder& folder, const std::vector<std::string>& arguments,
                  RunSetup setup) {
  const fs::path report = folder.root() / "report.jsonl";
  setup.program = Program::kBatch;
  setup.arguments = {"-o", "out", "--report", report.string()};
  setup.arguments.insert(setup.arguments.end(), arguments.begin(), arguments.end());
  BatchRun batch{folder.Run(setup), {}};
  batch.records = ReadReport(report);
  return batch;
}

// When TUNSNIP_UNDER_WINE is defined, backslashes in the recorded folder are turned into slashes
// before the path is joined.
fs::path FolderOf(const ScratchFolder& folder, const ReportRecord& record) {
  std::string path = record.at("folder");
#ifdef TUNSNIP_UNDER_WINE
  std::replace(path.begin(), path.end(), '\\', '/');
#endif
  return folder.work() / path;
}

void ExpectAsAlone(const ScratchFolder& folder, const ReportRecord& record, const AloneRun& alone) {
  const std::string input = record.at("input");
  const auto files = FilesBelow(FolderOf(folder, record));
  EXPECT_EQ(files, alone.files) << input;
  EXPECT_EQ(record.at("status"), std::to_string(alone.status)) << input;
  // The failure line names a place in the program that failed: each build its own.
  EXPECT_EQ(BeforeFailureLine(record.at("console")), BeforeFailureLine(alone.console)) << input;
  EXPECT_EQ(record.at("console").find("Runtime error") == std::string::npos,
            alone.console.find("Runtime error") == std::string::npos)
      << input;
  // bytes_written sums every file in the folder, INI included, while bin_files counts only names
  // ending in ".BIN".
  std::size_t bytes = 0;
  int bin_files = 0;
  for (const auto& [name, content] : files) {
    bytes += content.size();
    if (name.ends_with(".BIN")) ++bin_files;
  }
  EXPECT_EQ(record.at("bytes_written"), std::to_string(bytes)) << input;
  EXPECT_EQ(record.at("bin_files"), std::to_string(bin_files)) << input;
}

}  // namespace fixture
