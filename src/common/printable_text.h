// Names and texts as tunstitch and tunsnip-batch show them in their messages:
// a byte that would act on a terminal instead of showing is written escaped.
#pragma once

#include <string>
#include <string_view>

namespace common {

// `text` with each control byte (0 to 31, and 127) written as \xNN; every
// other byte, 128 to 255 and the backslash of a Windows path included, as it is.
std::string Printable(std::string_view text);

}  // namespace common
