// The layout. The file is: the header; the song table; the texts; then the
// song records, points records and block lists, with the BIN files' bytes
// around them. Pointers reach 32 KB either way, so when the bytes are many,
// some are put before the records and lists and some after, lists whose
// bytes lie far ahead move to a second group of lists further on, and bytes
// that group still cannot reach are stored once more right after it. Each
// arrangement is checked pointer by pointer; the smallest that holds is written.
#include "stitch/ay_layout.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <tuple>
#include <vector>

#include "ay/ay_format.h"

namespace stitch {
namespace {

using Position = std::int64_t;

// The records' sizes, as positions are counted.
constexpr Position kHeaderSize = ay::TAyHeader::kSize;
constexpr Position kEntrySize = ay::TSongEntry::kSize;
constexpr Position kRecordSize = ay::TSongData::kSize;
constexpr Position kPointsSize = ay::TSongPoints::kSize;
constexpr Position kBlockEntrySize = ay::TBlockEntry::kSize;

constexpr Position kReachBack = -32768;
constexpr Position kReachAhead = 32767;
// The header's SpecialPlayerRef is 0: its two bytes are a 0 that every empty
// text can point to.
constexpr Position kEmptyText = 10;
// A song without a channel map of its own gets A, B, C and the noise as the
// player sets them up, as every file of the corpus has it.
constexpr std::array<std::uint8_t, 4> kChannelMap = {0, 1, 2, 3};

// A BIN name, and where its bytes are kept: inside stored chunk `chunk` from
// `offset` on. An empty BIN file has no chunk (-1) and gets a place of its
// own when the lists are placed.
struct BinPlace {
  std::string name;
  int chunk = -1;
  std::size_t offset = 0;
  std::size_t length = 0;
};

// Each block's load address and BIN file, by its number in Parts::bins.
using ListContent = std::vector<std::pair<std::uint16_t, int>>;

// A text kept once; one that ends another text lies inside that one, its
// `host`, from `offset` on (-1: stored itself).
struct TextPart {
  std::string bytes;
  int host = -1;
  std::size_t offset = 0;
};

// A block list kept once, with the first song that has it, to name in messages.
struct ListPart {
  ListContent entries;
  std::size_t first_song = 0;
};

// What a song's table entry leads to: its name (-1: empty) and its record.
struct SongPart {
  int name = -1;
  int record = 0;
};

struct SongRecord {
  std::array<std::uint8_t, 4> channel_map{};
  std::uint16_t song_length = 0;
  std::uint16_t fade_length = 0;
  std::uint8_t high_reg = 0;
  std::uint8_t low_reg = 0;
  int points = 0;
  int list = -1;  // -1: no blocks, the list pointer designates its own 0 field

