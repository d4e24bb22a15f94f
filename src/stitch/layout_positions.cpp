/*
 * Works out what follows from a layout's places. It gives the sizes and reach test the placers
 * use, where a list entry's data pointer stands, and which copy of a BIN file's bytes that entry
 * designates. It also makes the placements that depend on others: texts inside their hosts, and
 * empty BIN files at entry fields. BinAt's answer depends on the list's `later` flag and on the
 * per-list maps that the spread placer fills.
 */
#include "stitch/layout_positions.h"

namespace stitch::layout {

Positions::Positions(const Parts& parts)
    : texts(parts.texts.size(), 0),
      records(parts.records.size(), 0),
      points(parts.points.size(), 0),
      lists(parts.lists.size(), 0),
      chunks(parts.chunks.size(), 0),
      empty_bins(parts.bins.size(), -1),
      empty_bins_later(parts.bins.size(), -1),
      copies(parts.chunks.size(), -1),
      later(parts.lists.size(), false) {}

Position ListSize(const ListContent& list) {
  // The +2 is the 0 word that closes the list.
  return static_cast<Position>(list.size()) * kBlockEntrySize + 2;
}

bool Reaches(Position field, Position target) {
  const Position distance = target - field;
  // Both ends are inclusive. For example, a field at 100 and a target at 60 give a distance of
  // -40, which reaches when kReachBack is -40 or lower.
  return distance >= kReachBack && distance <= kReachAhead;
}

Position TextAt(const Positions& at, MaybePart text) { return text ? at.texts[*text] : kEmptyText; }

// Where the entries of list `list` find the bytes of `bin`.
Position BinAt(const Parts& parts, const Positions& at, PartIndex l, PartIndex b) {
  const bool later = at.later[l];
  const BinPlace& place = parts.bins[b];
  // For an empty BIN file, this list's own place is used first, then the later group's place for a
  // list in that group, then the first place.
  if (!place.chunk) {
    if (const auto own = at.list_empty_bins.find({l, b}); own != at.list_empty_bins.end()) {
      return own->second;
    }
    return later && at.empty_bins_later[b] >= 0 ? at.empty_bins_later[b] : at.empty_bins[b];
  }
  const PartIndex chunk = *place.chunk;
  // A list's own copy overrides the group's copy. For example, a chunk at 500 with offset 12 gives
  // 512, or 912 if the list has its own copy at 900.
  Position start = later && at.copies[chunk] >= 0 ? at.copies[chunk] : at.chunks[chunk];
  if (const auto own = at.list_copies.find({l, chunk}); own != at.list_copies.end()) {
    start = own->second;
  }
  return start + static_cast<Position>(place.offset);
}

Position EntryField(const Positions& at, PartIndex list, std::size_t k) {
  return at.lists[list] + static_cast<Position>(k) * kBlockEntrySize + ay::kBlockDataRefAt;
}

// The entries of list `l` that cannot reach their bytes from where they stand.
std::vector<std::size_t> UnreachableEntries(const Parts& parts, const Positions& at,
                                            std::size_t l) {
  std::vector<std::size_t> entries;
  for (std::size_t k = 0; k < parts.lists[l].entries.size(); ++k) {
    if (!Reaches(EntryField(at, l, k), BinAt(parts, at, l, parts.lists[l].entries[k].second))) {
      entries.push_back(k);
    }
  }
  return entries;
}

void PlaceSharedTexts(const Parts& parts, Positions& at) {
  for (std::size_t t = 0; t < parts.texts.size(); ++t) {
    const TextPart& text = parts.texts[t];
    // One pass is enough because a host is never itself hosted.
    if (text.host) at.texts[t] = at.texts[*text.host] + static_cast<Position>(text.offset);
  }
}

void PlaceEmptyBins(const Parts& parts, Positions& at) {
  for (std::size_t l = 0; l < parts.lists.size(); ++l) {
    for (std::size_t k = 0; k < parts.lists[l].entries.size(); ++k) {
      const PartIndex bin = parts.lists[l].entries[k].second;
      if (parts.bins[bin].chunk) continue;
      const Position field = EntryField(at, l, k);
      if (at.empty_bins[bin] < 0) {
        // A list that cannot reach the first place gets its own place, only once, at its first
        // entry naming that file.
        at.empty_bins[bin] = field;
      } else if (!Reaches(field, at.empty_bins[bin]) && !at.list_empty_bins.count({l, bin})) {
        at.list_empty_bins[{l, bin}] = field;
      }
    }
  }
}

}  // namespace stitch::layout
