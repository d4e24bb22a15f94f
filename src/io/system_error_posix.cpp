/*
 * Builds POSIX SystemError values from an errno number and strerror's words; the named errors are
 * ENOENT, EFBIG and EEXIST, while NotARegularFileError pairs EINVAL with words of its own.
 */
#include <cerrno>
#include <cstring>

#include "io/system_error.h"

namespace io {

SystemError SystemErrorOf(std::uint32_t code) {
  return SystemError{code, std::strerror(static_cast<int>(code))};
}

SystemError LastSystemError() { return SystemErrorOf(static_cast<std::uint32_t>(errno)); }

SystemError NothingThereError() { return SystemErrorOf(ENOENT); }

SystemError NotARegularFileError() {
  return SystemError{EINVAL, "not a regular file (a FIFO, a device or a socket is never read)"};
}

SystemError TooLargeError() { return SystemErrorOf(EFBIG); }

bool SaysTooLarge(const SystemError& error) { return error.code == EFBIG; }

bool SaysItExists(const SystemError& error) { return error.code == EEXIST; }

}  // namespace io
