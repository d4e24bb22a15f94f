// What every arrangement is judged by, and how the one chosen becomes bytes.
#pragma once

#include <string>

#include "common/failure.h"
#include "stitch/layout_positions.h"
#include "stitch/stitch_tune.h"

namespace stitch::layout {

// What is laid out, and the INI file its lines are in, for messages.
struct LayoutInput {
  const TStitchTune& tune;
  const Parts& parts;
  const std::string& ini_name;

  // At a line of the INI file, or (line 0) of the description as a whole.
  common::Failure FailAt(int line, const std::string& what) const {
    return common::Failure{ini_name, what, line};
  }
  std::string SongText(std::size_t song) const {
    return "song " + std::to_string(song) + " (from line " + std::to_string(tune.Songs[song].Line) +
           ")";
  }
};

// The first pointer of `at` that cannot reach what it designates, said in the
// description's terms; nothing when all reach.
common::Failed Check(const LayoutInput& in, const Positions& at);

// The file's bytes; refused when two parts would need different bytes at one
// place, which only an arrangement taken over from elsewhere can ask.
common::Result<std::string> Emit(const LayoutInput& in, const Positions& at);

}  // namespace stitch::layout
