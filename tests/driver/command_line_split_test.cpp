// The Windows command line, split as the program's own rule says: blanks and
// control characters separate, double quotes group and vanish, and nothing
// else is special.
#include <gtest/gtest.h>

#include "driver/command_line.h"

namespace driver {
namespace {

TEST(SplitCommandLine, BlanksControlsAndQuotes) {
  struct Case {
    const char* line;
    std::vector<std::string> words;
  };
  const std::vector<Case> cases = {
      {"", {}},
      {" \t\r\n ", {}},
      {"tunsnip.exe tune.ay", {"tunsnip.exe", "tune.ay"}},
      {"  tunsnip.exe\t\x01tune.ay\x1f", {"tunsnip.exe", "tune.ay"}},
      {"\"C:\\Program Files\\tunsnip.exe\" \"my music\\tune.ay\"",
       {"C:\\Program Files\\tunsnip.exe", "my music\\tune.ay"}},
      // A backslash before a quote is a backslash; the quote still groups.
      {"t \"my music\\\"tune.ay", {"t", "my music\\tune.ay"}},
      {"t \"D:\\\\\" x", {"t", "D:\\\\", "x"}},
      {"t my\" \"mu\"sic\".ay", {"t", "my music.ay"}},
      {"t \"unterminated stretch", {"t", "unterminated stretch"}},
      {"t \"\" x", {"t", "", "x"}},
      // Bytes above 127 belong to names in the ANSI code page.
      {"t m\xfcsik.ay\xa0x", {"t", "m\xfcsik.ay\xa0x"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SplitCommandLine(c.line), c.words) << c.line;
  }
}

}  // namespace
}  // namespace driver
