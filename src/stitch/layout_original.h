// The last arrangement tried, when the description was taken from an AY
// file: each part where its counterpart lay in it.
#pragma once

#include "ay/ay_image.h"
#include "stitch/layout_positions.h"
#include "stitch/stitch_tune.h"

namespace stitch::layout {

// The parts where their counterparts lie in `original` (the songs matched
// as TStitchSong::OriginalSong says), each moved on by what the parts before
// it grew or shrank; parts the original has no counterpart of go after the
// rest. For an unedited description, the original's own places.
Positions PlaceLikeOriginal(const Parts& parts, const TStitchTune& tune,
                            const ay::TAyImage& original);

}  // namespace stitch::layout
