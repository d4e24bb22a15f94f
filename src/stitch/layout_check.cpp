#include "stitch/layout_check.h"

#include <map>

namespace stitch::layout {

common::Failed Check(const LayoutInput& in, const Positions& at) {
  // Taking the file apart tells blocks apart by place and length alone.
  std::map<std::pair<Position, std::size_t>, PartIndex> places;
  for (std::size_t l = 0; l < in.parts.lists.size(); ++l) {
    for (const auto& [address, bin] : in.parts.lists[l].entries) {
      const std::pair place{BinAt(in.parts, at, l, bin), in.parts.bins[bin].length};
      // emplace keeps the first bin at a place, so a second, different bin there fails.
      if (places.emplace(place, bin).first->second != bin) {
        return in.FailAt(0, in.parts.bins[bin].name + " would share its place in the file");
      }
    }
  }
  if (!Reaches(ay::kSongTableRefAt, at.table)) {
    return in.FailAt(0, "the song table lies out of reach of the header");
  }
  if (!Reaches(ay::kAuthorRefAt, TextAt(at, in.parts.author))) {
    return in.FailAt(in.tune.CreatorLine, "the Creator= text lies out of reach of the header");
  }
  if (!Reaches(ay::kMiscRefAt, TextAt(at, in.parts.misc))) {
    return in.FailAt(
        in.tune.MiscLine,
        "the Misc= text lies out of reach of the header: the Creator= text is too long");
  }
  for (std::size_t song = 0; song < in.tune.Songs.size(); ++song) {
    const Position entry = at.table + static_cast<Position>(song) * kEntrySize;
    const int line = in.tune.Songs[song].Line;
    if (!Reaches(entry, TextAt(at, in.parts.songs[song].name))) {
      return in.FailAt(line, in.SongText(song) +
                                 ": its SongName= text lies out of reach of the song table; the "
                                 "texts before it are too long");
    }
    const PartIndex r = in.parts.songs[song].record;
    if (!Reaches(entry + ay::kSongDataRefAt, at.records[r])) {
      return in.FailAt(line, in.SongText(song) +
                                 ": its song record lies out of reach of the song table; its "
                                 "blocks' bytes do not fit before it");
    }
    const SongRecord& record = in.parts.records[r];
    if (!Reaches(at.records[r] + ay::kPointsRefAt, at.points[record.points])) {
      return in.FailAt(line, in.SongText(song) + ": its points record lies out of reach");
    }
    // A song without a block list has no list pointer to check.
    if (!record.list) continue;
    if (!Reaches(at.records[r] + ay::kBlockListRefAt, at.lists[*record.list])) {
      return in.FailAt(line, in.SongText(song) +
                                 ": its block list lies out of reach of its song record; the "
                                 "blocks' bytes of the songs before it are too many");
    }
  }
  // Songs that share a list share its reach: each list is checked once,
  // in the name of the first song that has it.
  for (std::size_t l = 0; l < in.parts.lists.size(); ++l) {
    // Only the first unreachable entry is reported, as a block of the list's first song, counted
    // from 1.
    const std::vector<std::size_t> unreachable = UnreachableEntries(in.parts, at, l);
    if (!unreachable.empty()) {
      const std::size_t k = unreachable.front();
      const std::size_t song = in.parts.lists[l].first_song;
      const TStitchBlock& block = in.tune.Songs[song].Blocks[k];
      return in.FailAt(block.NameLine,
                       in.SongText(song) + ", block " + std::to_string(k + 1) + " (" +
                           block.BinName +
                           "): its bytes cannot lie within reach (32 KB) of its block list; "
                           "the blocks are too large for one AY file");
    }
  }
  return std::nullopt;
}

}  // namespace stitch::layout
