// One AY file taken apart in memory, exactly as tunsnip takes apart a file of
// that name in its own folder, with what the page shows of it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "batch/file_run.h"
#include "driver/run_result.h"

namespace web {

struct OutputFile {
  std::string name;
  std::string bytes;
};

struct TakenApart {
  batch::InputRecord record;
  // The files tunsnip leaves, by name; the input is not among them.
  std::vector<OutputFile> files;
  // The song model, for a file taken apart completely.
  std::string author;
  std::string misc;
  std::vector<driver::SongFound> songs;
};

// Takes `bytes`, named `input.name`, apart. The record's input is `input`.
TakenApart TakeApart(const batch::BatchInput& input, const std::string& bytes);

// Linux's words for an error number of the in-memory file system, for
// the batch's report.
std::string LinuxWords(std::uint32_t code);

// What a status of tunsnip's means for an AY file taken apart in memory,
// where the system's only refusals come from what the file holds.
std::string MeaningForAnAyFile(std::uint32_t status);

}  // namespace web
