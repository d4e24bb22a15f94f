/*
 * A stream is a terminal only when GetConsoleMode accepts its handle, so a file or pipe is not
 * one; output is open when its handle is neither null nor invalid.
 */
#include <windows.h>

#include "io/terminal.h"

namespace io {

bool StandardErrorIsTerminal() {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

bool StandardOutputIsOpen() {
  const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  return output != nullptr && output != INVALID_HANDLE_VALUE;
}

bool StandardOutputGoesToTerminal() {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
}

}  // namespace io
