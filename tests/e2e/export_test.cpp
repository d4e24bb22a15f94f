// A complete run: console lines, the INI file and the BIN files, byte for byte.
#include <gtest/gtest.h>

#include <set>

#include "support/scenes.h"

namespace fixture {
namespace {

// The sample tune is run end to end. The console gets the author, the misc text and one title line
// per song, each ending in CR LF. The folder must then hold exactly the input, the INI and three
// BIN files.
TEST(Export, SampleTuneLineByLine) {
  ScratchFolder folder;
  const TuneDescription tune = SampleTune();
  const Bytes input = LayOutAy(tune).Build();
  folder.Write("tune.ay", input);
  const RunResult run = folder.Run("tune.ay");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.console, CrLf({"Author: Demo Group", "Misc: Test tune", "Song #0 Title: Intro",
                               "Song #1 Title: Main theme"}));
  // BIN names take up to the first three characters of the input's base name, then the song
  // number, then the block's place in its list counted from 1. The INI takes the whole base name.
  // No tun_1_1.BIN is expected, so song 1's first block reuses a file made earlier.
  const std::map<std::string, std::string> expected = {
      {"tune.ay", AsText(input)},
      {"tune.INI", SampleTuneIni()},
      {"tun_0_1.BIN", AsText(tune.chunks[0].second)},
      {"tun_0_2.BIN", AsText(tune.chunks[1].second)},
      {"tun_1_2.BIN", AsText(tune.chunks[2].second)},
  };
  // Comparing the whole map also proves that no other file was created.
  EXPECT_EQ(folder.Files(), expected);
}

// Earlier outputs with the same names are rewritten from scratch, and an unrelated BIN name is
// left as it is.
TEST(Export, ReplacesEarlierOutputsCompletely) {
  ScratchFolder folder;
  folder.Write("tune.ay", LayOutAy(SampleTune()).Build());
  // 5000 bytes is longer than anything the run writes, so any stale tail would show in the
  // comparison.
  folder.Write("tune.INI", std::string(5000, 'i'));
  folder.Write("tun_0_2.BIN", std::string(5000, 'b'));
  // This name fits the BIN pattern, but no song 9 exists, so the run must not touch it.
  folder.Write("tun_9_9.BIN", std::string("left alone"));
  ASSERT_EQ(folder.Run("tune.ay").status, 0);
  const auto files = folder.Files();
  EXPECT_EQ(files.at("tune.INI"), SampleTuneIni());
  EXPECT_EQ(files.at("tun_0_2.BIN"), AsText(Counting(20, 100)));
  EXPECT_EQ(files.at("tun_9_9.BIN"), "left alone");
}

// Whether a BIN file is reused depends only on where the block's bytes start in the AY file and
// how many there are. The load address and the song play no part.
TEST(Export, BlocksAreTheSameByOffsetAndLengthOnly) {
  TuneDescription tune;
  tune.author = "a";
  tune.misc = "m";
  // The "empty" chunk has no bytes, so its blocks have length 0. They can only differ from the
  // zero-length cut of "other" by offset.
  tune.chunks = {{"shared", Counting(16, 1)}, {"other", Counting(8, 50)}, {"empty", {}}};
  tune.songs = {
      SongDescription{
          .name = "one",
          .blocks = {BlockDescription{.address = 0x8000, .chunk = "shared"},
                     BlockDescription{.address = 0x9000, .chunk = "shared"},
                     BlockDescription{.address = 0x8000, .chunk = "shared", .length = 10},
                     BlockDescription{.address = 0x100, .chunk = "empty"}}},
      SongDescription{
          .name = "two",
          .blocks = {BlockDescription{.address = 0x4000, .chunk = "other"},
                     BlockDescription{.address = 0xA000, .chunk = "shared"},
                     BlockDescription{.address = 0x200, .chunk = "empty"},
                     BlockDescription{.address = 0x300, .chunk = "other", .length = 0}}},
  };
  ScratchFolder folder;
  folder.Write("x.ay", LayOutAy(tune).Build());
  ASSERT_EQ(folder.Run("x.ay").status, 0);
  const auto files = folder.Files();
  const std::string ini = files.at("x.INI");
  // Same offset and length, whatever the load address: one file, first name.
  EXPECT_NE(ini.find("CodeStartAddr2=36864\r\nCodeName2=x_0_1.BIN\r\n"), std::string::npos);
  // 40960 is 0xA000: song 1's second block reuses a file that song 0 made.
  EXPECT_NE(ini.find("CodeStartAddr2=40960\r\nCodeName2=x_0_1.BIN\r\n"), std::string::npos);
  // Same offset, shorter length: a file of its own holding the start.
  EXPECT_NE(ini.find("CodeName3=x_0_3.BIN\r\n"), std::string::npos);
  // This file holds the first ten bytes of the sixteen-byte "shared" chunk.
  EXPECT_EQ(files.at("x_0_3.BIN"), AsText(Counting(10, 1)));
  // Empty blocks: one at the end of "empty" reused; one at another offset new.
  EXPECT_EQ(files.at("x_0_4.BIN"), "");
  // Song 0's empty block is its fourth, so CodeName3 here is song 1's third block, and it reuses
  // x_0_4.
  EXPECT_NE(ini.find("CodeName3=x_0_4.BIN\r\n"), std::string::npos);
  // Song 1's fourth block is "other" cut to length 0 at that chunk's offset. That offset is not
  // the end of "empty", so the block gets a new empty file.
  EXPECT_EQ(files.at("x_1_4.BIN"), "");
  EXPECT_EQ(files.at("x_1_1.BIN"), AsText(Counting(8, 50)));
  const std::set<std::string> names = [&] {
    std::set<std::string> keys;
    for (const auto& [name, content] : files) keys.insert(name);
    return keys;
  }();
  // There is no x_0_2, x_1_2 or x_1_3, because those blocks reused earlier files.
  EXPECT_EQ(names, (std::set<std::string>{"x.ay", "x.INI", "x_0_1.BIN", "x_0_3.BIN", "x_0_4.BIN",
                                          "x_1_1.BIN", "x_1_4.BIN"}));
}

// A block is cut where it would pass address 65536 and again where it would pass the end of the AY
// file. The cut length then decides whether an earlier file is reused.
TEST(Export, LengthCutsAndInitRule) {
  TuneDescription tune;
  // "big" is one byte longer than 0x4000, so a full-length block at 0xC000 passes the top of
  // memory by exactly one byte.
  tune.chunks = {{"big", Counting(0x4001)}, {"tail", Counting(0x80, 7)}};
  tune.songs = {
      // InitAddr 0: the first block's address, not the second's.
      SongDescription{
          .name = "cuts",
          .blocks = {BlockDescription{.address = 0xC000, .chunk = "big", .length = 0x4000},
                     BlockDescription{.address = 0x4000, .chunk = "big"},
                     BlockDescription{.address = 0xC000, .chunk = "big", .length = 0x4001},
                     BlockDescription{.address = 0xFFFF, .chunk = "big", .length = 0xFFFF}}},
      // Top of memory first (0x300 -> 0x100), then the end of the file (-> 0x80).
      SongDescription{
          .name = "tail",
          .init = 1234,
          .blocks = {BlockDescription{.address = 0xFF00, .chunk = "tail", .length = 0x300},
                     BlockDescription{.address = 0x5000, .chunk = "tail", .length = 0x8A}}},
      SongDescription{.name = "none"},
  };
  ScratchFolder folder;
  folder.Write("cut.ay", LayOutAy(tune).Build());
  ASSERT_EQ(folder.Run("cut.ay").status, 0);
  const auto files = folder.Files();
  const std::string ini = files.at("cut.INI");
  EXPECT_EQ(files.at("cut_0_1.BIN").size(), 0x4000u);  // ends exactly at 65536: kept
  // 0x4000 + 0x4001 stays below 65536, so this block keeps its full length and needs its own file.
  EXPECT_EQ(files.at("cut_0_2.BIN").size(), 0x4001u);
  EXPECT_NE(ini.find("CodeName3=cut_0_1.BIN\r\n"), std::string::npos);  // cut to 0x4000
  // A block at 0xFFFF has room for only 65536 - 65535 = 1 byte.
  EXPECT_EQ(files.at("cut_0_4.BIN"), AsText(Counting(1)));
  EXPECT_EQ(files.at("cut_1_1.BIN"), AsText(Counting(0x80, 7)));
  EXPECT_NE(ini.find("CodeName2=cut_1_1.BIN\r\n"), std::string::npos);  // 0x8A cut to 0x80
  // InitAddr 0 falls back to the first block's address, 0xC000 = 49152.
  EXPECT_NE(ini.find("SongName=\"cuts\"\r\nStack=0\r\nAReg=0\r\nLowReg=0\r\nJpAddr=49152\r\n"),
            std::string::npos);
  EXPECT_NE(ini.find("JpAddr=1234\r\n"), std::string::npos);
  // With no blocks and init 0, JpAddr stays 0.
  EXPECT_NE(
      ini.find("SongName=\"none\"\r\nStack=0\r\nAReg=0\r\nLowReg=0\r\nJpAddr=0\r\nIntAddr=0\r\n"),
      std::string::npos);
  // A song without blocks ends its group with its interrupt address line.
  EXPECT_TRUE(ini.ends_with("JpAddr=0\r\nIntAddr=0\r\n"));
}

// The block's data reference points at the end of the file. Nothing is left to read, so the block
// is cut to zero bytes and the run still succeeds.
TEST(Export, BlockStartingAtTheEndOfTheFileIsEmpty) {
  TuneDescription tune;
  tune.chunks = {{"data", Counting(4)}};
  tune.songs = {SongDescription{.name = "s",
                                .blocks = {BlockDescription{.address = 0x8000, .chunk = "data"},
                                           BlockDescription{.address = 0x9000, .chunk = "data"}}}};
  ByteLayout layout = LayOutAy(tune);
  layout.PointAt("BlockDataRef0.2", "end");
  ScratchFolder folder;
  folder.Write("e.ay", layout.Build());
  ASSERT_EQ(folder.Run("e.ay").status, 0);
  EXPECT_EQ(folder.Files().at("e_0_2.BIN"), "");
}

// Only an init or interrupt address of exactly 27 is written as DUMMY. A stack or block address of
// 27 stays a number. 283, whose low byte is also 27, is written as 283.
TEST(Export, DummyStandsOnlyForTwentySevenInEntryAddresses) {
  TuneDescription tune;
  tune.chunks = {{"c", Counting(3)}};
  // A start song past the song count is written to StartSong unchanged.
  tune.first_song = 255;
  // Song names go between quotes with no escaping, so quotes, semicolons and CR LF pass into the
  // INI as they are.
  tune.songs = {SongDescription{.name = "q\"uo;te\r\n",
                                .stack = 27,
                                .init = 27,
                                .interrupt = 27,
                                .high_reg_byte = 255,
                                .low_reg_byte = 255,
                                .blocks = {BlockDescription{.address = 27, .chunk = "c"}}},
                SongDescription{.name = "",
                                .stack = 65535,
                                .init = 283,
                                .interrupt = 65535,
                                .blocks = {BlockDescription{.address = 65535, .chunk = "c"}}}};
  tune.author = "\"";
  ScratchFolder folder;
  folder.Write("d.ay", LayOutAy(tune).Build());
  ASSERT_EQ(folder.Run("d.ay").status, 0);
  // The high and low register bytes appear as AReg and LowReg. Song 1's block at 65535 keeps one
  // byte of the three-byte chunk. That length differs from song 0's block, so it gets d_1_1.
  EXPECT_EQ(folder.Files().at("d.INI"), CrLf({";Tolvane INI file for d.ay",
                                              "Creator=\"\"\"",
                                              "Misc=\"\"",
                                              "StartSong=255",
                                              "AllCodeLength=AUTO",
                                              "NewSong=This",
                                              "SongName=\"q\"uo;te\r\n\"",
                                              "Stack=27",
                                              "AReg=255",
                                              "LowReg=255",
                                              "JpAddr=DUMMY",
                                              "IntAddr=DUMMY",
                                              "CodeStartAddr1=27",
                                              "CodeName1=d_0_1.BIN",
                                              "NewSong=This",
                                              "SongName=\"\"",
                                              "Stack=65535",
                                              "AReg=0",
                                              "LowReg=0",
                                              "JpAddr=283",
                                              "IntAddr=65535",
                                              "CodeStartAddr1=65535",
                                              "CodeName1=d_1_1.BIN"}));
}

// Every song's block names the same bytes, so one BIN file serves all 256 songs, numbered 0 to
// 255.
TEST(Export, TwoHundredFiftySixSongs) {
  TuneDescription tune;
  tune.author = "many";
  tune.chunks = {{"c", Counting(5)}};
  for (int i = 0; i < 256; ++i) {
    tune.songs.push_back(
        SongDescription{.name = "s" + std::to_string(i),
                        .blocks = {BlockDescription{.address = 0x8000, .chunk = "c"}}});
  }
  ScratchFolder folder;
  folder.Write("many.ay", LayOutAy(tune).Build());
  const RunResult run = folder.Run("many.ay");
  ASSERT_EQ(run.status, 0);
  // An empty misc text still gets its line, with nothing after the colon and space.
  std::vector<std::string> lines = {"Author: many", "Misc: "};
  for (int i = 0; i < 256; ++i) {
    lines.push_back("Song #" + std::to_string(i) + " Title: s" + std::to_string(i));
  }
  EXPECT_EQ(run.console, CrLf(lines));
  const auto files = folder.Files();
  EXPECT_EQ(files.size(), 3u);  // input, INI, one shared BIN file
  const std::string ini = files.at("many.INI");
  std::size_t groups = 0;
  // Each search restarts one byte past the last match, so every group is counted once.
  for (std::size_t at = ini.find("NewSong=This"); at != std::string::npos;
       at = ini.find("NewSong=This", at + 1)) {
    ++groups;
  }
  EXPECT_EQ(groups, 256u);
  // Song 255 names man_0_1, the file that song 0 made. Its init is 0, so JpAddr is its first
  // block's address.
  EXPECT_NE(ini.find("SongName=\"s255\"\r\nStack=0\r\nAReg=0\r\nLowReg=0\r\nJpAddr=32768\r\n"
                     "IntAddr=0\r\nCodeStartAddr1=32768\r\nCodeName1=man_0_1.BIN\r\n"),
            std::string::npos);
}

TEST(Export, SongsMaySharePointsAndTexts) {
  TuneDescription tune = SampleTune();
  ByteLayout layout = LayOutAy(tune);
  // Song 1 takes its title from the author text and its points from song 0. FirstSong 7 is past
  // the two songs and is still written out.
  layout.PointAt("NameRef1", "author").PointAt("PointsRef1", "points0").Set("FirstSong", 7);
  ScratchFolder folder;
  folder.Write("tune.ay", layout.Build());
  const RunResult run = folder.Run("tune.ay");
  ASSERT_EQ(run.status, 0);
  EXPECT_NE(run.console.find("Song #1 Title: Demo Group\r\n"), std::string::npos);
  const std::string ini = folder.Files().at("tune.INI");
  EXPECT_NE(ini.find("StartSong=7\r\n"), std::string::npos);
  // Stack and IntAddr come from song 0's points. AReg 1 and LowReg 2 stay song 1's own.
  EXPECT_NE(ini.find("SongName=\"Demo Group\"\r\nStack=65280\r\nAReg=1\r\nLowReg=2\r\n"
                     "JpAddr=32768\r\nIntAddr=DUMMY\r\n"),
            std::string::npos);
}

TEST(Export, SongsSharingABlockListKeepTheirOwnInitRule) {
  ByteLayout layout = LayOutAy(SampleTune());
  // Song 0's InitAddr 16384 is written as given. Song 1's 0 falls back to the first block of the
  // shared list, 32768.
  layout.PointAt("BlockListRef1", "block_list0")
      .PointAt("NameRef1", "name0")
      .Set("InitAddr0", 16384)
      .Set("InitAddr1", 0);
  ScratchFolder folder;
  folder.Write("tune.ay", layout.Build());
  const RunResult run = folder.Run("tune.ay");
  ASSERT_EQ(run.status, 0);
  EXPECT_EQ(run.console, CrLf({"Author: Demo Group", "Misc: Test tune", "Song #0 Title: Intro",
                               "Song #1 Title: Intro"}));
  const auto files = folder.Files();
  // Both groups list the same block lines. Song 1 names song 0's files, since the offsets and
  // lengths match.
  const std::string blocks =
      "CodeStartAddr1=32768\r\nCodeName1=tun_0_1.BIN\r\n"
      "CodeStartAddr2=49152\r\nCodeName2=tun_0_2.BIN\r\n";
  EXPECT_NE(files.at("tune.INI")
                .find("SongName=\"Intro\"\r\nStack=65280\r\nAReg=0\r\n"
                      "LowReg=0\r\nJpAddr=16384\r\nIntAddr=DUMMY\r\n" +
                      blocks +
                      "NewSong=This\r\nSongName=\"Intro\"\r\n"
                      "Stack=65280\r\nAReg=1\r\nLowReg=2\r\nJpAddr=32768\r\n"
                      "IntAddr=0\r\n" +
                      blocks),
            std::string::npos);
  EXPECT_EQ(files.size(), 4u);  // input, INI and song 0's two blocks
}

}  // namespace
}  // namespace fixture
