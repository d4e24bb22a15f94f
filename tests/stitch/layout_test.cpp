// tunstitch end to end: descriptions built, taken apart again by tunsnip and
// compared; the editing workflow on the demo; the command line; and what it
// refuses, with nothing written.
#include <gtest/gtest.h>

#include <algorithm>

#include "stitch/stitch_scenes.h"

namespace fixture {
namespace {

namespace fs = std::filesystem;

TEST(Stitch, PointersReachToTheirEdge) {
  // Header 20, table 4, the texts "c", "m" and "s" with the record's first 0
  // on the last one's end 5, song record 14, points 6, a list of two blocks
  // 14: the first block's bytes start at 63, the second's pointer is at 59.
  const std::string edge = BuildAndCompare(
      {Song{.blocks = {Block{.bytes = Filler(32763, 'a')}, Block{.bytes = Filler(9, 'b')}}}});
  EXPECT_EQ(DataPointerOfBlock(edge, 1), 32767);
  // One byte more and that order cannot reach; the smaller block goes first.
  const std::string past = BuildAndCompare(
      {Song{.blocks = {Block{.bytes = Filler(32764, 'a')}, Block{.bytes = Filler(9, 'b')}}}});
  EXPECT_EQ(past.size(), edge.size() + 1);
  EXPECT_EQ(DataPointerOfBlock(past, 1), 4);
}

TEST(Stitch, PointersReachBackToTheirEdge) {
  // Three blocks too large to follow one list: the first goes before the song
  // record, points and list, its pointer reaching back as far as a pointer can.
  const std::string ay = BuildAndCompare(
      {Song{.blocks = {Block{.bytes = Filler(32744, 'a')}, Block{.bytes = Filler(32000, 'b')},
                       Block{.bytes = Filler(32000, 'c')}}}});
  EXPECT_EQ(DataPointerOfBlock(ay, 0), -32768);
  // One byte more would be one too far back: another arrangement holds.
  BuildAndCompare(
      {Song{.blocks = {Block{.bytes = Filler(32745, 'a')}, Block{.bytes = Filler(32000, 'b')},
                       Block{.bytes = Filler(32000, 'c')}}}});
}

// Bytes before the song records that end in 0 bytes: the record's channel map
// starts with one 0, and only that one may share them.
TEST(Stitch, BlockEndingInZerosBeforeTheRecords) {
  const std::string zeros_last = Filler(32742, 'a') + std::string(2, '\0');
  const std::string ay = BuildAndCompare(
      {Song{.blocks = {Block{.bytes = zeros_last}, Block{.bytes = Filler(32000, 'b')},
                       Block{.bytes = Filler(32000, 'c')}}}});
  EXPECT_LT(ay.find(zeros_last), SongRecordAt(ay, 0));
  EXPECT_EQ(ay.substr(SongRecordAt(ay, 0), 4), std::string("\0\x01\x02\x03", 4));
}

TEST(Stitch, StoresWhatBlocksShareOnce) {
  const std::string player = Filler(300, 'p');
  const std::string tail = player.substr(100, 50);  // lies inside the player's bytes
  const std::string ay = BuildAndCompare({
      Song{.name = "one",
           .blocks = {Block{.bytes = player}, Block{.address = 0x9000, .bytes = player},
                      Block{.bytes = ""}, Block{.bytes = tail}}},
      Song{.name = "two",
           .blocks = {Block{.address = 0x4000, .bytes = player}, Block{.bytes = ""},
                      Block{.address = 0xC000, .bytes = Filler(20, 'x')}}},
      Song{.name = "one", .blocks = {}},
  });
  // The player's bytes once, the tail inside them, and the other block.
  EXPECT_LT(ay.size(), 300u + 20u + 140u);
  EXPECT_EQ(ay.find(tail, ay.find(player) + 300), std::string::npos);
}

TEST(Stitch, TextsThatEndOtherTextsShareTheirBytes) {
  // The creator "c" ends the name "bc", which ends the name "abc": all three
  // point into the one text stored, "abc".
  const std::string ay = BuildAndCompare({Song{.name = "bc"}, Song{.name = "abc"}});
  EXPECT_EQ(ay.find("bc"), ay.rfind("bc"));
  EXPECT_NE(ay.find(std::string("abc\0", 4)), std::string::npos);
}

// Empty texts all point at one pair of 0 bytes, from every song table entry
// of a long table too and from the misc text's field.
TEST(Stitch, EmptyTextsInAFileOfManySongs) {
  for (const std::size_t count : {61u, 62u, 64u, 256u}) {
    SCOPED_TRACE(count);
    ScratchFolder folder;
    WriteDescription(folder,
                     std::vector<Song>(count, Song{.name = "", .blocks = {Block{.bytes = "abc"}}}));
    std::string ini = ReadFile(folder.work() / "t.INI");
    ini.replace(ini.find("Misc=\"m\""), 8, "Misc=\"\"");
    folder.Write("t.INI", ini);
    const RunResult run = Stitch(folder, {"--no-original", "t.INI"});
    ASSERT_EQ(run.status, 0) << run.errors;
    const std::string ay = ReadFile(folder.work() / "t.ay");
    const auto again = TakenApart(ay, "t.ay");
    EXPECT_EQ(again.at("t.INI"), ini.substr(ini.find("\r\n") + 2));
    // Each pointer to an empty text leads to a 0 byte.
    const auto target = [&ay](std::size_t field) {
      const auto offset = static_cast<std::int16_t>(static_cast<unsigned char>(ay[field]) << 8 |
                                                    static_cast<unsigned char>(ay[field + 1]));
      return static_cast<std::size_t>(static_cast<std::ptrdiff_t>(field) + offset);
    };
    EXPECT_EQ(ay.at(target(14)), '\0');
    const std::size_t table = target(18);
    for (std::size_t song = 0; song < count; ++song) {
      EXPECT_EQ(ay.at(target(table + 4 * song)), '\0') << song;
    }
  }
}

TEST(Stitch, BinFilesWithTheSameBytesKeepTheirNames) {
  // Taken apart, blocks are one BIN file only where they share place and
  // length: two files with the same bytes need two places, and the one
  // inside them a third.
  ScratchFolder folder;
  folder.Write("t.INI",
               std::string("NewSong=This\nSongName=\"\"\nStack=0\nAReg=0\nLowReg=0\nJpAddr=0\n"
                           "IntAddr=0\nCodeStartAddr1=1\nCodeName1=t_0_1.BIN\n"
                           "CodeStartAddr2=2\nCodeName2=t_0_2.BIN\n"
                           "CodeStartAddr3=3\nCodeName3=t_0_3.BIN\n"));
  folder.Write("t_0_1.BIN", std::string("abcdef"));
  folder.Write("t_0_2.BIN", std::string("abcdef"));
  folder.Write("t_0_3.BIN", std::string("cde"));
  ASSERT_EQ(Stitch(folder, {"t.INI"}).status, 0);
  const auto files = TakenApart(ReadFile(folder.work() / "t.ay"), "t.ay");
  EXPECT_EQ(files.size(), 4u);
  EXPECT_NE(files.at("t.INI").find("CodeName1=t_0_1.BIN\r\nCodeStartAddr2=2\r\n"
                                   "CodeName2=t_0_2.BIN\r\nCodeStartAddr3=3\r\n"
                                   "CodeName3=t_0_3.BIN\r\n"),
            std::string::npos);
}

TEST(Stitch, EmptyBinFilesEachKeepAPlace) {
  // Two BIN files of no bytes are two blocks to tunsnip only at two places.
  ScratchFolder folder;
  folder.Write("t.INI",
               std::string("NewSong=This\nSongName=\"\"\nStack=0\nAReg=0\nLowReg=0\nJpAddr=0\n"
                           "IntAddr=0\nCodeStartAddr1=1\nCodeName1=t_0_1.BIN\n"
                           "CodeStartAddr2=2\nCodeName2=t_0_2.BIN\n"
                           "CodeStartAddr3=3\nCodeName3=t_0_1.BIN\n"));
  folder.Write("t_0_1.BIN", std::string());
  folder.Write("t_0_2.BIN", std::string());
  ASSERT_EQ(Stitch(folder, {"t.INI"}).status, 0);
  const auto files = TakenApart(ReadFile(folder.work() / "t.ay"), "t.ay");
  EXPECT_EQ(files.size(), 3u);
  EXPECT_NE(files.at("t.INI").find("CodeName2=t_0_2.BIN\r\nCodeStartAddr3=3\r\n"
                                   "CodeName3=t_0_1.BIN\r\n"),
            std::string::npos);
}

TEST(Stitch, CompilationLargerThan64Kilobytes) {
  std::vector<Song> songs;
  for (char seed : {'a', 'b', 'c'}) {
    songs.push_back(Song{.name = std::string(1, seed),
                         .blocks = {Block{.address = 0x4000, .bytes = Filler(25000, seed)},
                                    Block{.address = 0xF000, .bytes = Filler(99, 'z')}}});
  }
  EXPECT_GT(BuildAndCompare(songs).size(), 75000u);
}

TEST(Stitch, SharedBlockOutOfReachIsStoredAgain) {
  // Songs 0 and 2 share a player; song 2's list lies too far from the first
  // copy, so a second one follows it. Taken apart, song 2 has its own.
  const std::string player = Filler(2000, 'p');
  const std::vector<Song> songs = {
      Song{.blocks = {Block{.bytes = player}, Block{.bytes = Filler(30000, 'x')}}},
      Song{.blocks = {Block{.bytes = Filler(30000, 'y')}, Block{.bytes = Filler(3000, 'w')}}},
      Song{.blocks = {Block{.bytes = player}, Block{.bytes = Filler(30000, 'z')}}}};
  ScratchFolder folder;
  WriteDescription(folder, songs);
  const RunResult run = Stitch(folder, {"t.INI"});
  ASSERT_EQ(run.status, 0) << run.errors;
  const std::string ay = ReadFile(folder.work() / "t.ay");
  EXPECT_NE(ay.find(player, ay.find(player) + 1), std::string::npos);
  const auto files = TakenApart(ay, "t.ay");
  for (std::size_t s = 0; s < songs.size(); ++s) {
    for (std::size_t k = 0; k < songs[s].blocks.size(); ++k) {
      const std::string name = "t_" + std::to_string(s) + "_" + std::to_string(k + 1) + ".BIN";
      EXPECT_TRUE(files.count(name) && files.at(name) == songs[s].blocks[k].bytes) << name;
    }
  }
}

// Compilations that fit only with their lists spread around the song
// records, lists on the left included: a list whose shared player lies out of
// its reach stores a copy of its own, one within reach stands near it. The
// sizes are those of the smallest arrangement found; a change of the splits
// tried, of the copies given or of the one kept changes them.
TEST(Stitch, SpreadCompilationsAreBuiltAsSmallAsFound) {
  struct Case {
    const char* what;
    std::vector<Song> songs;
    std::size_t size;
  };
  const std::string player = Filler(1500, 'p');
  std::vector<Song> large;
  for (char s = 0; s < 6; ++s) {
    large.push_back(Song{.blocks = {Block{.bytes = player},
                                    Block{.bytes = Filler(9000, static_cast<char>('a' + s))},
                                    Block{.bytes = Filler(9000, static_cast<char>('A' + s))}}});
  }
  std::vector<Song> many;
  for (char s = 0; s < 40; ++s) {
    // Seeds 1 to 80, none of them the player's.
    many.push_back(
        Song{.blocks = {Block{.bytes = s < 2 ? player : Filler(1500, static_cast<char>(2 * s + 1))},
                        Block{.bytes = Filler(1500, static_cast<char>(2 * s + 2))}}});
  }
  const std::vector<Case> cases = {
      {"6 songs of 2 x 9,000 bytes sharing a 1,500-byte player", large, 117260},
      {"40 songs of 2 x 1,500 bytes, 2 of them sharing a player", many, 119812},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchFolder folder;
    WriteDescription(folder, c.songs);
    const RunResult run = Stitch(folder, {"--no-original", "t.INI"});
    ASSERT_EQ(run.status, 0) << run.errors;
    const std::string ay = ReadFile(folder.work() / "t.ay");
    EXPECT_EQ(ay.size(), c.size);
    // Each song's blocks as they were, whichever copy it uses.
    const auto files = TakenApart(ay, "t.ay");
    for (std::size_t s = 0; s < c.songs.size(); ++s) {
      for (std::size_t k = 0; k < c.songs[s].blocks.size(); ++k) {
        const std::string name = "t_" + std::to_string(s) + "_" + std::to_string(k + 1) + ".BIN";
        const std::string& bytes = c.songs[s].blocks[k].bytes;
        const bool found = std::any_of(files.begin(), files.end(), [&](const auto& file) {
          return file.second == bytes && file.first.starts_with("t_");
        });
        EXPECT_TRUE(found) << name;
      }
    }
  }
}

TEST(Stitch, RefusesWhatNoAyFileCanHold) {
  struct Case {
    const char* what;
    std::vector<Song> songs;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"two blocks too large to lie within reach of their list",
       {Song{.blocks = {Block{.address = 1, .bytes = Filler(33000, 'a')},
                        Block{.address = 1, .bytes = Filler(33000, 'b')}}}},
       "tunstitch: t.INI:16: song 0 (from line 6), block 2 (t_0_2.BIN): its bytes cannot lie "
       "within reach (32 KB) of its block list; the blocks are too large for one AY file\n"},
      {"a BIN file larger than the address space",
       {Song{.blocks = {Block{.address = 1, .bytes = std::string(65536, 'x')}}}},
       "tunstitch: t.INI:14: t_0_1.BIN holds more than 65535 bytes, the most a block holds\n"},
      {"a block list longer than pointers reach across",
       {Song{.blocks = std::vector<Block>(20000, Block{.bytes = "abc"})}},
       "tunstitch: t.INI:6: song 0: its block list of 20000 blocks is longer than pointers reach "
       "across (32 KB either way: at most 10922 blocks)\n"},
      {"a block that runs past the top of memory",
       {Song{.blocks = {Block{.address = 0xFFFF, .bytes = "ab"}}}},
       "tunstitch: t.INI:13: song 0, block 1: t_0_1.BIN holds 2 bytes, which loaded at 65535 "
       "would run past address 65535\n"},
  };
  for (const Case& c : cases) {
    ScratchFolder folder;
    WriteDescription(folder, c.songs);
    const RunResult run = Stitch(folder, {"t.INI"});
    EXPECT_EQ(run.status, 1) << c.what;
    EXPECT_EQ(run.errors, AsPrinted(c.message)) << c.what;
    EXPECT_FALSE(folder.Files().count("t.ay")) << c.what;
  }
}

}  // namespace
}  // namespace fixture
