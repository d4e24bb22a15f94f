// Test descriptions written as tunsnip writes them: the INI text and the BIN
// files of songs made of blocks of given bytes.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace fixture {

// A block of a test description: its load address and its bytes.
struct Block {
  std::uint16_t address = 0x8000;
  std::string bytes;
};

struct Song {
  std::string name = "s";
  std::vector<Block> blocks;
};

// Bytes that tell blocks apart and hold no 0, so that none of them is found
// inside another block's or shared with a 0 by accident.
std::string Filler(std::size_t size, char seed);

// The INI file t.INI and the BIN files that tunsnip would have written for
// these songs from t.ay, by name: one BIN file per distinct content, named
// after the block that first has it.
std::map<std::string, std::string> DescriptionFiles(const std::vector<Song>& songs);

}  // namespace fixture
