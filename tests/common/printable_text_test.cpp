#include "common/printable_text.h"

#include <gtest/gtest.h>

#include <vector>

#include "common/failure.h"

namespace common {
namespace {

TEST(Printable, ControlBytesOnlyAreEscaped) {
  struct Case {
    std::string text;
    std::string shown;
  };
  for (const Case& c :
       {Case{"plain text", "plain text"}, Case{"a\x1b[2Jb", "a\\x1B[2Jb"},
        Case{std::string("\0\r\n\t\x1f", 5), "\\x00\\x0D\\x0A\\x09\\x1F"}, Case{"\x7f", "\\x7F"},
        Case{"\x80\xff bytes of a code page", "\x80\xff bytes of a code page"},
        Case{"C:\\music\\tune.ay", "C:\\music\\tune.ay"}}) {
    EXPECT_EQ(Printable(c.text), c.shown) << c.shown;
  }
}

}  // namespace
// The message line names the place from its fields: the file, its line
// where there is one, nothing for the command line.
TEST(MessageLine, NamesThePlaceFromItsFields) {
  struct Case {
    Said said;
    std::string line;
  };
  const std::vector<Case> cases = {
      {Failure{"t.INI", "bad", 12}, "tunstitch: t.INI:12: bad"},
      {Notice{"t.INI", "warning: odd", 3}, "tunstitch: t.INI:3: warning: odd"},
      {Failure{"t.ay", "exists"}, "tunstitch: t.ay: exists"},
      {Failure{"", "no INI file given"}, "tunstitch: no INI file given"},
      {Failure{"a\x01.INI", "x", 1}, "tunstitch: a\\x01.INI:1: x"},
  };
  for (const Case& c : cases) EXPECT_EQ(MessageLine("tunstitch", c.said), c.line);
}

}  // namespace common
