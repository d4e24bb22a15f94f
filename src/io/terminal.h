// Whether a person is watching: what a program draws for a person only.
#pragma once

namespace io {

// True when the standard error stream is a terminal.
bool StandardErrorIsTerminal();

}  // namespace io
