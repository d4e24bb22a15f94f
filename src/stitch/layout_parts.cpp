/*
 * Gathers everything a tune must store, keeping each distinct item once. PlaceBins first numbers
 * the BIN names and decides which are stored as chunks and which lie inside another chunk.
 * GatherParts then collects texts, points records, block lists and song records, merging equal
 * values so that songs which agree share one part. Afterwards, texts that end a longer text are
 * moved into it, and points records are ordered so that those starting with the most 0 bytes come
 * first.
 */
#include "stitch/layout_parts.h"

#include <algorithm>
#include <set>
#include <tuple>

namespace stitch::layout {
namespace {

// This is a linear search by equality, which returns the index of the existing value or of the one
// just appended.
template <typename T>
PartIndex KeepOnce(std::vector<T>& kept, const T& value) {
  const auto found = std::find(kept.begin(), kept.end(), value);
  if (found != kept.end()) return static_cast<PartIndex>(found - kept.begin());
  kept.push_back(value);
  return kept.size() - 1;
}

MaybePart TextId(Parts& parts, const std::string& text) {
  // An empty text gets no part; TextAt designates it by the header's shared 0.
  if (text.empty()) return std::nullopt;
  const auto found = std::find_if(parts.texts.begin(), parts.texts.end(),
                                  [&text](const TextPart& kept) { return kept.bytes == text; });
  if (found != parts.texts.end()) return static_cast<PartIndex>(found - parts.texts.begin());
  parts.texts.push_back(TextPart{text, std::nullopt, 0});
  return parts.texts.size() - 1;
}

PartIndex ListId(Parts& parts, const ListContent& entries, std::size_t song) {
  const auto found =
      std::find_if(parts.lists.begin(), parts.lists.end(),
                   [&entries](const ListPart& kept) { return kept.entries == entries; });
  if (found != parts.lists.end()) return static_cast<PartIndex>(found - parts.lists.begin());
  parts.lists.push_back(ListPart{entries, song});
  return parts.lists.size() - 1;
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
      // Only a strictly longer, unhosted text can be a host, so a host never lies inside another
      // text. For example, a 2-byte text equal to the last 2 bytes of a 5-byte text gets offset 3.
      if (longer.size() > text.bytes.size() &&
          longer.compare(longer.size() - text.bytes.size(), text.bytes.size(), text.bytes) == 0) {
        text.host = host;
        text.offset = longer.size() - text.bytes.size();
        break;
      }
    }
    if (!text.host) stored.push_back(t);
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
      // `emplace` leaves an existing entry alone, so each name keeps the number of its first
      // block.
      if (parts.bin_ids.emplace(block.BinName, order.size()).second) {
        order.push_back(block.BinName);
      }
    }
  }
  parts.bins.assign(order.size(), BinPlace{});
  std::size_t total = 0;
  // `bins.at` throws std::out_of_range when a block names a BIN file that is missing from `bins`.
  for (const std::string& name : order) total += bins.at(name).size();
  // The search costs about total bytes times names. For example, 1,000 names of 1,000 bytes each
  // give 1,000,000,000, which is over the limit, so every file then becomes a chunk of its own.
  const bool look_inside = share_inside && total * order.size() <= kMostContainmentWork;

  // Longest first, so that shorter contents can be found inside longer ones.
  std::vector<std::string> by_length = order;
  std::stable_sort(by_length.begin(), by_length.end(),
                   [&bins](const std::string& a, const std::string& b) {
                     return bins.at(a).size() > bins.at(b).size();
                   });
  // Each (chunk, offset, length) handed out is recorded here. A later name with the same bytes as
  // an earlier one therefore cannot take that exact place and gets a place of its own.
  std::set<std::tuple<PartIndex, std::size_t, std::size_t>> taken;
  std::vector<std::string> chunk_names;
  for (const std::string& name : by_length) {
    const std::string& bytes = bins.at(name);
    BinPlace place;
    place.name = name;
    place.length = bytes.size();
    BinPlace& kept = parts.bins[parts.bin_ids.at(name)];
    if (bytes.empty()) {
      kept = place;
      continue;
    }
    // Names go longest first, so every chunk made so far is at least as long as this one. For
    // example, after a 3-byte A becomes chunk 0, an identical B finds offset 0 taken and becomes
    // chunk 1, while a 2-byte C equal to A's last 2 bytes lies in chunk 0 at offset 1.
    for (std::size_t c = 0; look_inside && c < chunk_names.size() && !place.chunk; ++c) {
      const std::string& chunk = bins.at(chunk_names[c]);
      for (std::size_t at = chunk.find(bytes); at != std::string::npos;
           at = chunk.find(bytes, at + 1)) {
        if (taken.insert({c, at, bytes.size()}).second) {
          place.chunk = c;
          place.offset = at;
          break;
        }
      }
    }
    if (!place.chunk) {
      place.chunk = chunk_names.size();
      chunk_names.push_back(name);
      taken.insert({*place.chunk, 0, bytes.size()});
    }
    kept = place;
  }
  // Stored in the order their blocks are first met, which keeps each song's
  // bytes together.
  std::vector<PartIndex> rank(chunk_names.size());
  std::vector<std::string> first_met;
  for (const std::string& name : order) {
    const BinPlace& place = parts.bins[parts.bin_ids.at(name)];
    if (place.chunk && chunk_names[*place.chunk] == name) {
      rank[*place.chunk] = first_met.size();
      first_met.push_back(bins.at(name));
    }
  }
  for (BinPlace& place : parts.bins) {
    if (place.chunk) place.chunk = rank[*place.chunk];
  }
  parts.chunks = std::move(first_met);
}

}  // namespace

