// What a layout is made of: each text, record, points record, block list and
// chunk of BIN bytes kept once, and which song uses which; the sizes and
// reaches positions are counted in.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ay/ay_format.h"
#include "stitch/stitch_tune.h"

namespace stitch::layout {

using Position = std::int64_t;

// A part's number in its list of Parts; none where there is no such part.
using PartIndex = std::size_t;
using MaybePart = std::optional<PartIndex>;

// The records' sizes, as positions are counted.
constexpr Position kHeaderSize = ay::TAyHeader::kSize;
constexpr Position kEntrySize = ay::TSongEntry::kSize;
constexpr Position kRecordSize = ay::TSongData::kSize;
constexpr Position kPointsSize = ay::TSongPoints::kSize;
constexpr Position kBlockEntrySize = ay::TBlockEntry::kSize;

constexpr Position kReachBack = ay::kReachBack;
constexpr Position kReachAhead = ay::kReachAhead;
// The header's SpecialPlayerRef is 0: its two bytes are a 0 that every empty
// text can point to.
constexpr Position kEmptyText = ay::kSpecialPlayerRefAt;
// A song without a channel map of its own gets A, B, C and the noise as the
// player sets them up, as every file of the corpus has it.
constexpr std::array<std::uint8_t, 4> kChannelMap = {0, 1, 2, 3};

// A BIN name, and where its bytes are kept: inside stored chunk `chunk` from
// `offset` on. An empty BIN file has no chunk and gets a place of its own
// when the lists are placed.
struct BinPlace {
  std::string name;
  MaybePart chunk;
  std::size_t offset = 0;
  std::size_t length = 0;
};

// Each block's load address and BIN file, by its number in Parts::bins.
using ListContent = std::vector<std::pair<std::uint16_t, PartIndex>>;

// A text kept once; one that ends another text lies inside that one, its
// `host`, from `offset` on (none: stored itself).
struct TextPart {
  std::string bytes;
  MaybePart host;
  std::size_t offset = 0;
};

// A block list kept once, with the first song that has it, to name in messages.
struct ListPart {
  ListContent entries;
  std::size_t first_song = 0;
};

// What a song's table entry leads to: its name (none: empty) and its record.
struct SongPart {
  MaybePart name;
  PartIndex record = 0;
};

struct SongRecord {
  std::array<std::uint8_t, 4> channel_map{};
  std::uint16_t song_length = 0;
  std::uint16_t fade_length = 0;
  std::uint8_t high_reg_byte = 0;
  std::uint8_t low_reg_byte = 0;
  PartIndex points = 0;
  MaybePart list;  // none: no blocks, the list pointer designates its own 0 field

  bool operator==(const SongRecord&) const = default;
};

// Everything to be stored once, and which song uses which.
struct Parts {
  std::vector<TextPart> texts;
  MaybePart author;
  MaybePart misc;
  std::vector<SongPart> songs;
  std::vector<std::array<std::uint16_t, 3>> points;
  // Those that start with the most 0 bytes first, to share a list's closing 0.
  std::vector<std::size_t> points_order;
  std::vector<ListPart> lists;
  std::vector<SongRecord> records;
  std::vector<std::string> chunks;  // in the order their blocks are first met
  // Every distinct BIN name, numbered in the order its blocks are first met.
  std::map<std::string, PartIndex> bin_ids;
  std::vector<BinPlace> bins;
};

// Everything `tune` needs stored, each once, its BIN files' bytes in `bins`.
// With `share_inside`, a BIN file whose bytes lie inside another's is kept
// there; without, every BIN file is a chunk of its own, as each block of an
// original had a place of its own.
Parts GatherParts(const TStitchTune& tune, const std::map<std::string, std::string>& bins,
                  bool share_inside);

// The 0 bytes `bytes` begins and ends with, which a neighbour may share.
std::size_t LeadingZeros(std::string_view bytes);
std::size_t TrailingZeros(std::string_view bytes);

// The 0 bytes a song record starts with, up to its pointers.
std::size_t RecordLeadingZeros(const SongRecord& record);

// A points record's bytes.
std::string PointsBytes(const std::array<std::uint16_t, 3>& points);

}  // namespace stitch::layout
