/*
 * Places every part where its counterpart lay in an original AY file. AnchoredParts lists each
 * part once, with its original place and size, its new size and the field of `Positions` that
 * receives its place; parts without a counterpart get kNowhere. PlaceLikeOriginal walks that list
 * in anchor order, moving each part by the net growth of the parts before it. Unanchored parts,
 * and second claims on one anchor, are appended after the furthest end. Hosted texts and empty BIN
 * files are placed last, from the places the walk gave.
 */
#include "stitch/layout_original.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace stitch::layout {
namespace {

// One part to place where its counterpart lay in the original.
struct Anchored {
  Position anchor;  // where its counterpart starts; kNowhere for none
  Position original_size;
  Position size;
  Position* place;
};
// As the largest position, this makes the stable sort put every unanchored part after all anchored
// ones, in the order they were added.
constexpr Position kNowhere = std::numeric_limits<Position>::max();

// Every part to place, with where its counterpart lay in `original` and the
// field of `at` its place goes to.
std::vector<Anchored> AnchoredParts(const Parts& parts, const TStitchTune& tune,
                                    const ay::TAyImage& original, Positions& at) {
  const std::size_t songs = tune.Songs.size();
  std::vector<Anchored> items;
  std::vector<bool> text_anchored(parts.texts.size(), false);
  // Each text is anchored at most once, and hosted texts never are, since they take their place
  // from their host. The +1 counts the closing 0 byte in both sizes.
  const auto text = [&](MaybePart id, Position anchor, std::size_t original_length) {
    if (!id || parts.texts[*id].host) return;
    const PartIndex t = *id;
    if (text_anchored[t]) return;
    text_anchored[t] = true;
    items.push_back({anchor, static_cast<Position>(original_length + 1),
                     static_cast<Position>(parts.texts[t].bytes.size() + 1), &at.texts[t]});
  };
  items.push_back({original.TableAt, static_cast<Position>(original.Songs.size()) * kEntrySize,
                   static_cast<Position>(songs) * kEntrySize, &at.table});
  text(parts.author, original.AuthorAt, original.Author.size());
  text(parts.misc, original.MiscAt, original.Misc.size());
  std::vector<bool> record_anchored(parts.records.size(), false);
  std::vector<bool> points_anchored(parts.points.size(), false);
  std::vector<bool> list_anchored(parts.lists.size(), false);
  std::vector<bool> chunk_anchored(parts.chunks.size(), false);
  for (std::size_t song = 0; song < songs; ++song) {
    const std::optional<std::size_t> counterpart = tune.Songs[song].OriginalSong;
    if (!counterpart) continue;
    const ay::TImageSong& was = original.Songs[*counterpart];
    text(parts.songs[song].name, was.NameAt, was.Name.size());
    const PartIndex r = parts.songs[song].record;
    // Songs may share a record, points record or list, and only the first song with a counterpart
    // anchors it.
    if (!record_anchored[r]) {
      record_anchored[r] = true;
      items.push_back({was.DataAt, kRecordSize, kRecordSize, &at.records[r]});
    }
    const SongRecord& record = parts.records[r];
    const PartIndex p = record.points;
    if (!points_anchored[p]) {
      points_anchored[p] = true;
      items.push_back({was.PointsAt, kPointsSize, kPointsSize, &at.points[p]});
    }
    if (!record.list) continue;
    const PartIndex l = *record.list;
    if (!list_anchored[l]) {
      list_anchored[l] = true;
      items.push_back({was.ListAt, static_cast<Position>(was.Blocks.size()) * kBlockEntrySize + 2,
                       ListSize(parts.lists[l].entries), &at.lists[l]});
    }
    // Chunks pair with the original's blocks by entry number, as far as both lists go. Entries
    // whose BIN file is empty have no chunk and are skipped.
    for (std::size_t k = 0; k < parts.lists[l].entries.size() && k < was.Blocks.size(); ++k) {
      const MaybePart chunk = parts.bins[parts.lists[l].entries[k].second].chunk;
      if (!chunk || chunk_anchored[*chunk]) continue;
      const PartIndex c = *chunk;
      chunk_anchored[c] = true;
      items.push_back({was.Blocks[k].Offset, was.Blocks[k].Length,
                       static_cast<Position>(parts.chunks[c].size()), &at.chunks[c]});
    }
  }
  // What the original has no counterpart of.
  for (PartIndex t = 0; t < parts.texts.size(); ++t) text(t, kNowhere, 0);
  const auto rest = [&](std::vector<bool>& anchored, std::vector<Position>& places,
                        const auto& size_of) {
    for (std::size_t i = 0; i < anchored.size(); ++i) {
      if (!anchored[i]) items.push_back({kNowhere, 0, size_of(i), &places[i]});
    }
  };
  rest(record_anchored, at.records, [](std::size_t) { return kRecordSize; });
  rest(points_anchored, at.points, [](std::size_t) { return kPointsSize; });
  rest(list_anchored, at.lists, [&](std::size_t l) { return ListSize(parts.lists[l].entries); });
  rest(chunk_anchored, at.chunks,
       [&](std::size_t c) { return static_cast<Position>(parts.chunks[c].size()); });
  return items;
}

}  // namespace

Positions PlaceLikeOriginal(const Parts& parts, const TStitchTune& tune,
                            const ay::TAyImage& original) {
  Positions at(parts);
  std::vector<Anchored> items = AnchoredParts(parts, tune, original, at);
  std::stable_sort(items.begin(), items.end(),
                   [](const Anchored& a, const Anchored& b) { return a.anchor < b.anchor; });
  Position shift = 0;
  Position end = kHeaderSize;
  Position last_anchor = -1;
  for (const Anchored& part : items) {
    // Two items where the original had one (an edited copy of a shared
    // text) cannot both lie there.
    if (part.anchor == kNowhere || part.anchor == last_anchor) {
      *part.place = end;
    } else {
      *part.place = part.anchor + shift;
      // For example, parts anchored at 20 (8 bytes, now 12) and at 40 (5 bytes, still 5) land at
      // 20 and 44. A part that shrinks moves the later ones back instead.
      shift += part.size - part.original_size;
      last_anchor = part.anchor;
    }
    // Parts placed at `end` start at the furthest end reached so far, so they follow each other
    // without overlapping.
    end = std::max(end, *part.place + part.size);
  }
  // These run last because they read the places of the hosts and lists set above.
  PlaceSharedTexts(parts, at);
  PlaceEmptyBins(parts, at);
  at.end = end;
  return at;
}

}  // namespace stitch::layout