  auto operator<=>(const SongRecord&) const = default;
};

// Everything to be stored once, and which song uses which.
struct Parts {
  std::vector<TextPart> texts;
  int author = -1;
  int misc = -1;
  std::vector<SongPart> songs;
  std::vector<std::array<std::uint16_t, 3>> points;
  // Those that start with the most 0 bytes first, to share a list's closing 0.
  std::vector<std::size_t> points_order;
  std::vector<ListPart> lists;
  std::vector<SongRecord> records;
  std::vector<std::string> chunks;  // in the order their blocks are first met
  // Every distinct BIN name, numbered in the order its blocks are first met.
  std::map<std::string, int> bin_ids;
  std::vector<BinPlace> bins;
};

template <typename T>
int KeepOnce(std::vector<T>& kept, const T& value) {
  const auto found = std::find(kept.begin(), kept.end(), value);
  if (found != kept.end()) return static_cast<int>(found - kept.begin());
  kept.push_back(value);
  return static_cast<int>(kept.size() - 1);
}

int TextId(Parts& parts, const std::string& text) {
  if (text.empty()) return -1;
  const auto found = std::find_if(parts.texts.begin(), parts.texts.end(),
                                  [&text](const TextPart& kept) { return kept.bytes == text; });
  if (found != parts.texts.end()) return static_cast<int>(found - parts.texts.begin());
  parts.texts.push_back(TextPart{text});
  return static_cast<int>(parts.texts.size() - 1);
}

int ListId(Parts& parts, const ListContent& entries, std::size_t song) {
  const auto found = std::find_if(parts.lists.begin(), parts.lists.end(),
                                  [&entries](const ListPart& kept) { return kept.entries == entries; });
  if (found != parts.lists.end()) return static_cast<int>(found - parts.lists.begin());
  parts.lists.push_back(ListPart{entries, song});
  return static_cast<int>(parts.lists.size() - 1);
}

// Texts that end another text point into it, as their 0 byte is the same.
// Longest first, so that a host is always stored itself.
void ShareTextEnds(Parts& parts) {
  std::vector<std::size_t> by_length(parts.texts.size());
  for (std::size_t t = 0; t < by_length.size(); ++t) by_length[t] = t;
  std::stable_sort(by_length.begin(), by_length.end(), [&parts](std::size_t a, std::size_t b) {
    return parts.texts[a].bytes.size() > parts.texts[b].bytes.size();
  });
  std::vector<std::size_t> stored;
  for (const std::size_t t : by_length) {
    TextPart& text = parts.texts[t];
    for (const std::size_t host : stored) {
      const std::string& longer = parts.texts[host].bytes;
      if (longer.size() > text.bytes.size() &&
          longer.compare(longer.size() - text.bytes.size(), text.bytes.size(), text.bytes) == 0) {
        text.host = static_cast<int>(host);
        text.offset = longer.size() - text.bytes.size();
        break;
      }
    }
    if (text.host < 0) stored.push_back(t);
  }
}

// More work than this for looking up one BIN file's bytes inside another's
// is not spent: a hostile description could name 100,000 files.
constexpr std::size_t kMostContainmentWork = 200'000'000;

// Every distinct BIN name gets a place of its own: its bytes stored as a
// chunk, or found inside a longer chunk where no other name lies. Two names
// with the same bytes and length must not share a place.
void PlaceBins(Parts& parts, const TStitchTune& tune,
               const std::map<std::string, std::string>& bins, bool share_inside) {
  std::vector<std::string> order;
  for (const TStitchSong& song : tune.Songs) {
    for (const TStitchBlock& block : song.Blocks) {
      const auto id = static_cast<int>(order.size());
      if (parts.bin_ids.emplace(block.BinName, id).second) order.push_back(block.BinName);
    }
  }
  parts.bins.assign(order.size(), BinPlace{});
  std::size_t total = 0;
  for (const std::string& name : order) total += bins.at(name).size();
  const bool look_inside = share_inside && total * order.size() <= kMostContainmentWork;

  // Longest first, so that shorter contents can be found inside longer ones.
  std::vector<std::string> by_length = order;
  std::stable_sort(by_length.begin(), by_length.end(),
                   [&bins](const std::string& a, const std::string& b) {
                     return bins.at(a).size() > bins.at(b).size();
                   });
  std::set<std::tuple<int, std::size_t, std::size_t>> taken;
  std::vector<std::string> chunk_names;
  for (const std::string& name : by_length) {
    const std::string& bytes = bins.at(name);
    BinPlace place;
    place.name = name;
    place.length = bytes.size();
    BinPlace& kept = parts.bins[static_cast<std::size_t>(parts.bin_ids.at(name))];
    if (bytes.empty()) {
      kept = place;
      continue;
    }
    for (std::size_t c = 0; look_inside && c < chunk_names.size() && place.chunk < 0; ++c) {
      const std::string& chunk = bins.at(chunk_names[c]);
      for (std::size_t at = chunk.find(bytes); at != std::string::npos;
           at = chunk.find(bytes, at + 1)) {
        if (taken.insert({static_cast<int>(c), at, bytes.size()}).second) {
          place.chunk = static_cast<int>(c);
          place.offset = at;
          break;
        }
      }
    }
    if (place.chunk < 0) {
      place.chunk = static_cast<int>(chunk_names.size());
      chunk_names.push_back(name);
      taken.insert({place.chunk, 0, bytes.size()});
    }
    kept = place;
  }
  // Stored in the order their blocks are first met, which keeps each song's
  // bytes together.
  std::vector<int> rank(chunk_names.size());
  std::vector<std::string> first_met;
  for (const std::string& name : order) {
    const BinPlace& place = parts.bins[static_cast<std::size_t>(parts.bin_ids.at(name))];
    if (place.chunk >= 0 && chunk_names[static_cast<std::size_t>(place.chunk)] == name) {
      rank[static_cast<std::size_t>(place.chunk)] = static_cast<int>(first_met.size());
      first_met.push_back(bins.at(name));
    }
  }
  for (BinPlace& place : parts.bins) {
    if (place.chunk >= 0) place.chunk = rank[static_cast<std::size_t>(place.chunk)];
  }
  parts.chunks = std::move(first_met);
}

std::size_t LeadingZeros(std::string_view bytes) {
  const std::size_t first = bytes.find_first_not_of('\0');
  return first == std::string_view::npos ? bytes.size() : first;
}

std::size_t TrailingZeros(std::string_view bytes) {
  const std::size_t last = bytes.find_last_not_of('\0');
  return last == std::string_view::npos ? bytes.size() : bytes.size() - 1 - last;
}

// The 0 bytes a song record starts with, up to its pointers.
std::size_t RecordLeadingZeros(const SongRecord& record) {
  std::string bytes(record.channel_map.begin(), record.channel_map.end());
  for (const std::uint16_t word : {record.song_length, record.fade_length}) {
    const ay::TWordField field = ay::WordField(word);
    bytes.append(field.begin(), field.end());
  }
  bytes += static_cast<char>(record.high_reg);
  bytes += static_cast<char>(record.low_reg);
  return LeadingZeros(bytes);
}

std::string PointsBytes(const std::array<std::uint16_t, 3>& points) {
  const auto bytes = ay::EncodeSongPoints(
      {ay::WordField(points[0]), ay::WordField(points[1]), ay::WordField(points[2])});
  return std::string(bytes.begin(), bytes.end());
}

// With `share_inside` false every BIN file is a chunk of its own, as each
// block of the original had a place of its own.
Parts GatherParts(const TStitchTune& tune, const std::map<std::string, std::string>& bins,
                  bool share_inside) {
  Parts parts;
  PlaceBins(parts, tune, bins, share_inside);
  parts.author = TextId(parts, tune.Creator);
  parts.misc = TextId(parts, tune.Misc);
  for (const TStitchSong& song : tune.Songs) {
    SongPart& part = parts.songs.emplace_back();
    part.name = TextId(parts, song.Name);
    SongRecord record;
    record.channel_map = song.ChannelMap.value_or(kChannelMap);
    record.song_length = song.SongLength.value_or(0);
    record.fade_length = song.FadeLength.value_or(0);
    record.high_reg = song.HighReg;
    record.low_reg = song.LowReg;
    record.points = KeepOnce(parts.points, {song.Stack, song.Init, song.Interrupt});
    ListContent list;
    for (const TStitchBlock& block : song.Blocks) {
      list.emplace_back(block.Address, parts.bin_ids.at(block.BinName));
    }
    if (!list.empty()) record.list = ListId(parts, list, parts.songs.size() - 1);
    part.record = KeepOnce(parts.records, record);
  }
  ShareTextEnds(parts);
  for (std::size_t p = 0; p < parts.points.size(); ++p) parts.points_order.push_back(p);
  std::stable_sort(parts.points_order.begin(), parts.points_order.end(),
                   [&parts](std::size_t a, std::size_t b) {
                     return LeadingZeros(PointsBytes(parts.points[a])) >
                            LeadingZeros(PointsBytes(parts.points[b]));
                   });
  return parts;
}

// Which chunks go before the records (the first `before`), which between the
// two groups of lists (up to `between`), and which lists wait in the second group.
// Where the texts go: right after the song table, which suits all but long
// texts; the long ones at the end; all of them after the first lists, or at
// the end, so that the records stay within reach of the table.
enum class TextsAt { kFront, kLongLast, kAfterLists, kLast };

// Texts at least this long are long: a few of them fill a pointer's reach.
constexpr std::size_t kLongText = 256;

struct Arrangement {
  TextsAt texts = TextsAt::kFront;
  std::size_t before = 0;
  std::size_t between = 0;
  std::vector<bool> later;
  // Where the points records go, and whether 0 bytes may be shared.
  bool points_after_lists = false;
  bool overlap = true;
  // The chunks after the last lists smallest first, so that the farthest
  // start is as near as it can be, instead of in the order they are met.
  bool smallest_last_first = false;
  // Chunks stored a second time right after the second group of lists, for
  // its lists that cannot reach the first copy.
  std::vector<bool> copied;
};

struct Positions {
  Position table = kHeaderSize;
  std::vector<Position> texts;
  std::vector<Position> records;
  std::vector<Position> points;
  std::vector<Position> lists;
  std::vector<Position> chunks;
  // An empty BIN file's place: the data pointer field of the first entry
  // that names it, which no other block can have; in each group of lists.
  std::vector<Position> empty_bins;
  std::vector<Position> empty_bins_later;
  // The second copies (-1 for none), and which lists use them.
  std::vector<Position> copies;
  std::vector<bool> later;
  // Copies of chunks and places of empty BIN files that one list alone
  // uses, by (list, chunk) and (list, BIN): where lists lie far apart.
  std::map<std::pair<std::size_t, std::size_t>, Position> list_copies;
  std::map<std::pair<std::size_t, std::size_t>, Position> list_empty_bins;
  Position end = 0;
};

Position ListSize(const ListContent& list) {
  return static_cast<Position>(list.size()) * kBlockEntrySize + 2;
}

// Lays items end to end. With `overlap`, an item that starts with 0 bytes
// starts on the 0 bytes that end the item before it (a text's or a list's
// closing 0, a block's own 0 bytes), as hand-made AY files do; never on all
// of either item, so that no two things begin at one place.
class Cursor {
 public:
  Cursor(Position end, bool overlap) : end_(end), overlap_(overlap) {}

