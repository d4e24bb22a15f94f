// Whole files read up to a bound, and only regular files.
#include "io/whole_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace io {
namespace {

namespace fs = std::filesystem;

TEST(ReadWholeFile, ReadsARegularFileUpToItsBoundAndNothingElse) {
  // The process id in the folder's name keeps test processes that run at the same time from
  // sharing one folder.
  const fs::path folder = fs::temp_directory_path() / ("tunsnip-read-" + std::to_string(getpid()));
  fs::create_directory(folder);
  std::ofstream(folder / "five", std::ios::binary) << "12345";
  // Opening a FIFO to read blocks until a writer opens it, so the reader has to turn it down as
  // not regular before it opens it.
  ASSERT_EQ(mkfifo((folder / "fifo").c_str(), 0666), 0);
  fs::create_directory(folder / "sub");
  struct Case {
    const char* name;
    std::size_t most;
    std::optional<SystemError> expected;  // the code and words; nothing when read
  };
  const SystemError kNotRegular = NotARegularFileError();
  // The file has 5 bytes: it reads with a bound of 5 and fails with 4, so the bound is the largest
  // size allowed. A folder gives the system's EISDIR, not the not-regular error.
  for (const Case& c : {Case{"five", 5, std::nullopt}, Case{"five", 4, TooLargeError()},
                        Case{"fifo", 5, kNotRegular}, Case{"sub", 5, SystemErrorOf(EISDIR)},
                        Case{"missing", 5, SystemErrorOf(ENOENT)}}) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.most));
    // Starting from "old" shows that a read replaces the buffer instead of adding to it.
    std::string bytes = "old";
    const std::optional<SystemError> failed =
        ReadWholeFile((folder / c.name).string(), bytes, c.most);
    ASSERT_EQ(failed.has_value(), c.expected.has_value());
    if (failed) {
      EXPECT_EQ(failed->code, c.expected->code);
      EXPECT_EQ(failed->text, c.expected->text);
    } else {
      EXPECT_EQ(bytes, "12345");
    }
  }
  EXPECT_TRUE(SaysTooLarge(TooLargeError()));
  EXPECT_FALSE(SaysTooLarge(kNotRegular));
  fs::remove_all(folder);
}

}  // namespace
}  // namespace io
