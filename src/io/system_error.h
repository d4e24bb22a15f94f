// A refused system request as the programs that report failures themselves
// show it: the system's number and its own words.
#pragma once

#include <cstdint>
#include <string>

namespace io {

struct SystemError {
  // The system's error number (errno, or GetLastError on Windows).
  std::uint32_t code = 0;
  // The system's own description of it.
  std::string text;
};

SystemError SystemErrorOf(std::uint32_t code);

// The error of the calling thread's last refused request.
SystemError LastSystemError();

// What the system says of a name that leads nowhere.
SystemError NothingThereError();

// What is said of a name that leads to a FIFO, a device or a socket where a
// regular file is to be read: such a thing may never end, or never answer.
SystemError NotARegularFileError();

// What a whole-file read says of a file larger than its caller takes.
SystemError TooLargeError();
bool SaysTooLarge(const SystemError& error);

// True when `error` says a name was refused because something has it already.
bool SaysItExists(const SystemError& error);

}  // namespace io
