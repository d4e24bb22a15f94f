// Where the original of an INI file is looked for: the name its first line
// gives, without the folders tunsnip was given it with, beside the INI file.
#include "stitch/original.h"

#include <gtest/gtest.h>

namespace stitch {
namespace {

TEST(OriginalBeside, TheFirstLinesNameInTheIniFilesFolder) {
  struct Case {
    const char* what;
    std::string first_line;
    std::string ini_name;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"both here", ";Tolvane INI file for demo.ay\r\n", "demo.INI", "demo.ay"},
      {"the INI in another folder", ";Tolvane INI file for demo.ay\r\n", "parts/demo/demo.INI",
       "parts/demo/demo.ay"},
      {"taken apart from a path", ";Tolvane INI file for ../arc/demo.ay\r\n", "demo.INI",
       "demo.ay"},
      {"taken apart from a Windows path", ";Tolvane INI file for C:\\arc\\demo.ay\r\n",
       "x\\demo.INI", "x\\demo.ay"},
      {"LF-only line ends", ";Tolvane INI file for demo.ay\nCreator=\"c\"\n", "a/demo.INI",
       "a/demo.ay"},
      {"the last line, no line end", ";Tolvane INI file for demo.ay", "demo.INI", "demo.ay"},
      {"a name that is a folder", ";Tolvane INI file for arc/\r\n", "demo.INI", ""},
      {"no name", ";Tolvane INI file for \r\n", "demo.INI", ""},
      {"not tunsnip's first line", "Creator=\"c\"\r\n", "demo.INI", ""},
      {"tunsnip's words on a later line", "\r\n;Tolvane INI file for demo.ay\r\n", "demo.INI", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(OriginalBeside(c.first_line, c.ini_name), c.expected) << c.what;
  }
}

}  // namespace
}  // namespace stitch
