/*
 * Asks isatty whether a stream is a terminal, and fcntl whether standard output's descriptor is
 * open at all.
 */
#include <fcntl.h>
#include <unistd.h>

#include "io/terminal.h"

namespace io {

bool StandardErrorIsTerminal() { return isatty(STDERR_FILENO) == 1; }

bool StandardOutputIsOpen() { return fcntl(STDOUT_FILENO, F_GETFD) != -1; }

bool StandardOutputGoesToTerminal() { return isatty(STDOUT_FILENO) == 1; }

}  // namespace io
