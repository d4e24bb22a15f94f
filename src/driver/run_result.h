// One run of tunsnip at a place, given back as a value: what it said, how it
// ended, what it wrote, and the tune it found. The run's own state stays the
// run's; nothing is read from it afterwards.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "driver/run.h"
#include "io/file_access.h"

namespace driver {

struct PlacedBlock {
  std::uint16_t address = 0;
  std::uint16_t length = 0;
  // The BIN file that holds its bytes.
  std::string bin;
};

struct SongFound {
  std::string name;
  std::uint8_t high_reg_byte = 0;
  std::uint8_t low_reg_byte = 0;
  std::uint16_t stack = 0;
  // As the loader resolves it: a stored 0 is the first block's address.
  std::uint16_t init = 0;
  std::uint16_t interrupt = 0;
  std::vector<PlacedBlock> blocks;
};

struct RunResult {
  // The error number when the place's folder could not be opened: then
  // nothing ran and the rest is empty.
  io::FailureCode unopened = io::kNoFailure;
  // How the run returned; absent when a failure ended it.
  std::optional<RunOutcome> outcome;
  // tunsnip's exit status.
  std::uint32_t status = 0;
  // Every byte tunsnip would print into a redirected standard output.
  std::string console;
  LoadedTune loaded;
  // What it stored in files.
  io::RunTally written;
  // For a complete run that asked for them: the texts and the songs.
  std::string author;
  std::string misc;
  std::vector<SongFound> songs;
};

// Runs tunsnip at `place` on its input, with the songs in the result when
// `with_songs`. Any number of threads may run at once, each at its own place,
// after io::StartRunsInProcess.
RunResult RunAt(const io::RunPlace& place, bool with_songs);

}  // namespace driver