  Position Put(Position length, std::size_t leading_zeros, std::size_t trailing_zeros) {
    Position shared = 0;
    if (overlap_) {
      shared = std::min<Position>(static_cast<Position>(leading_zeros), trailing_zeros_);
      shared = std::min({shared, length - 1, last_length_ - 1});
      shared = std::max<Position>(shared, 0);
    }
    const Position start = end_ - shared;
    end_ = start + length;
    last_length_ = length;
    trailing_zeros_ = static_cast<Position>(trailing_zeros);
    return start;
  }

  Position End() const { return end_; }

 private:
  Position end_;
  bool overlap_;
  Position last_length_ = 0;
  Position trailing_zeros_ = 0;
};

// Texts that end another text lie inside it.
void PlaceSharedTexts(const Parts& parts, Positions& at) {
  for (std::size_t t = 0; t < parts.texts.size(); ++t) {
    const TextPart& text = parts.texts[t];
    if (text.host >= 0) {
      at.texts[t] = at.texts[static_cast<std::size_t>(text.host)] + static_cast<Position>(text.offset);
    }
  }
}

Positions Place(const Parts& parts, std::size_t songs, const Arrangement& arrangement) {
  Positions at;
  Cursor cursor(at.table + static_cast<Position>(songs) * kEntrySize, arrangement.overlap);
  at.texts.assign(parts.texts.size(), 0);
  const auto put_texts = [&](bool long_ones) {
    for (std::size_t t = 0; t < parts.texts.size(); ++t) {
      if (parts.texts[t].host >= 0 || (parts.texts[t].bytes.size() >= kLongText) != long_ones) {
        continue;
      }
      at.texts[t] = cursor.Put(static_cast<Position>(parts.texts[t].bytes.size() + 1), 0, 1);
    }
  };
  const auto put_texts_at = [&](std::initializer_list<TextsAt> here) {
    for (const TextsAt place : here) {
      if (arrangement.texts != place) continue;
      put_texts(false);
      put_texts(true);
    }
  };
  put_texts_at({TextsAt::kFront});
  if (arrangement.texts == TextsAt::kLongLast) put_texts(false);
  at.chunks.assign(parts.chunks.size(), 0);
  const auto put_chunks = [&](std::size_t from, std::size_t to) {
    std::vector<std::size_t> order;
    for (std::size_t c = from; c < to; ++c) order.push_back(c);
    if (arrangement.smallest_last_first && to == parts.chunks.size()) {
      std::stable_sort(order.begin(), order.end(), [&parts](std::size_t a, std::size_t b) {
        return parts.chunks[a].size() < parts.chunks[b].size();
      });
    }
    for (const std::size_t c : order) {
      const std::string& chunk = parts.chunks[c];
      at.chunks[c] = cursor.Put(static_cast<Position>(chunk.size()), LeadingZeros(chunk),
                                TrailingZeros(chunk));
    }
  };
  at.lists.assign(parts.lists.size(), 0);
  at.empty_bins.assign(parts.bins.size(), -1);
  at.empty_bins_later.assign(parts.bins.size(), -1);
  at.later = arrangement.later;
  const auto put_lists = [&](bool later) {
    for (std::size_t l = 0; l < parts.lists.size(); ++l) {
      if (arrangement.later[l] != later) continue;
      // A list ends with the two 0 bytes of its closing load address.
      at.lists[l] = cursor.Put(ListSize(parts.lists[l].entries), 0, 2);
      for (std::size_t k = 0; k < parts.lists[l].entries.size(); ++k) {
        const Position field =
            at.lists[l] + static_cast<Position>(k) * kBlockEntrySize + ay::kBlockDataRefAt;
        const auto bin = static_cast<std::size_t>(parts.lists[l].entries[k].second);
        std::vector<Position>& empty = later ? at.empty_bins_later : at.empty_bins;
        if (parts.bins[bin].chunk < 0 && empty[bin] < 0) empty[bin] = field;
      }
    }
  };
  at.points.assign(parts.points.size(), 0);
  const auto put_points = [&]() {
    for (const std::size_t p : parts.points_order) {
      const std::string bytes = PointsBytes(parts.points[p]);
      at.points[p] = cursor.Put(kPointsSize, LeadingZeros(bytes), TrailingZeros(bytes));
    }
  };
  put_chunks(0, arrangement.before);
  for (const SongRecord& record : parts.records) {
    // The last field is a pointer, never known to hold a 0.
    at.records.push_back(cursor.Put(kRecordSize, RecordLeadingZeros(record), 0));
  }
  if (!arrangement.points_after_lists) put_points();
  put_lists(false);
  if (arrangement.points_after_lists) put_points();
  put_texts_at({TextsAt::kAfterLists});
  put_chunks(arrangement.before, arrangement.between);
  put_lists(true);
  at.copies.assign(parts.chunks.size(), -1);
  for (std::size_t c = 0; c < parts.chunks.size(); ++c) {
    if (!arrangement.copied[c]) continue;
    const std::string& chunk = parts.chunks[c];
    at.copies[c] =
        cursor.Put(static_cast<Position>(chunk.size()), LeadingZeros(chunk), TrailingZeros(chunk));
  }
  put_chunks(arrangement.between, parts.chunks.size());
  put_texts_at({TextsAt::kLast});
  if (arrangement.texts == TextsAt::kLongLast) put_texts(true);
  PlaceSharedTexts(parts, at);
  at.end = cursor.End();
  return at;
}

bool Reaches(Position field, Position target) {
  const Position distance = target - field;
  return distance >= kReachBack && distance <= kReachAhead;
}

Position TextAt(const Positions& at, int text) {
  return text < 0 ? kEmptyText : at.texts[static_cast<std::size_t>(text)];
}

// Where the entries of list `list` find the bytes of `bin`.
Position BinAt(const Parts& parts, const Positions& at, int list, int bin) {
  const auto b = static_cast<std::size_t>(bin);
  const auto l = static_cast<std::size_t>(list);
  const bool later = at.later[l];
  const BinPlace& place = parts.bins[b];
  if (place.chunk < 0) {
    if (const auto own = at.list_empty_bins.find({l, b}); own != at.list_empty_bins.end()) {
      return own->second;
    }
    return later && at.empty_bins_later[b] >= 0 ? at.empty_bins_later[b] : at.empty_bins[b];
  }
  const auto chunk = static_cast<std::size_t>(place.chunk);
  Position start = later && at.copies[chunk] >= 0 ? at.copies[chunk] : at.chunks[chunk];
  if (const auto own = at.list_copies.find({l, chunk}); own != at.list_copies.end()) {
    start = own->second;
  }
  return start + static_cast<Position>(place.offset);
}

Position EntryField(const Positions& at, int list, std::size_t k) {
  return at.lists[static_cast<std::size_t>(list)] + static_cast<Position>(k) * kBlockEntrySize +
         ay::kBlockDataRefAt;
}

// The entries of list `l` that cannot reach their bytes from where they stand.
std::vector<std::size_t> UnreachableEntries(const Parts& parts, const Positions& at,
                                            std::size_t l) {
  std::vector<std::size_t> entries;
  for (std::size_t k = 0; k < parts.lists[l].entries.size(); ++k) {
    if (!Reaches(EntryField(at, static_cast<int>(l), k),
                 BinAt(parts, at, static_cast<int>(l), parts.lists[l].entries[k].second))) {
      entries.push_back(k);
    }
  }
  return entries;
}

// A compilation too large for the records and lists to lie in one place is
// spread around them: lists on the left of the records stand after their
// chunks, lists on the right before theirs, each as near the records as its
// chunks let it. The song table with the texts goes as late as the header's
// reach allows, or first.
class SpreadPlan {
 public:
  enum class Kind { kChunk, kList, kCopy, kTable, kCore };
  struct Item {
    Kind kind;
    std::size_t index = 0;  // chunk or list
    std::size_t list = 0;   // the list a copy is for
  };

