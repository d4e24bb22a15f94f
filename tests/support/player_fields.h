// What a player reads of an AY file besides what the INI lines hold: found
// by following the pointers by hand, apart from the program's own readers.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace fixture {

// Where the song record of song `song` of `ay` lies.
std::size_t SongRecordAt(const std::string& ay, std::size_t song);

// The file and player version bytes, and per song its channel map, song
// length and fade length: the bytes as they stand.
struct PlayerFields {
  std::string versions;
  std::vector<std::string> songs;

  bool operator==(const PlayerFields&) const = default;
};

PlayerFields PlayerFieldsOf(const std::string& ay);

}  // namespace fixture
