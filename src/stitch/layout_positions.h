// Where a layout puts each part, and what follows from it: where a pointer
// field stands and what it designates.
#pragma once

#include <cstddef>
#include <map>
#include <utility>
#include <vector>

#include "stitch/layout_parts.h"

namespace stitch::layout {

struct Positions {
  // Every part unplaced: no copies, no list in the second group.
  explicit Positions(const Parts& parts);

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

// A block list's bytes: its entries and the 0 that ends it.
Position ListSize(const ListContent& list);

// True when a pointer at `field` can designate `target`.
bool Reaches(Position field, Position target);

// Where text `text` starts (none: the empty text).
Position TextAt(const Positions& at, MaybePart text);

// Where the entries of list `list` find the bytes of BIN file `bin`.
Position BinAt(const Parts& parts, const Positions& at, PartIndex list, PartIndex bin);

// Where the data pointer of entry `k` (from 0) of list `list` stands.
Position EntryField(const Positions& at, PartIndex list, std::size_t k);

// The entries of list `l` that cannot reach their bytes from where they stand.
std::vector<std::size_t> UnreachableEntries(const Parts& parts, const Positions& at, std::size_t l);

// Texts that end another text lie inside it.
void PlaceSharedTexts(const Parts& parts, Positions& at);

// An empty BIN file lies at the data pointer field of the first entry that
// names it; a list that cannot reach that one gets its own first entry's.
void PlaceEmptyBins(const Parts& parts, Positions& at);

}  // namespace stitch::layout