  SpreadPlan(const Parts& parts, Position table_block, bool table_first)
      : parts_(parts), table_block_(table_block), table_first_(table_first) {}

  // The items in file order, lists before `split` on the left.
  std::vector<Item> Plan(std::size_t split) {
    items_.clear();
    first_met_.assign(parts_.lists.size(), {});
    // Which side first met each chunk: a list on the right gets a copy of its
    // own of a chunk the left met, which lies out of its reach.
    enum class Met { kNot, kLeft, kRight };
    std::vector<Met> met(parts_.chunks.size(), Met::kNot);
    for (std::size_t l = 0; l < parts_.lists.size(); ++l) {
      std::set<std::size_t> copied;
      for (const auto& [address, bin] : parts_.lists[l].entries) {
        const int chunk = parts_.bins[static_cast<std::size_t>(bin)].chunk;
        if (chunk < 0) continue;
        const auto c = static_cast<std::size_t>(chunk);
        if (met[c] == Met::kNot) {
          met[c] = l < split ? Met::kLeft : Met::kRight;
          first_met_[l].push_back({Kind::kChunk, c, l});
        } else if (met[c] == Met::kLeft && l >= split && copied.insert(c).second) {
          first_met_[l].push_back({Kind::kCopy, c, l});
        }
      }
    }
    PlanLeft(split);
    std::vector<Item> right = PlanRightReversed(split);
    items_.insert(items_.end(), right.rbegin(), right.rend());
    return items_;
  }

 private:
  struct Pending {
    std::size_t list;
    Position bound;  // where its farthest chunk starts (left) or ends, counted back (right)
  };

  Position SizeOf(const Item& item) const {
    switch (item.kind) {
      case Kind::kList:
        return ListSize(parts_.lists[item.index].entries);
      case Kind::kTable:
        return table_block_;
      case Kind::kCore:
        return 0;
      default:
        return static_cast<Position>(parts_.chunks[item.index].size());
    }
  }

  // Emits the pending lists that placing `size` bytes first would put out
  // of reach of their chunks.
  void Flush(std::vector<Pending>& pending, std::vector<Item>& out, Position& at, Position size,
             Position reach) {
    for (bool moved = true; moved;) {
      moved = false;
      for (auto p = pending.begin(); p != pending.end(); ++p) {
        const Position list = ListSize(parts_.lists[p->list].entries);
        if (at + size + list - p->bound > reach) {
          out.push_back({Kind::kList, p->list});
          at += list;
          pending.erase(p);
          moved = true;
          break;
        }
      }
    }
  }

  void PlanLeft(std::size_t split) {
    Position at = kHeaderSize;
    bool table_placed = false;
    std::vector<Pending> pending;
    const auto place_table = [&]() {
      Flush(pending, items_, at, table_block_, -kReachBack);
      items_.push_back({Kind::kTable});
      at += table_block_;
      table_placed = true;
    };
    if (table_first_) place_table();
    for (std::size_t l = 0; l < split; ++l) {
      Position first_start = std::numeric_limits<Position>::max() / 2;
      for (const Item& item : first_met_[l]) {
        const Position size = SizeOf(item);
        if (!table_placed && at + size + table_block_ > ay::kAuthorRefAt + kReachAhead) {
          place_table();
        }
        Flush(pending, items_, at, size, -kReachBack);
        first_start = std::min(first_start, at);
        items_.push_back(item);
        at += size;
      }
      pending.push_back({l, first_start});
    }
    for (const Pending& p : pending) items_.push_back({Kind::kList, p.list});
    if (!table_placed) items_.push_back({Kind::kTable});
    items_.push_back({Kind::kCore});
  }

  // Planned from the end of the file backwards, so that it mirrors the left.
  std::vector<Item> PlanRightReversed(std::size_t split) {
    std::vector<Item> out;
    Position at = 0;
    std::vector<Pending> pending;
    for (std::size_t l = parts_.lists.size(); l-- > split;) {
      Position farthest_end = -1;
      for (auto item = first_met_[l].rbegin(); item != first_met_[l].rend(); ++item) {
        const Position size = SizeOf(*item);
        Flush(pending, out, at, size, kReachAhead);
        out.push_back(*item);
        at += size;
        if (farthest_end < 0) farthest_end = at;
      }
      // A list with no chunks of its own may stand anywhere: next to the records.
      pending.push_back(
          {l, farthest_end < 0 ? std::numeric_limits<Position>::max() / 2 : farthest_end});
    }
    for (auto p = pending.rbegin(); p != pending.rend(); ++p) out.push_back({Kind::kList, p->list});
    return out;
  }

