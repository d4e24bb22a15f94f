// One AY file taken apart in memory, exactly as tunsnip takes apart a file of
// that name in its own folder, with what the page shows of it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "batch/file_run.h"

namespace web {

struct PlacedBlock {
  std::uint16_t address = 0;
  std::uint16_t length = 0;
  std::string bin;
};

struct SongView {
  std::string name;
  std::uint8_t high_reg_byte = 0;
  std::uint8_t low_reg_byte = 0;
  std::uint16_t stack = 0;
  // As the file holds it: 0 stands for the first block's load address.
  std::uint16_t init = 0;
  std::uint16_t interrupt = 0;
  std::vector<PlacedBlock> blocks;
};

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
  std::vector<SongView> songs;
};

// Takes `bytes`, named `input.name`, apart. The record's input is `input`.
TakenApart TakeApart(const batch::BatchInput& input, const std::string& bytes);

// Linux's words for an error number of the in-memory file system, for
// batch::StatusInWords and batch::NotTakenApart.
std::string LinuxWords(std::uint32_t code);

}  // namespace web
