/*
 * Reads AY bytes by fixed offsets. Signed big-endian relative pointers lead from the song table
 * pointer at byte 18 to each song record, and on to song 0's block list.
 */
#include "support/player_fields.h"

namespace fixture {
namespace {

// The relative pointer at `at`, as a signed number.
int Pointer(const std::string& ay, std::size_t at) {
  const int value =
      static_cast<unsigned char>(ay.at(at)) << 8 | static_cast<unsigned char>(ay.at(at + 1));
  // Bytes FF FE read as 65534 and become -2.
  return value >= 0x8000 ? value - 0x10000 : value;
}

// The place a relative pointer at `at` designates.
std::size_t Designated(const std::string& ay, std::size_t at) {
  return static_cast<std::size_t>(static_cast<int>(at) + Pointer(ay, at));
}

}  // namespace

std::size_t SongRecordAt(const std::string& ay, std::size_t song) {
  // Each song table entry is four bytes, and the pointer at +2 leads to the song record.
  return Designated(ay, Designated(ay, 18) + 4 * song + 2);
}

int DataPointerOfBlock(const std::string& ay, std::size_t k) {
  // Offset 12 of the record points to the block list; each block entry is six bytes, with its data
  // pointer at +4.
  const std::size_t list = Designated(ay, SongRecordAt(ay, 0) + 12);
  return Pointer(ay, list + 6 * k + 4);
}

PlayerFields PlayerFieldsOf(const std::string& ay) {
  PlayerFields fields{ay.substr(8, 2), {}};
  // Byte 16 holds the last song index, so the count is one more; byte 8 and byte 9 are the
  // versions.
  const std::size_t songs = static_cast<unsigned char>(ay.at(16)) + 1u;
  for (std::size_t song = 0; song < songs; ++song) {
    fields.songs.push_back(ay.substr(SongRecordAt(ay, song), 8));
  }
  return fields;
}

}  // namespace fixture