std::size_t LeadingZeros(std::string_view bytes) {
  // An empty or all-0 input counts every byte, so both functions then return its size.
  const std::size_t first = bytes.find_first_not_of('\0');
  return first == std::string_view::npos ? bytes.size() : first;
}

std::size_t TrailingZeros(std::string_view bytes) {
  const std::size_t last = bytes.find_last_not_of('\0');
  return last == std::string_view::npos ? bytes.size() : bytes.size() - 1 - last;
}

// The 0 bytes a song record starts with, up to its pointers.
std::size_t RecordLeadingZeros(const SongRecord& record) {
  // Only the fields before the pointers are encoded, in the order listed.
  std::string bytes(record.channel_map.begin(), record.channel_map.end());
  for (const std::uint16_t word : {record.song_length, record.fade_length}) {
    const ay::TWordField field = ay::WordField(word);
    bytes.append(field.begin(), field.end());
  }
  bytes += static_cast<char>(record.high_reg_byte);
  bytes += static_cast<char>(record.low_reg_byte);
  return LeadingZeros(bytes);
}

std::string PointsBytes(const std::array<std::uint16_t, 3>& points) {
  const auto bytes = ay::EncodeSongPoints(
      {ay::WordField(points[0]), ay::WordField(points[1]), ay::WordField(points[2])});
  return std::string(bytes.begin(), bytes.end());
}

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
    record.high_reg_byte = song.HighRegByte;
    record.low_reg_byte = song.LowRegByte;
    record.points = KeepOnce(parts.points, {song.Stack, song.Init, song.Interrupt});
    ListContent list;
    for (const TStitchBlock& block : song.Blocks) {
      list.emplace_back(block.Address, parts.bin_ids.at(block.BinName));
    }
    // A song with no blocks gets no list. The song index passed is this song's, which was just
    // appended.
    if (!list.empty()) record.list = ListId(parts, list, parts.songs.size() - 1);
    // The record is merged only after its points and list indices are set, since they take part in
    // its equality.
    part.record = KeepOnce(parts.records, record);
  }
  // This runs once every text is collected, so any text can host any shorter one.
  ShareTextEnds(parts);
  for (std::size_t p = 0; p < parts.points.size(); ++p) parts.points_order.push_back(p);
  std::stable_sort(parts.points_order.begin(), parts.points_order.end(),
                   [&parts](std::size_t a, std::size_t b) {
                     return LeadingZeros(PointsBytes(parts.points[a])) >
                            LeadingZeros(PointsBytes(parts.points[b]));
                   });
  return parts;
}

}  // namespace stitch::layout