  const Parts& parts_;
  Position table_block_;
  bool table_first_;
  // Per list, the chunks (and copies) stored with it.
  std::vector<std::vector<Item>> first_met_;
  std::vector<Item> items_;
};

// Puts the plan's items end to end.
Positions PlaceSpread(const Parts& parts, std::size_t songs,
                      const std::vector<SpreadPlan::Item>& plan) {
  using Kind = SpreadPlan::Kind;
  Positions at;
  at.texts.assign(parts.texts.size(), 0);
  at.lists.assign(parts.lists.size(), 0);
  at.chunks.assign(parts.chunks.size(), 0);
  at.copies.assign(parts.chunks.size(), -1);
  at.empty_bins.assign(parts.bins.size(), -1);
  at.empty_bins_later.assign(parts.bins.size(), -1);
  at.later.assign(parts.lists.size(), false);
  at.points.assign(parts.points.size(), 0);
  Position cursor = kHeaderSize;
  const auto put = [&cursor](Position size) {
    const Position start = cursor;
    cursor += size;
    return start;
  };
  for (const SpreadPlan::Item& item : plan) {
    switch (item.kind) {
      case Kind::kChunk:
        at.chunks[item.index] = put(static_cast<Position>(parts.chunks[item.index].size()));
        break;
      case Kind::kCopy:
        at.list_copies[{item.list, item.index}] =
            put(static_cast<Position>(parts.chunks[item.index].size()));
        break;
      case Kind::kList:
        at.lists[item.index] = put(ListSize(parts.lists[item.index].entries));
        break;
      case Kind::kTable:
        at.table = put(static_cast<Position>(songs) * kEntrySize);
        for (std::size_t t = 0; t < parts.texts.size(); ++t) {
          if (parts.texts[t].host < 0) {
            at.texts[t] = put(static_cast<Position>(parts.texts[t].bytes.size() + 1));
          }
        }
        break;
      case Kind::kCore:
        for (std::size_t r = 0; r < parts.records.size(); ++r)
          at.records.push_back(put(kRecordSize));
        for (const std::size_t p : parts.points_order) at.points[p] = put(kPointsSize);
        break;
    }
  }
  for (std::size_t l = 0; l < parts.lists.size(); ++l) {
    for (std::size_t k = 0; k < parts.lists[l].entries.size(); ++k) {
      const auto bin = static_cast<std::size_t>(parts.lists[l].entries[k].second);
      if (parts.bins[bin].chunk >= 0) continue;
      const Position field = EntryField(at, static_cast<int>(l), k);
      if (at.empty_bins[bin] < 0) {
        at.empty_bins[bin] = field;
      } else if (!Reaches(field, at.empty_bins[bin]) && !at.list_empty_bins.count({l, bin})) {
        at.list_empty_bins[{l, bin}] = field;
      }
    }
  }
  PlaceSharedTexts(parts, at);
  at.end = cursor;
  return at;
}

class Layout {
 public:
  Layout(const TStitchTune& tune, const std::map<std::string, std::string>& bins,
         const std::string& ini_name, bool share_inside)
      : tune_(tune), parts_(GatherParts(tune, bins, share_inside)), ini_name_(ini_name) {}

  // The smallest arrangement whose pointers all reach; the first of equals.
  // Texts after the table first, as most files have them; elsewhere only
  // when no arrangement with them there holds.
  common::Result<std::string> Build() {
    std::optional<common::Failure> first_failure;
    for (const auto& texts :
         {std::vector{TextsAt::kFront},
          std::vector{TextsAt::kLongLast, TextsAt::kAfterLists, TextsAt::kLast}}) {
      std::optional<Positions> best;
      for (const TextsAt place : texts) {
        for (const Arrangement& arrangement : Candidates(place)) {
          Positions at = Place(parts_, tune_.Songs.size(), arrangement);
          if (common::Failed failed = Check(at)) {
            // What keeps the plainest arrangement from holding is what a person can change.
            if (!first_failure && !arrangement.overlap) first_failure = failed;
          } else if (!best || at.end < best->end) {
            best = std::move(at);
          }
        }
      }
      if (best) return Emit(*best);
    }
    if (std::optional<Positions> spread = BestSpread()) return Emit(*spread);
    return *first_failure;
  }

  // The smallest spread arrangement that holds, over every split of the
  // lists into those left and right of the records.
  std::optional<Positions> BestSpread() const {
    Position table_block = static_cast<Position>(tune_.Songs.size()) * kEntrySize;
    for (std::size_t t = 0; t < parts_.texts.size(); ++t) {
      if (parts_.texts[t].host < 0)
        table_block += static_cast<Position>(parts_.texts[t].bytes.size() + 1);
    }
    std::optional<Positions> best;
    for (const bool table_first : {false, true}) {
      SpreadPlan plan(parts_, table_block, table_first);
      for (std::size_t split = 0; split <= parts_.lists.size(); ++split) {
        Positions at = PlaceSpread(parts_, tune_.Songs.size(), plan.Plan(split));
        if (!Check(at) && (!best || at.end < best->end)) best = std::move(at);
      }
    }
    return best;
  }

  // The parts where their counterparts lie in `original`, each moved on by
  // what the parts before it grew or shrank; parts the original has no
  // counterpart of go after the rest.
  common::Result<std::string> BuildLikeOriginal(const ay::TAyImage& original) {
    Positions at = PlaceLikeOriginal(original);
    if (common::Failed failed = Check(at)) return *failed;
    return Emit(at);
  }

 private:
  common::Failure FailAt(int line, const std::string& what) const {
    return common::Failure{ini_name_ + ":" + std::to_string(line), what};
  }

  std::string SongText(std::size_t song) const {
    return "song " + std::to_string(song) + " (from line " +
           std::to_string(tune_.Songs[song].Line) + ")";
  }

