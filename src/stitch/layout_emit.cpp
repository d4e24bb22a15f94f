/*
 * Emit turns a finished arrangement into the file's bytes. It writes the header, the song table,
 * every stored text, record, points record, block list and chunk at the place `at` gives it,
 * storing each pointer as the distance from its own field to its target. Every write goes through
 * one helper that remembers which bytes are already set. Parts may therefore overlap only where
 * they agree byte for byte, which lets neighbours share 0 bytes. Any disagreement fails the whole
 * file, and bytes that no part covers stay 0.
 */
#include <algorithm>
#include <array>

#include "stitch/layout_check.h"

namespace stitch::layout {

common::Result<std::string> Emit(const LayoutInput& in, const Positions& at) {
  std::string file(static_cast<std::size_t>(at.end), '\0');
  std::vector<bool> written(file.size(), false);
  bool clash = false;
  // Overwriting a byte that is already set is accepted only with the same value, as when a list's
  // closing 0 word lands on the leading 0 bytes of the next points record. A different value sets
  // `clash`, and writing continues.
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
  // A pointer is stored relative to its own field: a target at 60 with its field at 20 is stored
  // as 40, and a target before its field as a negative number.
  const auto ref = [](Position field, Position target) {
    return ay::SmallIntField(static_cast<std::int16_t>(target - field));
  };
  ay::TAyHeader header;
  header.Magic = ay::kMagic;
  header.FileType = ay::kEmulType;
  header.FileVersion = in.tune.FileVersion.value_or(0);
  header.PlayerVersion = in.tune.PlayerVersion.value_or(0);
  header.AuthorRef = ref(ay::kAuthorRefAt, TextAt(at, in.parts.author));
  header.MiscRef = ref(ay::kMiscRefAt, TextAt(at, in.parts.misc));
  // The header holds the index of the last song, one less than the song count.
  header.LastSongIndex = static_cast<std::uint8_t>(in.tune.Songs.size() - 1);
  header.FirstSong = in.tune.StartSong;
  header.SongTableRef = ref(ay::kSongTableRefAt, at.table);
  put(0, ay::EncodeHeader(header));

  for (std::size_t song = 0; song < in.tune.Songs.size(); ++song) {
    // The table's entries lie back to back, and the name pointer is each entry's first field, so
    // the entry's position is also that field's.
    const Position entry = at.table + static_cast<Position>(song) * kEntrySize;
    const Position record = at.records[in.parts.songs[song].record];
    put(entry, ay::EncodeSongEntry({ref(entry, TextAt(at, in.parts.songs[song].name)),
                                    ref(entry + ay::kSongDataRefAt, record)}));
  }
  for (std::size_t t = 0; t < in.parts.texts.size(); ++t) {
    // A text with a host is not written separately, since its bytes and closing 0 are already the
    // end of its host.
    if (!in.parts.texts[t].host) put(at.texts[t], in.parts.texts[t].bytes + '\0');
  }
  for (std::size_t r = 0; r < in.parts.records.size(); ++r) {
    const SongRecord& record = in.parts.records[r];
    ay::TSongData data;
    data.ChannelMap = record.channel_map;
    data.SongLength = ay::WordField(record.song_length);
    data.FadeLength = ay::WordField(record.fade_length);
    data.HighRegByte = record.high_reg_byte;
    data.LowRegByte = record.low_reg_byte;
    data.PointsRef = ref(at.records[r] + ay::kPointsRefAt, at.points[record.points]);
    // No blocks: the pointer designates its own field, whose 0 ends the list.
    data.BlockListRef = record.list
                            ? ref(at.records[r] + ay::kBlockListRefAt, at.lists[*record.list])
                            : ay::WordField(0);
    put(at.records[r], ay::EncodeSongData(data));
  }
  for (std::size_t p = 0; p < in.parts.points.size(); ++p) {
    const auto& [stack, init, interrupt] = in.parts.points[p];
    put(at.points[p], ay::EncodeSongPoints(
                          {ay::WordField(stack), ay::WordField(init), ay::WordField(interrupt)}));
  }
  for (std::size_t l = 0; l < in.parts.lists.size(); ++l) {
    for (std::size_t k = 0; k < in.parts.lists[l].entries.size(); ++k) {
      const auto& [address, bin] = in.parts.lists[l].entries[k];
      const BinPlace& place = in.parts.bins[bin];
      const Position field = EntryField(at, l, k);
      const Position entry = field - ay::kBlockDataRefAt;
      put(entry, ay::EncodeBlockEntry({ay::WordField(address),
                                       ay::WordField(static_cast<std::uint16_t>(place.length)),
                                       ref(field, BinAt(in.parts, at, l, bin))}));
    }
    // Entry number `size` is one past the last, so this writes the list's closing 0 word right
    // after its entries, which is the 2 extra bytes that ListSize counts.
    put(EntryField(at, l, in.parts.lists[l].entries.size()) - ay::kBlockDataRefAt, zero_word);
  }
  for (std::size_t c = 0; c < in.parts.chunks.size(); ++c) {
    put(at.chunks[c], in.parts.chunks[c]);
    if (at.copies[c] >= 0) put(at.copies[c], in.parts.chunks[c]);
  }
  for (const auto& [list_and_chunk, place] : at.list_copies) {
    put(place, in.parts.chunks[list_and_chunk.second]);
  }
  if (clash) return in.FailAt(0, "the parts do not fit where the original had them");
  return file;
}

}  // namespace stitch::layout
