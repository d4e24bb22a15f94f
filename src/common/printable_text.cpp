/*
 * Escapes each control byte as a backslash, an x and two upper-case hex digits, high half first:
 * byte 0x1B becomes the four characters \x1B.
 */
#include "common/printable_text.h"

namespace common {

std::string Printable(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string shown;
  // Only a lower bound; each escape adds three more characters.
  shown.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
      shown += "\\x";
      shown += kHex[byte >> 4];
      shown += kHex[byte & 0xF];
    } else {
      shown += c;
    }
  }
  return shown;
}

}  // namespace common
