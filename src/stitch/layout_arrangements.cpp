/*
 * Works out where every part of an AY file starts for one arrangement. Place walks the part groups
 * in a fixed order and gets each start from one Cursor. The order is: front texts, first chunks,
 * song records, points and early lists (in the order the arrangement picks), after-list texts,
 * middle chunks, later lists, copies, the remaining chunks, then trailing texts. The Cursor tracks
 * the end so far, starting right after the song table. With overlap on, it lets a part's leading
 * zeros sit on the previous part's trailing zeros. The Positions also note the first list field
 * that refers to each bin without a chunk, and PlaceSharedTexts runs last.
 */
#include "stitch/layout_arrangements.h"

#include <algorithm>
#include <initializer_list>

namespace stitch::layout {
namespace {

// Lays items end to end. With `overlap`, an item that starts with 0 bytes
// starts on the 0 bytes that end the item before it (a text's or a list's
// closing 0, a block's own 0 bytes), as hand-made AY files do; never on all
// of either item, so that no two things begin at one place.
class Cursor {
 public:
  // Starts with no trailing zeros, so the first part never overlaps what lies before the cursor's
  // start.
  Cursor(Position end, bool overlap) : end_(end), overlap_(overlap) {}

  // Shares min(leading zeros, previous trailing zeros) bytes, capped to leave at least one
  // unshared byte of each part, and never less than 0. Example: a 5-byte part with 2 trailing
  // zeros ends at 100. A 4-byte part with 3 leading zeros then gets min(3,2)=2, start 98, end 102.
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

}  // namespace

Positions Place(const Parts& parts, std::size_t songs, const Arrangement& arrangement) {
  Positions at(parts);
  // Parts start right after the song table, which holds one kEntrySize entry per song.
  Cursor cursor(at.table + static_cast<Position>(songs) * kEntrySize, arrangement.overlap);
  // A text takes its bytes plus a closing 0, which later parts may share. Texts with host set are
  // skipped here.
  const auto put_texts = [&](bool long_ones) {
    for (std::size_t t = 0; t < parts.texts.size(); ++t) {
      if (parts.texts[t].host || (parts.texts[t].bytes.size() >= kLongText) != long_ones) {
        continue;
      }
      at.texts[t] = cursor.Put(static_cast<Position>(parts.texts[t].bytes.size() + 1), 0, 1);
    }
  };
  // Runs short texts, then long ones, only when the arrangement's TextsAt is one of the given
  // places.
  const auto put_texts_at = [&](std::initializer_list<TextsAt> here) {
    for (const TextsAt place : here) {
      if (arrangement.texts != place) continue;
      put_texts(false);
      put_texts(true);
    }
  };
  put_texts_at({TextsAt::kFront});
  if (arrangement.texts == TextsAt::kLongLast) put_texts(false);
  const auto put_chunks = [&](std::size_t from, std::size_t to) {
    std::vector<std::size_t> order;
    for (std::size_t c = from; c < to; ++c) order.push_back(c);
    // Only the final group of chunks is sorted. The stable sort keeps equal sizes in their
    // original order.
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
  at.later = arrangement.later;
  // For each bin without a chunk, keeps the first field that refers to it, separately for early
  // and later lists.
  const auto put_lists = [&](bool later) {
    for (std::size_t l = 0; l < parts.lists.size(); ++l) {
      if (arrangement.later[l] != later) continue;
      // A list ends with the two 0 bytes of its closing load address.
      at.lists[l] = cursor.Put(ListSize(parts.lists[l].entries), 0, 2);
      for (std::size_t k = 0; k < parts.lists[l].entries.size(); ++k) {
        const Position field =
            at.lists[l] + static_cast<Position>(k) * kBlockEntrySize + ay::kBlockDataRefAt;
        const PartIndex bin = parts.lists[l].entries[k].second;
        std::vector<Position>& empty = later ? at.empty_bins_later : at.empty_bins;
        if (!parts.bins[bin].chunk && empty[bin] < 0) empty[bin] = field;
      }
    }
  };
  const auto put_points = [&]() {
    for (const std::size_t p : parts.points_order) {
      const std::string bytes = PointsBytes(parts.points[p]);
      at.points[p] = cursor.Put(kPointsSize, LeadingZeros(bytes), TrailingZeros(bytes));
    }
  };
  put_chunks(0, arrangement.before);
  for (std::size_t r = 0; r < parts.records.size(); ++r) {
    // The last field is a pointer, never known to hold a 0.
    at.records[r] = cursor.Put(kRecordSize, RecordLeadingZeros(parts.records[r]), 0);
  }
  if (!arrangement.points_after_lists) put_points();
  put_lists(false);
  if (arrangement.points_after_lists) put_points();
  put_texts_at({TextsAt::kAfterLists});
  put_chunks(arrangement.before, arrangement.between);
  put_lists(true);
  // Copies go right after the later lists, before the remaining chunks.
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

}  // namespace stitch::layout
