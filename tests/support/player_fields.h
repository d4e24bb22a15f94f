// The tests' one reading of AY files by hand, apart from the program's own
// readers: where records lie and what a player reads besides the INI lines.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace fixture {

// Where the song record of song `song` of `ay` lies.
std::size_t SongRecordAt(const std::string& ay, std::size_t song);

// The data pointer of block `k` (from 0) of song 0, as a signed number.
int DataPointerOfBlock(const std::string& ay, std::size_t k);

// The file and player version bytes, and per song its channel map, song
// length and fade length: the bytes as they stand.
struct PlayerFields {
  std::string versions;
  std::vector<std::string> songs;

  bool operator==(const PlayerFields&) const = default;
};

PlayerFields PlayerFieldsOf(const std::string& ay);

}  // namespace fixture
