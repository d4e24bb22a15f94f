// The program's whole control flow, in one pass.
#pragma once

#include <span>
#include <string_view>

#include "io/per_thread.h"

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

// Everything a run keeps (file access, song model, registry, INI file,
// names), owned by the calling thread while this lives, so that threads that
// run files side by side keep apart and each can end normally. A thread that
// holds none (a program that runs once) uses the process's own.
using RunState = io::ThreadStates;

}  // namespace driver
