// Where a run works and what it must not touch, decided once for every
// system: the name that stands for the input elsewhere, the files a create
// refuses because the run holds them (its input, its INI file, the file
// standard output writes to, guarded inputs), and a placed run's creates
// replacing a regular file by a new one instead of writing through it. The
// file access calls these; they call the system through platform.h.
#pragma once

#include <string>

#include "io/platform.h"

namespace io::place {

// A run of the program in the current folder, as StartRun starts it.
platform::ConsoleState StartProcess();

// A run at `place` (see io::RunPlace). Returns why its folder cannot be
// opened, if it cannot.
FailureCode StartPlacedRun(const RunPlace& place);

// Opens the file `name` for reading and holds it. Refuses the file standard
// output writes to; `console_is_input` then tells the caller that the console
// must stay silent.
FailureCode OpenForReading(const std::string& name, Handle& handle, bool& console_is_input);

// Both creates refuse, before touching anything, a name that leads to a held
// file. CreateForWriting holds the file it makes.
FailureCode CreateForReadWrite(const std::string& name, Handle& handle);
FailureCode CreateForWriting(const std::string& name, Handle& handle, bool& character_device);

// Closes `handle` and lets go of the file it held.
FailureCode Close(Handle handle);

}  // namespace io::place
