// The batch's own texts: JSON strings, folder names, the progress line.
#include <gtest/gtest.h>

#include "batch/batch_report.h"
#include "batch/input_search.h"
#include "batch/status_stream.h"

namespace batch {
namespace {

TEST(BatchText, JsonTextKeepsEveryByte) {
  const std::vector<std::pair<std::string, std::string>> rows = {
      {"", "\"\""},
      {"plain text", "\"plain text\""},
      {"\"\\", "\"\\\"\\\\\""},
      {std::string("\x00\x01\x1f\x7f", 4), "\"\\u0000\\u0001\\u001f\\u007f\""},
      {"\r\n\t", "\"\\u000d\\u000a\\u0009\""},
      {"\x80\xbf\xc0\xff", "\"\xc2\x80\xc2\xbf\xc3\x80\xc3\xbf\""},
      {"/ ~", "\"/ ~\""},
  };
  for (const auto& [bytes, json] : rows) EXPECT_EQ(JsonText(bytes), json);
}

TEST(BatchText, FolderNamesStayInsideTheirFolder) {
  // Only the last extension goes, and only when a stem of more than dots would stay. So "..x.ay"
  // gives "..x", while ".ay", "..ay" and "...ay" stay whole, and an empty name becomes "_".
  const std::vector<std::pair<std::string, std::string>> rows = {
      {"Dizzy.ay", "Dizzy"}, {"a.b.AY", "a.b"},         {"..ay", "..ay"},
      {"...ay", "...ay"},    {"..x.ay", "..x"},         {".ay", ".ay"},
      {"noext", "noext"},    {"my tune.ay", "my tune"}, {"", "_"},
  };
  for (const auto& [file, folder] : rows) EXPECT_EQ(FolderNameFor(file), folder) << file;
}

TEST(BatchText, AyNamesInAnyLetterCase) {
  for (const char* name : {"a.ay", "a.AY", "a.Ay", "a.aY", ".ay", "x.y.ay"}) {
    EXPECT_TRUE(IsAyName(name)) << name;
  }
  for (const char* name : {"ay", "a.ayx", "a.a", "aay", "a.ay.bak", "a_ay"}) {
    EXPECT_FALSE(IsAyName(name)) << name;
  }
}

TEST(BatchText, ProgressLine) {
  // With zero seconds only the count shows. At 100 of 958 in 0.5 s, the rate is 200 files/s and
  // 858/200 = 4.29 shows as 4 s. A count past the total gives 0 s, not a negative time.
  EXPECT_EQ(ProgressText(0, 10, 0.0), "0/10 files");
  EXPECT_EQ(ProgressText(100, 958, 0.5), "100/958 files, 200 files/s, 4 s left");
  EXPECT_EQ(ProgressText(958, 958, 1.0), "958/958 files, 958 files/s, 0 s left");
  EXPECT_EQ(ProgressText(12, 10, 1.0), "12/10 files, 12 files/s, 0 s left");
}

}  // namespace
}  // namespace batch
