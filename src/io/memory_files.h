// A file system in memory for tunsnip's file access: one folder, no
// subfolders. The fuzz targets run the core over it, and so does the web page,
// where there is no operating system to ask. Its failures carry the numbers
// and words Linux gives for them, so that a run ends with the status the
// program ends with on Linux, whatever C library it is built with.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "io/failure_codes.h"

namespace io::memory {

using Folder = std::map<std::string, std::vector<std::uint8_t>>;

// Linux's numbers for the refusals this file system gives.
inline constexpr FailureCode kNoSuchFile = 2;  // ENOENT: no file of that name
inline constexpr FailureCode kBadHandle = 9;   // EBADF: no open file
inline constexpr FailureCode kBusy = 16;       // EBUSY: a create of an open input
inline constexpr FailureCode kExists = 17;     // EEXIST: a new file where one is
inline constexpr FailureCode kInvalid = 22;    // EINVAL: a seek before the start

// Linux's words for those numbers; empty for any other.
std::string_view LinuxWords(FailureCode code);

// Makes `folder` the whole file system and forgets every open file.
void UseFolder(Folder folder);

// The files as the run left them.
const Folder& CurrentFolder();

// Takes the files out, leaving the file system empty.
Folder TakeFolder();

}  // namespace io::memory
