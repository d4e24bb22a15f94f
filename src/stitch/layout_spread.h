// A compilation too large for its records and lists to lie in one place:
// the lists spread among the blocks, the song table and the records between
// them (see layout_spread.cpp).
#pragma once

#include <cstddef>

#include "stitch/layout_positions.h"

namespace stitch::layout {

// The lists before `split` stand left of the records, after their chunks;
// the others right of them, before theirs. `table_block` is the song table's
// and the texts' size; with `table_first` they come first, else as late as
// the header's reach allows.
Positions PlaceSpread(const Parts& parts, std::size_t songs, Position table_block, bool table_first,
                      std::size_t split);

}  // namespace stitch::layout
