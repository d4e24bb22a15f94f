#include <unistd.h>

#include "io/terminal.h"

namespace io {

bool StandardErrorIsTerminal() { return isatty(STDERR_FILENO) == 1; }

bool StandardOutputGoesToTerminal() { return isatty(STDOUT_FILENO) == 1; }

}  // namespace io
