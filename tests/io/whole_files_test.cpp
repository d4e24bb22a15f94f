// Whole files read up to a bound, and only regular files; empty files made by
// name, as the web page lays out the names of a drop: only a name nothing has
// gets a file; what is there already is neither changed nor written through.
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

std::string Content(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

TEST(MakeEmptyFile, OnlyANewNameGetsAFile) {
  const fs::path folder = fs::temp_directory_path() / ("tunsnip-empty-" + std::to_string(getpid()));
  fs::create_directory(folder);
  std::ofstream(folder / "kept.ay", std::ios::binary) << "AY";
  fs::create_symlink(folder / "target", folder / "link");
  fs::create_directory(folder / "sub");

  EXPECT_EQ(MakeEmptyFile((folder / "new.ay").string()), std::nullopt);
  EXPECT_TRUE(fs::is_regular_file(folder / "new.ay"));
  EXPECT_EQ(fs::file_size(folder / "new.ay"), 0u);

  struct Refused {
    const char* name;
    std::uint32_t code;
  };
  for (const Refused& refused : {Refused{"kept.ay", EEXIST}, Refused{"link", EEXIST},
                                 Refused{"sub", EEXIST}, Refused{"missing/new.ay", ENOENT}}) {
    const std::optional<SystemError> failed = MakeEmptyFile((folder / refused.name).string());
    ASSERT_TRUE(failed) << refused.name;
    EXPECT_EQ(failed->code, refused.code) << refused.name;
    EXPECT_FALSE(failed->text.empty()) << refused.name;
  }
  EXPECT_EQ(Content(folder / "kept.ay"), "AY");
  EXPECT_FALSE(fs::exists(folder / "target"));
  fs::remove_all(folder);
}

TEST(ReadWholeFile, ReadsARegularFileUpToItsBoundAndNothingElse) {
  const fs::path folder = fs::temp_directory_path() / ("tunsnip-read-" + std::to_string(getpid()));
  fs::create_directory(folder);
  std::ofstream(folder / "five", std::ios::binary) << "12345";
  ASSERT_EQ(mkfifo((folder / "fifo").c_str(), 0666), 0);
  fs::create_directory(folder / "sub");
  struct Case {
    const char* name;
    std::size_t most;
    std::optional<SystemError> expected;  // the code and words; nothing when read
  };
  const SystemError kNotRegular = NotARegularFileError();
  for (const Case& c : {Case{"five", 5, std::nullopt}, Case{"five", 4, TooLargeError()},
                        Case{"fifo", 5, kNotRegular}, Case{"sub", 5, SystemErrorOf(EISDIR)},
                        Case{"missing", 5, SystemErrorOf(ENOENT)}}) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.most));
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
