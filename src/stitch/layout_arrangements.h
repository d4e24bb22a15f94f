// The arrangements the search tries: the plain one and its variants, whose
// parts lie end to end in an order a few choices decide.
#pragma once

#include <cstddef>
#include <vector>

#include "stitch/layout_positions.h"

namespace stitch::layout {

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

// Lays the parts out as `arrangement` says.
Positions Place(const Parts& parts, std::size_t songs, const Arrangement& arrangement);

}  // namespace stitch::layout