  // All chunks after the lists first; then with bytes before the records, so
  // that the lists sit in the middle of them; then with a second group of lists.
  std::vector<Arrangement> Candidates(TextsAt texts) const {
    const std::size_t chunks = parts_.chunks.size();
    const Position front =
        kHeaderSize + static_cast<Position>(tune_.Songs.size()) * kEntrySize + TextBytes(texts);
    const Position records = static_cast<Position>(parts_.records.size()) * kRecordSize +
                             static_cast<Position>(parts_.points.size()) * kPointsSize;
    // The most chunks before the records that keep the first record within
    // reach of the song table; Check tells whether the others are too.
    std::size_t most_before = 0;
    for (Position size = front; most_before < chunks; ++most_before) {
      size += static_cast<Position>(parts_.chunks[most_before].size());
      if (size > kHeaderSize + ay::kSongDataRefAt + kReachAhead) break;
    }
    std::vector<std::size_t> befores = {0};
    for (std::size_t b = most_before; b > 0 && befores.size() < 4; --b) befores.push_back(b);

    std::vector<Arrangement> candidates;
    for (const std::size_t before : befores) {
      // As many chunks between the two groups as keep the second within reach.
      std::size_t most_between = before;
      Position size = 0;
      while (most_between < chunks &&
             size + static_cast<Position>(parts_.chunks[most_between].size()) + records <
                 kReachAhead - ListBytes()) {
        size += static_cast<Position>(parts_.chunks[most_between].size());
        ++most_between;
      }
      for (const std::size_t between : {before, most_between}) {
        Arrangement arrangement;
        arrangement.texts = texts;
        arrangement.before = before;
        arrangement.between = between;
        arrangement.later.assign(parts_.lists.size(), false);
        arrangement.copied.assign(chunks, false);
        AddVariants(arrangement, candidates);
        if (between == before) continue;
        // Lists that do not reach their bytes from the first group wait in the second.
        for (int round = 0; round < 4; ++round) {
          const Positions at = Place(parts_, tune_.Songs.size(), arrangement);
          bool moved = false;
          for (std::size_t l = 0; l < parts_.lists.size(); ++l) {
            if (!arrangement.later[l] && !UnreachableEntries(parts_, at, l).empty()) {
              arrangement.later[l] = true;
              moved = true;
            }
          }
          if (!moved) break;
          AddVariants(arrangement, candidates);
        }
        // What the second group still cannot reach is stored again after it.
        const Positions at = Place(parts_, tune_.Songs.size(), arrangement);
        bool copied = false;
        for (std::size_t l = 0; l < parts_.lists.size(); ++l) {
          if (!arrangement.later[l]) continue;
          for (const std::size_t k : UnreachableEntries(parts_, at, l)) {
            const int bin = parts_.lists[l].entries[k].second;
            const int chunk = parts_.bins[static_cast<std::size_t>(bin)].chunk;
            if (chunk < 0) continue;
            arrangement.copied[static_cast<std::size_t>(chunk)] = true;
            copied = true;
          }
        }
        if (copied) AddVariants(arrangement, candidates);
      }
    }
    return candidates;
  }

  // The last chunks in the order met or smallest first, the points records
  // before or after the lists, and with 0 bytes shared or not: sharing can make
  // two BIN files begin at one place, which Check refuses.
  static void AddVariants(Arrangement arrangement, std::vector<Arrangement>& candidates) {
    for (const bool smallest_last_first : {false, true}) {
      for (const bool points_after_lists : {false, true}) {
        for (const bool overlap : {true, false}) {
          arrangement.smallest_last_first = smallest_last_first;
          arrangement.points_after_lists = points_after_lists;
          arrangement.overlap = overlap;
          candidates.push_back(arrangement);
        }
      }
    }
  }

  // The bytes of the texts that go before the records.
  Position TextBytes(TextsAt texts) const {
    Position bytes = 0;
    for (std::size_t t = 0; t < parts_.texts.size(); ++t) {
      const bool in_front = texts == TextsAt::kFront ||
                            (texts == TextsAt::kLongLast && parts_.texts[t].bytes.size() < kLongText);
      if (parts_.texts[t].host < 0 && in_front) {
        bytes += static_cast<Position>(parts_.texts[t].bytes.size() + 1);
      }
    }
    return bytes;
  }

  Position ListBytes() const {
    Position bytes = 0;
    for (const ListPart& list : parts_.lists) bytes += ListSize(list.entries);
    return bytes;
  }

  // The first pointer that cannot reach what it designates, said in the
  // description's terms.
  common::Failed Check(const Positions& at) const {
    // Taking the file apart tells blocks apart by place and length alone.
    std::map<std::pair<Position, std::size_t>, int> places;
    for (std::size_t l = 0; l < parts_.lists.size(); ++l) {
      for (const auto& [address, bin] : parts_.lists[l].entries) {
        const std::pair place{BinAt(parts_, at, static_cast<int>(l), bin),
                              parts_.bins[static_cast<std::size_t>(bin)].length};
        if (places.emplace(place, bin).first->second != bin) {
          return FailAt(1, parts_.bins[static_cast<std::size_t>(bin)].name +
                               " would share its place in the file");
        }
      }
    }
    if (!Reaches(ay::kSongTableRefAt, at.table)) {
      return FailAt(1, "the song table lies out of reach of the header");
    }
    if (!Reaches(ay::kAuthorRefAt, TextAt(at, parts_.author))) {
      return FailAt(tune_.CreatorLine, "the Creator= text lies out of reach of the header");
    }
    if (!Reaches(ay::kMiscRefAt, TextAt(at, parts_.misc))) {
      return FailAt(
          tune_.MiscLine,
          "the Misc= text lies out of reach of the header: the Creator= text is too long");
    }
    for (std::size_t song = 0; song < tune_.Songs.size(); ++song) {
      const Position entry = at.table + static_cast<Position>(song) * kEntrySize;
      const int line = tune_.Songs[song].Line;
      if (!Reaches(entry, TextAt(at, parts_.songs[song].name))) {
        return FailAt(line, SongText(song) +
                                ": its SongName= text lies out of reach of the song table; the "
                                "texts before it are too long");
      }
      const auto r = static_cast<std::size_t>(parts_.songs[song].record);
      if (!Reaches(entry + ay::kSongDataRefAt, at.records[r])) {
        return FailAt(line, SongText(song) +
                                ": its song record lies out of reach of the song table; its "
                                "blocks' bytes do not fit before it");
      }
      const SongRecord& record = parts_.records[r];
      if (!Reaches(at.records[r] + ay::kPointsRefAt,
                   at.points[static_cast<std::size_t>(record.points)])) {
        return FailAt(line, SongText(song) + ": its points record lies out of reach");
      }
      if (record.list < 0) continue;
      if (!Reaches(at.records[r] + ay::kBlockListRefAt,
                   at.lists[static_cast<std::size_t>(record.list)])) {
        return FailAt(line, SongText(song) +
                                ": its block list lies out of reach of its song record; the "
                                "blocks' bytes of the songs before it are too many");
      }
    }
    // Songs that share a list share its reach: each list is checked once,
    // in the name of the first song that has it.
    for (std::size_t l = 0; l < parts_.lists.size(); ++l) {
      const std::vector<std::size_t> unreachable = UnreachableEntries(parts_, at, l);
      if (!unreachable.empty()) {
        const std::size_t k = unreachable.front();
        const std::size_t song = parts_.lists[l].first_song;
        const TStitchBlock& block = tune_.Songs[song].Blocks[k];
        return FailAt(block.NameLine,
                      SongText(song) + ", block " + std::to_string(k + 1) + " (" + block.BinName +
                          "): its bytes cannot lie within reach (32 KB) of its block list; "
                          "the blocks are too large for one AY file");
      }
    }
    return std::nullopt;
  }

