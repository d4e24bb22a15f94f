// Whether a person is watching: what a program draws for a person only.
#pragma once

namespace io {

// True when the standard error stream is a terminal.
bool StandardErrorIsTerminal();

// False when the process was started with standard output closed.
bool StandardOutputIsOpen();

// True when standard output goes to a terminal, for a program that asks
// before the run's own console state exists (binary bytes would garble it).
bool StandardOutputGoesToTerminal();

}  // namespace io
