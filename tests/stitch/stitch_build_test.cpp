// tunstitch's build in process, over bytes: the layout checked by reading the
// AY file back, refusals with their lines, and what the build asks of its
// caller and says of the original.
#include "stitch/stitch_build.h"

#include <gtest/gtest.h>

#include "ay/ay_image.h"
#include "stitch/description_files.h"

namespace fixture {
namespace {

using stitch::BuildInput;
using stitch::OriginalChoice;
using stitch::OriginalFile;

// A BIN file read from `files`, the way the program reads one from its folder.
stitch::ReadNamedFile FromMap(const std::map<std::string, std::string>& files,
                              std::vector<std::string>* asked = nullptr) {
  // Captures the map by reference, so the map must outlive the returned reader. Every request is
  // recorded in order, repeats included, so a second read of one name would show in `asked`.
  return [&files, asked](const std::string& name) -> common::Result<std::string> {
    if (asked) asked->push_back(name);
    const auto found = files.find(name);
    // The failure names no file, so the build places it at the INI line that names the BIN file
    // (t.INI:16 below) rather than at the BIN file itself.
    if (found == files.end()) return common::Failure{"", "no " + name + " here"};
    return found->second;
  };
}

// Builds from the map's t.INI, which must be present (`at` throws otherwise). By default no
// original is wanted or given, so a build that succeeds leaves no notices.
common::Result<std::string> Build(const std::map<std::string, std::string>& files,
                                  std::vector<common::Notice>& notices,
                                  OriginalChoice choice = OriginalChoice::kNone,
                                  std::optional<OriginalFile> original = std::nullopt) {
  return stitch::BuildAyFile(
      BuildInput{"t.INI", files.at("t.INI"), choice, std::move(original), FromMap(files)}, notices);
}

// What a player loads from `ay`: each song's name and blocks, at their
// addresses with their bytes, as the description has them.
void ExpectHolds(const std::string& ay, const std::vector<Song>& songs) {
  // Reads the bytes back as a player would. The ASSERTs in this void helper only end the helper,
  // and the test still fails.
  const std::optional<ay::TAyImage> image = ay::ReadAyImage(ay);
  ASSERT_TRUE(image.has_value());
  ASSERT_EQ(image->Songs.size(), songs.size());
  for (std::size_t s = 0; s < songs.size(); ++s) {
    const ay::TImageSong& song = image->Songs[s];
    EXPECT_EQ(song.Name, songs[s].name) << "song " << s;
    ASSERT_EQ(song.Blocks.size(), songs[s].blocks.size()) << "song " << s;
    for (std::size_t k = 0; k < song.Blocks.size(); ++k) {
      const ay::TImageBlock& block = song.Blocks[k];
      EXPECT_EQ(block.Address, songs[s].blocks[k].address) << "song " << s << " block " << k;
      // `Offset` is where the block's bytes start in the file, so the bytes at that offset must be
      // exactly the description's bytes, and shared or overlapping placement still passes.
      EXPECT_EQ(ay.substr(static_cast<std::size_t>(block.Offset), block.Length),
                songs[s].blocks[k].bytes)
          << "song " << s << " block " << k;
    }
  }
}

// Each described tune must build without notices and read back as described. Where `size` is set,
// the length of the smallest arrangement is pinned, so a looser layout fails the case.
TEST(StitchBuild, LaysOutWhatIsDescribed) {
  struct Case {
    const char* what;
    std::vector<Song> songs;
    // The size the smallest arrangement found has; 0: not pinned.
    std::size_t size = 0;
  };
  // Six songs share this same 1500-byte player block and each adds two 9000-byte blocks of their
  // own: 6 × 18000 + 1500 = 109500 bytes of blocks, beyond 64 KB.
  const std::string player = Filler(300, 'p');
  std::vector<Song> spread;
  for (char s = 0; s < 6; ++s) {
    spread.push_back(Song{.blocks = {Block{.bytes = Filler(1500, 'P')},
                                     Block{.bytes = Filler(9000, static_cast<char>('a' + s))},
                                     Block{.bytes = Filler(9000, static_cast<char>('A' + s))}}});
  }
  std::vector<Song> compilation;
  // Three songs of 25000 + 99 bytes each: 75297 bytes of blocks, more than 64 KB.
  for (char seed : {'a', 'b', 'c'}) {
    compilation.push_back(Song{.name = std::string(1, seed),
                               .blocks = {Block{.address = 0x4000, .bytes = Filler(25000, seed)},
                                          Block{.address = 0xF000, .bytes = Filler(99, 'z')}}});
  }
  const std::vector<Case> cases = {
      {"a song of no blocks", {Song{.name = "quiet"}}, 0},
      {"a pointer at the edge of its reach",
       {Song{.blocks = {Block{.bytes = Filler(32763, 'a')}, Block{.bytes = Filler(9, 'b')}}}},
       32835},
      {"blocks shared between songs, one inside another, an empty one",
       {Song{.name = "one",
             .blocks = {Block{.bytes = player}, Block{.address = 0x9000, .bytes = player},
                        Block{.bytes = ""}, Block{.bytes = player.substr(100, 50)}}},
        Song{.name = "two",
             .blocks = {Block{.address = 0x4000, .bytes = player}, Block{.bytes = ""},
                        Block{.address = 0xC000, .bytes = Filler(20, 'x')}}}},
       0},
      {"a compilation larger than 64 KB", compilation, 0},
      {"lists spread around the song records", spread, 117260},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<common::Notice> notices;
    const common::Result<std::string> ay = Build(DescriptionFiles(c.songs), notices);
    ASSERT_TRUE(ay.ok()) << ay.failure().what;
    // No original was wanted, so there is nothing to say even for the large cases.
    EXPECT_TRUE(notices.empty());
    ExpectHolds(ay.value(), c.songs);
    if (c.size) {
      EXPECT_EQ(ay.value().size(), c.size);
    }
  }
}

// Each refusal comes from t.INI at the line the fault belongs to: a block's own line, or the
// song's first line when the block list as a whole is too long.
TEST(StitchBuild, RefusesWhatNoAyFileCanHoldAtItsLine) {
  struct Case {
    const char* what;
    std::vector<Song> songs;
    int line;
    std::string said;
  };
  // In the last case, a block at 0xFFFF holding 2 bytes would need address 0xFFFF + 2 − 1 =
  // 0x10000, one past the top of memory.
  const std::vector<Case> cases = {
      {"two blocks too large to lie within reach of their list",
       {Song{.blocks = {Block{.address = 1, .bytes = Filler(33000, 'a')},
                        Block{.address = 1, .bytes = Filler(33000, 'b')}}}},
       16,
       "song 0 (from line 6), block 2 (t_0_2.BIN): its bytes cannot lie within reach (32 KB) of "
       "its block list; the blocks are too large for one AY file"},
      {"a block list longer than pointers reach across",
       {Song{.blocks = std::vector<Block>(20000, Block{.bytes = "abc"})}},
       6,
       "song 0: its block list of 20000 blocks is longer than pointers reach across (32 KB "
       "either way: at most 10922 blocks)"},
      {"a block that runs past the top of memory",
       {Song{.blocks = {Block{.address = 0xFFFF, .bytes = "ab"}}}},
       13,
       "song 0, block 1: t_0_1.BIN holds 2 bytes, which loaded at 65535 would run past address "
       "65535"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<common::Notice> notices;
    const common::Result<std::string> ay = Build(DescriptionFiles(c.songs), notices);
    ASSERT_FALSE(ay.ok());
    EXPECT_EQ(ay.failure().file, "t.INI");
    EXPECT_EQ(ay.failure().line, c.line);
    EXPECT_EQ(ay.failure().what, c.said);
  }
}

// The build reads through its caller only, each BIN file once, and says a
// file the caller cannot give at the line that names it, or as the caller
// said it when that names a file of its own.
TEST(StitchBuild, AsksItsCallerForEachBinFileOnce) {
  // Three blocks are described, but only two names may be asked for, each once, in the order they
  // are needed.
  std::map<std::string, std::string> files = DescriptionFiles(
      {Song{.blocks = {Block{.bytes = "ab"}, Block{.address = 0x9000, .bytes = "cd"}}},
       Song{.blocks = {Block{.bytes = "ab"}}}});
  std::vector<std::string> asked;
  std::vector<common::Notice> notices;
  const BuildInput input{"t.INI", files.at("t.INI"), OriginalChoice::kNone, std::nullopt,
                         FromMap(files, &asked)};
  ASSERT_TRUE(stitch::BuildAyFile(input, notices).ok());
  EXPECT_EQ(asked, (std::vector<std::string>{"t_0_1.BIN", "t_0_2.BIN"}));

  // Without t_0_2.BIN, the reader's failure names no file, so it is placed at the INI line that
  // names that BIN file.
  files.erase("t_0_2.BIN");
  const common::Result<std::string> missing = Build(files, notices);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.failure().Where(), "t.INI:16");
  EXPECT_EQ(missing.failure().what, "no t_0_2.BIN here");

  // This reader names its own file in its failure, so the failure keeps that name instead of an
  // INI line. t_0_1.BIN is the first name asked, so the build stops there.
  const BuildInput refusing{"t.INI", files.at("t.INI"), OriginalChoice::kNone, std::nullopt,
                            [](const std::string& name) -> common::Result<std::string> {
                              return common::Failure{name, "refused"};
                            }};
  const common::Result<std::string> refused = stitch::BuildAyFile(refusing, notices);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.failure().Where(), "t_0_1.BIN");
}

// `built` serves as an original that matches the description; `other` is a different tune that
// shares none of its songs. Notices from building `other` are not checked.
TEST(StitchBuild, TakesTheOriginalOnlyWhenItIsOne) {
  const std::vector<Song> songs = {Song{.blocks = {Block{.bytes = Filler(40, 'a')}}}};
  const std::map<std::string, std::string> files = DescriptionFiles(songs);
  std::vector<common::Notice> built_notices;
  const common::Result<std::string> built = Build(files, built_notices);
  ASSERT_TRUE(built.ok());
  const std::string other =
      Build(DescriptionFiles(
                {Song{.name = "other", .blocks = {Block{.address = 0x9000, .bytes = "zz"}}}}),
            built_notices)
          .value();

  struct Case {
    const char* what;
    OriginalChoice choice;
    std::optional<OriginalFile> original;
    // The notices' places and the start of what they say; or, with `fails`,
    // the failure's.
    std::vector<std::string> said;
    bool fails = false;
  };
  // With kBeside, an unusable original is passed by with a notice, and the build goes on with "no
  // original". With kNamed, the same fault ends the build as a failure.
  const std::vector<Case> cases = {
      {"the original beside",
       OriginalChoice::kBeside,
       OriginalFile{"t.ay", built.value()},
       {"t.ay: taken as the original: versions, and the channel map, song and fade length of "
        "1 of 1 songs, each in its place"}},
      {"none beside: the values a new file gives are said",
       OriginalChoice::kBeside,
       std::nullopt,
       {"t.INI: no original: "}},
      {"none wanted: nothing to say", OriginalChoice::kNone, std::nullopt, {}},
      {"another tune beside is passed by",
       OriginalChoice::kBeside,
       OriginalFile{"t.ay", other},
       {"t.ay: not taken as the original: none of its songs is one of t.INI's",
        "t.INI: no original: "}},
      {"another tune named is refused",
       OriginalChoice::kNamed,
       OriginalFile{"x.ay", other},
       {"x.ay: cannot be the original: none of its songs is one of t.INI's"},
       true},
      {"no AY file beside is passed by",
       OriginalChoice::kBeside,
       OriginalFile{"t.ay", std::string("ZXAYEMUL")},
       {"t.ay: not taken as the original: not a ZXAY/EMUL file", "t.INI: no original: "}},
      {"one that cannot be read, named, is refused with why",
       OriginalChoice::kNamed,
       OriginalFile{"x.ay", common::Failure{"", "cannot read: gone"}},
       {"x.ay: cannot be the original: cannot read: gone"},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<common::Notice> notices;
    const common::Result<std::string> ay = Build(files, notices, c.choice, c.original);
    // The notices come first, in order, then any failure, so one list of expected prefixes covers
    // both outcomes.
    std::vector<std::string> said;
    for (const common::Notice& notice : notices)
      said.push_back(notice.Where() + ": " + notice.what);
    if (!ay.ok()) said.push_back(ay.failure().Where() + ": " + ay.failure().what);
    EXPECT_EQ(ay.ok(), !c.fails);
    ASSERT_EQ(said.size(), c.said.size());
    for (std::size_t k = 0; k < said.size(); ++k) {
      // Only the start of each message is compared, so the rest of it, such as the values a new
      // file gets, is not pinned here.
      EXPECT_TRUE(said[k].starts_with(c.said[k])) << said[k];
    }
    if (ay.ok()) {
      // Whether or not the original was taken, a successful build must still read back as the
      // description has it.
      ExpectHolds(ay.value(), songs);
    }
  }
}

}  // namespace
}  // namespace fixture