  // One part to place where its counterpart lay in the original.
  struct Anchored {
    Position anchor;  // where its counterpart starts; kNowhere for none
    Position original_size;
    Position size;
    Position* place;
  };
  static constexpr Position kNowhere = std::numeric_limits<Position>::max();

  Positions PlaceLikeOriginal(const ay::TAyImage& original) const {
    Positions at;
    const std::size_t songs = tune_.Songs.size();
    at.texts.assign(parts_.texts.size(), 0);
    at.records.assign(parts_.records.size(), 0);
    at.points.assign(parts_.points.size(), 0);
    at.lists.assign(parts_.lists.size(), 0);
    at.chunks.assign(parts_.chunks.size(), 0);
    at.copies.assign(parts_.chunks.size(), -1);
    at.empty_bins.assign(parts_.bins.size(), -1);
    at.empty_bins_later.assign(parts_.bins.size(), -1);
    at.later.assign(parts_.lists.size(), false);

    std::vector<Anchored> parts;
    std::vector<bool> text_anchored(parts_.texts.size(), false);
    const auto text = [&](int id, Position anchor, std::size_t original_length) {
      if (id < 0 || parts_.texts[static_cast<std::size_t>(id)].host >= 0) return;
      const auto t = static_cast<std::size_t>(id);
      if (text_anchored[t]) return;
      text_anchored[t] = true;
      parts.push_back({anchor, static_cast<Position>(original_length + 1),
                       static_cast<Position>(parts_.texts[t].bytes.size() + 1), &at.texts[t]});
    };
    parts.push_back({original.TableAt, static_cast<Position>(original.Songs.size()) * kEntrySize,
                     static_cast<Position>(songs) * kEntrySize, &at.table});
    text(parts_.author, original.AuthorAt, original.Author.size());
    text(parts_.misc, original.MiscAt, original.Misc.size());
    std::vector<bool> record_anchored(parts_.records.size(), false);
    std::vector<bool> points_anchored(parts_.points.size(), false);
    std::vector<bool> list_anchored(parts_.lists.size(), false);
    std::vector<bool> chunk_anchored(parts_.chunks.size(), false);
    for (std::size_t song = 0; song < songs; ++song) {
      const int counterpart = tune_.Songs[song].OriginalSong;
      if (counterpart < 0) continue;
      const ay::TImageSong& was = original.Songs[static_cast<std::size_t>(counterpart)];
      text(parts_.songs[song].name, was.NameAt, was.Name.size());
      const auto r = static_cast<std::size_t>(parts_.songs[song].record);
      if (!record_anchored[r]) {
        record_anchored[r] = true;
        parts.push_back({was.DataAt, kRecordSize, kRecordSize, &at.records[r]});
      }
      const SongRecord& record = parts_.records[r];
      const auto p = static_cast<std::size_t>(record.points);
      if (!points_anchored[p]) {
        points_anchored[p] = true;
        parts.push_back({was.PointsAt, kPointsSize, kPointsSize, &at.points[p]});
      }
      if (record.list < 0) continue;
      const auto l = static_cast<std::size_t>(record.list);
      if (!list_anchored[l]) {
        list_anchored[l] = true;
        parts.push_back({was.ListAt, static_cast<Position>(was.Blocks.size()) * kBlockEntrySize + 2,
                         ListSize(parts_.lists[l].entries), &at.lists[l]});
      }
      for (std::size_t k = 0; k < parts_.lists[l].entries.size() && k < was.Blocks.size(); ++k) {
        const int chunk = parts_.bins[static_cast<std::size_t>(parts_.lists[l].entries[k].second)].chunk;
        if (chunk < 0 || chunk_anchored[static_cast<std::size_t>(chunk)]) continue;
        const auto c = static_cast<std::size_t>(chunk);
        chunk_anchored[c] = true;
        parts.push_back({was.Blocks[k].Offset, was.Blocks[k].Length,
                         static_cast<Position>(parts_.chunks[c].size()), &at.chunks[c]});
      }
    }
    // What the original has no counterpart of.
    for (std::size_t t = 0; t < parts_.texts.size(); ++t) text(static_cast<int>(t), kNowhere, 0);
    const auto rest = [&](std::vector<bool>& anchored, std::vector<Position>& places,
                          const auto& size_of) {
      for (std::size_t i = 0; i < anchored.size(); ++i) {
        if (!anchored[i]) parts.push_back({kNowhere, 0, size_of(i), &places[i]});
      }
    };
    rest(record_anchored, at.records, [](std::size_t) { return kRecordSize; });
    rest(points_anchored, at.points, [](std::size_t) { return kPointsSize; });
    rest(list_anchored, at.lists, [&](std::size_t l) { return ListSize(parts_.lists[l].entries); });
    rest(chunk_anchored, at.chunks,
         [&](std::size_t c) { return static_cast<Position>(parts_.chunks[c].size()); });

    std::stable_sort(parts.begin(), parts.end(),
                     [](const Anchored& a, const Anchored& b) { return a.anchor < b.anchor; });
    Position shift = 0;
    Position end = kHeaderSize;
    Position last_anchor = -1;
    for (const Anchored& part : parts) {
      // Two parts where the original had one (an edited copy of a shared
      // text) cannot both lie there.
      if (part.anchor == kNowhere || part.anchor == last_anchor) {
        *part.place = end;
      } else {
        *part.place = part.anchor + shift;
        shift += part.size - part.original_size;
        last_anchor = part.anchor;
      }
      end = std::max(end, *part.place + part.size);
    }
    PlaceSharedTexts(parts_, at);
    for (std::size_t l = 0; l < parts_.lists.size(); ++l) {
      for (std::size_t k = 0; k < parts_.lists[l].entries.size(); ++k) {
        const auto bin = static_cast<std::size_t>(parts_.lists[l].entries[k].second);
        if (parts_.bins[bin].chunk < 0 && at.empty_bins[bin] < 0) {
          at.empty_bins[bin] = EntryField(at, static_cast<int>(l), k);
        }
      }
    }
    at.end = end;
    return at;
  }

