#include "common/printable_text.h"

#include <gtest/gtest.h>

namespace common {
namespace {

TEST(Printable, ControlBytesOnlyAreEscaped) {
  struct Case {
    std::string text;
    std::string shown;
  };
  for (const Case& c : {Case{"plain text", "plain text"},
                        Case{"a\x1b[2Jb", "a\\x1B[2Jb"},
                        Case{std::string("\0\r\n\t\x1f", 5), "\\x00\\x0D\\x0A\\x09\\x1F"},
                        Case{"\x7f", "\\x7F"},
                        Case{"\x80\xff bytes of a code page", "\x80\xff bytes of a code page"},
                        Case{"C:\\music\\tune.ay", "C:\\music\\tune.ay"}}) {
    EXPECT_EQ(Printable(c.text), c.shown) << c.shown;
  }
}

}  // namespace
}  // namespace common
