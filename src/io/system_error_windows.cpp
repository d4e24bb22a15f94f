/*
 * Builds Windows SystemError values from a GetLastError number and the text FormatMessageA gives
 * for it, trimmed so it can sit inside a longer message. A number with no system text reads as
 * "error " followed by the number.
 */
#include <windows.h>

#include "io/system_error.h"

namespace io {

SystemError SystemErrorOf(std::uint32_t code) {
  char* text = nullptr;
  const DWORD length = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string words = length > 0 ? std::string(text, length) : "error " + std::to_string(code);
  if (text != nullptr) LocalFree(text);
  // The system's text ends with a full stop and a line end; the message goes on.
  while (!words.empty() && (words.back() == '\n' || words.back() == '\r' || words.back() == '.')) {
    words.pop_back();
  }
  return SystemError{code, words};
}

SystemError LastSystemError() { return SystemErrorOf(GetLastError()); }

SystemError NothingThereError() { return SystemErrorOf(ERROR_FILE_NOT_FOUND); }

SystemError NotARegularFileError() {
  return SystemError{ERROR_INVALID_FUNCTION,
                     "not a regular file (a pipe or a device is never read)"};
}

SystemError TooLargeError() { return SystemErrorOf(ERROR_FILE_TOO_LARGE); }

bool SaysTooLarge(const SystemError& error) { return error.code == ERROR_FILE_TOO_LARGE; }

// A refused create of a folder and a refused create of a file report an existing name with
// different codes, so either one counts.
bool SaysItExists(const SystemError& error) {
  return error.code == ERROR_ALREADY_EXISTS || error.code == ERROR_FILE_EXISTS;
}

}  // namespace io