  // The file's bytes; refused when two parts would need different bytes at
  // one place, which only an arrangement taken over from elsewhere can ask.
  common::Result<std::string> Emit(const Positions& at) const {
    std::string file(static_cast<std::size_t>(at.end), '\0');
    std::vector<bool> written(file.size(), false);
    bool clash = false;
    const auto put = [&](Position position, const auto& bytes) {
      auto place = static_cast<std::size_t>(position);
      for (const auto byte : bytes) {
        const auto value = static_cast<char>(byte);
        clash = clash || (written[place] && file[place] != value);
        file[place] = value;
        written[place++] = true;
      }
    };
    const std::array<std::uint8_t, 2> zero_word = {0, 0};
    const auto ref = [](Position field, Position target) {
      return ay::SmallIntField(static_cast<std::int16_t>(target - field));
    };
    ay::TAyHeader header;
    header.Magic = ay::kMagic;
    header.FileType = ay::kEmulType;
    header.FileVersion = tune_.FileVersion.value_or(0);
    header.PlayerVersion = tune_.PlayerVersion.value_or(0);
    header.AuthorRef = ref(ay::kAuthorRefAt, TextAt(at, parts_.author));
    header.MiscRef = ref(ay::kMiscRefAt, TextAt(at, parts_.misc));
    header.LastSongIndex = static_cast<std::uint8_t>(tune_.Songs.size() - 1);
    header.FirstSong = tune_.StartSong;
    header.SongTableRef = ref(ay::kSongTableRefAt, at.table);
    put(0, ay::EncodeHeader(header));

    for (std::size_t song = 0; song < tune_.Songs.size(); ++song) {
      const Position entry = at.table + static_cast<Position>(song) * kEntrySize;
      const Position record = at.records[static_cast<std::size_t>(parts_.songs[song].record)];
      put(entry, ay::EncodeSongEntry({ref(entry, TextAt(at, parts_.songs[song].name)),
                                      ref(entry + ay::kSongDataRefAt, record)}));
    }
    for (std::size_t t = 0; t < parts_.texts.size(); ++t) {
      if (parts_.texts[t].host < 0) put(at.texts[t], parts_.texts[t].bytes + '\0');
    }
    for (std::size_t r = 0; r < parts_.records.size(); ++r) {
      const SongRecord& record = parts_.records[r];
      ay::TSongData data;
      data.ChannelMap = record.channel_map;
      data.SongLength = ay::WordField(record.song_length);
      data.FadeLength = ay::WordField(record.fade_length);
      data.HighRegByte = record.high_reg;
      data.LowRegByte = record.low_reg;
      data.PointsRef =
          ref(at.records[r] + ay::kPointsRefAt, at.points[static_cast<std::size_t>(record.points)]);
      // No blocks: the pointer designates its own field, whose 0 ends the list.
      data.BlockListRef = record.list < 0 ? ay::WordField(0)
                                          : ref(at.records[r] + ay::kBlockListRefAt,
                                                at.lists[static_cast<std::size_t>(record.list)]);
      put(at.records[r], ay::EncodeSongData(data));
    }
    for (std::size_t p = 0; p < parts_.points.size(); ++p) {
      const auto& [stack, init, interrupt] = parts_.points[p];
      put(at.points[p], ay::EncodeSongPoints(
                            {ay::WordField(stack), ay::WordField(init), ay::WordField(interrupt)}));
    }
    for (std::size_t l = 0; l < parts_.lists.size(); ++l) {
      for (std::size_t k = 0; k < parts_.lists[l].entries.size(); ++k) {
        const auto& [address, bin] = parts_.lists[l].entries[k];
        const BinPlace& place = parts_.bins[static_cast<std::size_t>(bin)];
        const Position field = EntryField(at, static_cast<int>(l), k);
        const Position entry = field - ay::kBlockDataRefAt;
        put(entry, ay::EncodeBlockEntry({ay::WordField(address),
                                         ay::WordField(static_cast<std::uint16_t>(place.length)),
                                         ref(field, BinAt(parts_, at, static_cast<int>(l), bin))}));
      }
      put(EntryField(at, static_cast<int>(l), parts_.lists[l].entries.size()) - ay::kBlockDataRefAt,
          zero_word);
    }
    for (std::size_t c = 0; c < parts_.chunks.size(); ++c) {
      put(at.chunks[c], parts_.chunks[c]);
      if (at.copies[c] >= 0) put(at.copies[c], parts_.chunks[c]);
    }
    for (const auto& [list_and_chunk, place] : at.list_copies) {
      put(place, parts_.chunks[list_and_chunk.second]);
    }
    if (clash) return FailAt(1, "the parts do not fit where the original had them");
    return file;
  }

  const TStitchTune& tune_;
  const Parts parts_;
  const std::string& ini_name_;
};

}  // namespace

common::Result<std::string> LayOutAyFile(const TStitchTune& tune,
                                         const std::map<std::string, std::string>& bins,
                                         const std::string& ini_name,
                                         const ay::TAyImage* original) {
  // The entries in the middle of a longer list lie more than a pointer's
  // reach from both of its ends, so their bytes could lie nowhere.
  constexpr std::size_t kMostListEntries = 10922;
  for (std::size_t song = 0; song < tune.Songs.size(); ++song) {
    const std::size_t entries = tune.Songs[song].Blocks.size();
    if (entries > kMostListEntries) {
      return common::Failure{ini_name + ":" + std::to_string(tune.Songs[song].Line),
                             "song " + std::to_string(song) + ": its block list of " +
                                 std::to_string(entries) +
                                 " blocks is longer than pointers reach across (32 KB either way: "
                                 "at most " +
                                 std::to_string(kMostListEntries) + " blocks)"};
    }
    for (std::size_t k = 0; k < tune.Songs[song].Blocks.size(); ++k) {
      const TStitchBlock& block = tune.Songs[song].Blocks[k];
      const std::size_t length = bins.at(block.BinName).size();
      if (static_cast<Position>(block.Address) + static_cast<Position>(length) >
          ay::kAddressSpace) {
        return common::Failure{ini_name + ":" + std::to_string(block.AddressLine),
                               "song " + std::to_string(song) + ", block " + std::to_string(k + 1) +
                                   ": " + block.BinName + " holds " + std::to_string(length) +
                                   " bytes, which loaded at " + std::to_string(block.Address) +
                                   " would run past address 65535"};
      }
    }
  }
  common::Result<std::string> built = Layout(tune, bins, ini_name, true).Build();
  if (built.ok() || original == nullptr) return built;
  common::Result<std::string> like_original =
      Layout(tune, bins, ini_name, false).BuildLikeOriginal(*original);
  if (like_original.ok()) return like_original;
  return built;
}

}  // namespace stitch
