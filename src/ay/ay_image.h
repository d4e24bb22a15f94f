// An AY file held in memory, read as the loader reads it but without ending
// a run: for a program that only wants to know what a file beside its own
// inputs holds, and where.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ay/ay_format.h"

namespace ay {

// One block, its length cut as the loader cuts it.
struct TImageBlock {
  std::uint16_t Address = 0;
  std::uint16_t Length = 0;
  std::int32_t Offset = 0;
};

struct TImageSong {
  std::string Name;
  // The song record and the points record as stored: channel map, lengths,
  // register bytes; stack and entry addresses (an InitAddr of 0 as it stands).
  TSongData Data;
  TSongPoints Points;
  std::vector<TImageBlock> Blocks;
  // Where the song's parts lie in the file.
  std::int32_t NameAt = 0;
  std::int32_t DataAt = 0;
  std::int32_t PointsAt = 0;
  std::int32_t ListAt = 0;
};

struct TAyImage {
  TAyHeader Header;
  std::string Author;
  std::string Misc;
  std::int32_t AuthorAt = 0;
  std::int32_t MiscAt = 0;
  std::int32_t TableAt = 0;
  std::vector<TImageSong> Songs;
};

// What `bytes` holds when it is a ZXAY/EMUL file that tunsnip takes apart
// completely: every pointer leads into the file and every block's bytes are
// there. Nothing otherwise.
std::optional<TAyImage> ReadAyImage(std::string_view bytes);

}  // namespace ay
