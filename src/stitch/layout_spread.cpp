#include "stitch/layout_spread.h"

#include <algorithm>
#include <limits>
#include <set>
#include <vector>

namespace stitch::layout {
namespace {

// A compilation too large for the records and lists to lie in one place is
// spread around them: lists on the left of the records stand after their
// chunks, lists on the right before theirs, each as near the records as its
// chunks let it. A list stores its own copy of a chunk another list met
// where that one lies out of its reach. The song table with the texts goes as late as the header's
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
        const MaybePart chunk = parts_.bins[bin].chunk;
        if (!chunk) continue;
        const PartIndex c = *chunk;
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

  // A list on the left whose chunk an earlier list met uses that chunk where
  // it lies when it can stand near enough after its own chunks, and must then
  // stand no farther; else it gets a copy of its own among its chunks.
  std::vector<Item> LeftItems(std::size_t l, Position at, const std::vector<Position>& chunk_at,
                              Position& shared_start) const {
    std::vector<Item> items = first_met_[l];
    Position end = at + ListSize(parts_.lists[l].entries);
    for (const Item& item : items) end += SizeOf(item);
    std::set<std::size_t> seen;
    for (const auto& [address, bin] : parts_.lists[l].entries) {
      const MaybePart chunk = parts_.bins[bin].chunk;
      if (!chunk || !seen.insert(*chunk).second) continue;
      const PartIndex c = *chunk;
      if (chunk_at[c] < 0) continue;  // its own, placed with it
      if (end - chunk_at[c] > -kReachBack) {
        items.push_back({Kind::kCopy, c, l});
        end += SizeOf(items.back());
      } else {
        shared_start = std::min(shared_start, chunk_at[c]);
      }
    }
    return items;
  }

  void PlanLeft(std::size_t split) {
    Position at = kHeaderSize;
    bool table_placed = false;
    std::vector<Pending> pending;
    // Where each chunk placed so far starts; -1 for none yet.
    std::vector<Position> chunk_at(parts_.chunks.size(), -1);
    const auto place_table = [&]() {
      Flush(pending, items_, at, table_block_, -kReachBack);
      items_.push_back({Kind::kTable});
      at += table_block_;
      table_placed = true;
    };
    if (table_first_) place_table();
    for (std::size_t l = 0; l < split; ++l) {
      Position first_start = std::numeric_limits<Position>::max() / 2;
      for (const Item& item : LeftItems(l, at, chunk_at, first_start)) {
        const Position size = SizeOf(item);
        if (!table_placed && at + size + table_block_ > ay::kAuthorRefAt + kReachAhead) {
          place_table();
        }
        Flush(pending, items_, at, size, -kReachBack);
        first_start = std::min(first_start, at);
        if (item.kind == Kind::kChunk) chunk_at[item.index] = at;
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
Positions PlaceItems(const Parts& parts, std::size_t songs,
                     const std::vector<SpreadPlan::Item>& plan) {
  using Kind = SpreadPlan::Kind;
  Positions at(parts);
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
          if (!parts.texts[t].host) {
            at.texts[t] = put(static_cast<Position>(parts.texts[t].bytes.size() + 1));
          }
        }
        break;
      case Kind::kCore:
        for (Position& record : at.records) record = put(kRecordSize);
        for (const std::size_t p : parts.points_order) at.points[p] = put(kPointsSize);
        break;
    }
  }
  PlaceEmptyBins(parts, at);
  PlaceSharedTexts(parts, at);
  at.end = cursor;
  return at;
}

}  // namespace

Positions PlaceSpread(const Parts& parts, std::size_t songs, Position table_block, bool table_first,
                      std::size_t split) {
  return PlaceItems(parts, songs, SpreadPlan(parts, table_block, table_first).Plan(split));
}

}  // namespace stitch::layout
