// The program's whole control flow, in one pass.
#pragma once

#include <span>
#include <string_view>

namespace driver {

enum class RunOutcome { kUsage, kNotAy, kNotEmul, kDone };

// The size of the tune, set as soon as it is loaded: a run that a failure
// ends later still tells it.
struct LoadedTune {
  int songs = 0;
  int blocks = 0;
};

// Checks the arguments (those after the program's name), loads the AY file
// and exports it. Returns after the usage lines, a rejected file or a complete
// run; a failing file or console operation ends the run instead.
RunOutcome RunTunsnip(std::span<const std::string_view> arguments, LoadedTune& loaded);

}  // namespace driver
