// The INI reader: what it takes from tunsnip and from a person's editor, and
// every refusal with its message and line.
#include "stitch/ini_reader.h"

#include <gtest/gtest.h>

namespace stitch {
namespace {

// A song with every key it must have, in tunsnip's order.
std::string Song(const std::string& name = "s") {
  return "NewSong=This\r\nSongName=\"" + name +
         "\"\r\nStack=0\r\nAReg=0\r\nLowReg=0\r\nJpAddr=0\r\nIntAddr=0\r\n";
}

TEST(IniReader, ReadsWhatTunsnipWrites) {
  const std::string ini =
      ";Tolvane INI file for tune.ay\r\nCreator=\"Demo \"Group\"\"\r\nMisc=\"\x80\xff;x\"\r\n"
      "StartSong=7\r\nAllCodeLength=AUTO\r\n"
      "NewSong=This\r\nSongName=\"Intro\"\r\nStack=65280\r\nAReg=1\r\nLowReg=2\r\n"
      "JpAddr=32768\r\nIntAddr=DUMMY\r\nCodeStartAddr1=32768\r\nCodeName1=tun_0_1.BIN\r\n"
      "CodeStartAddr2=49152\r\nCodeName2=tun_0_2.BIN\r\n" +
      Song("");
  Result<TStitchTune> tune = ReadIni(ini, "tune.INI");
  ASSERT_TRUE(tune.ok()) << tune.failure().what;
  const TStitchTune& t = tune.value();
  EXPECT_EQ(t.Creator, "Demo \"Group\"");
  EXPECT_EQ(t.Misc, "\x80\xff;x");
  EXPECT_EQ(t.StartSong, 7);
  ASSERT_EQ(t.Songs.size(), 2u);
  const TStitchSong& intro = t.Songs[0];
  EXPECT_EQ(intro.Name, "Intro");
  EXPECT_EQ(intro.Stack, 65280);
  EXPECT_EQ(intro.HighReg, 1);
  EXPECT_EQ(intro.LowReg, 2);
  EXPECT_EQ(intro.Init, 32768);
  EXPECT_EQ(intro.Interrupt, 27);
  EXPECT_EQ(intro.Line, 6);
  ASSERT_EQ(intro.Blocks.size(), 2u);
  EXPECT_EQ(intro.Blocks[1].Address, 49152);
  EXPECT_EQ(intro.Blocks[1].BinName, "tun_0_2.BIN");
  EXPECT_EQ(intro.Blocks[1].NameLine, 16);
  EXPECT_EQ(t.Songs[1].Name, "");
  EXPECT_TRUE(t.Songs[1].Blocks.empty());
}

TEST(IniReader, TakesWhatAnEditorLeaves) {
  struct Case {
    const char* what;
    std::string ini;
    std::uint16_t stack;
    std::string name;
  };
  const std::string rest = "AReg=0\nLowReg=0\nJpAddr=0\nIntAddr=0";
  const std::vector<Case> cases = {
      {"LF line ends, no end on the last line", "NewSong=This\nSongName=\"a\"\nStack=1\n" + rest, 1,
       "a"},
      {"blank and comment lines, blanks around keys and values",
       "\n; a comment\n  NewSong = This \n\t SongName =\"a b\"  \n\n  ;Stack=9\nStack =  2\t\n" +
           rest,
       2, "a b"},
      {"keys in any letter case", "newsong=this\nSONGNAME=\"x\"\nsTaCk=3\n" + rest, 3, "x"},
      {"hexadecimal three ways", "NewSong=This\nSongName=q\nStack=0x1F\n" + rest, 31, "q"},
      {"hash", "NewSong=This\nSongName=\"\"\nStack=#ff00\n" + rest, 0xFF00, ""},
      {"dollar", "NewSong=This\nSongName=\"\"\nStack=$FFFF\n" + rest, 0xFFFF, ""},
      {"unquoted text as it stands", "NewSong=This\nSongName= my \"song\" \nStack=0\n" + rest, 0,
       "my \"song\""},
      {"a text that holds line ends goes on over lines",
       "NewSong=This\r\nSongName=\"one\r\ntwo\nthree\"\r\nStack=0\n" + rest, 0,
       "one\r\ntwo\nthree"},
      {"CR alone is a byte of the line", "NewSong=This\nSongName=\"a\rb\"\nStack=0\n" + rest, 0,
       "a\rb"},
  };
  for (const Case& c : cases) {
    Result<TStitchTune> tune = ReadIni(c.ini, "t.INI");
    ASSERT_TRUE(tune.ok()) << c.what << ": " << tune.failure().what;
    ASSERT_EQ(tune.value().Songs.size(), 1u) << c.what;
    EXPECT_EQ(tune.value().Songs[0].Stack, c.stack) << c.what;
    EXPECT_EQ(tune.value().Songs[0].Name, c.name) << c.what;
  }
}

TEST(IniReader, OptionalKeysAndDefaults) {
  Result<TStitchTune> tune =
      ReadIni(Song() + "SongLength=9000\nFadeLength=0x32\n" + Song(), "t.INI");
  ASSERT_TRUE(tune.ok()) << tune.failure().what;
  EXPECT_EQ(tune.value().Creator, "");
  EXPECT_EQ(tune.value().StartSong, 0);
  EXPECT_EQ(tune.value().Songs[0].SongLength, 9000);
  EXPECT_EQ(tune.value().Songs[0].FadeLength, 50);
  EXPECT_EQ(tune.value().Songs[1].SongLength, 0);
}

TEST(IniReader, RefusesWithLineAndReason) {
  struct Case {
    std::string ini;
    std::string where;
    std::string what;
  };
  const std::string blocks = "CodeStartAddr1=32768\r\nCodeName1=a.BIN\r\n";
  const std::vector<Case> cases = {
      {"", "t.INI:0", "no NewSong= line: an AY file holds 1 to 256 songs"},
      {"; only a comment\n", "t.INI:1", "no NewSong= line: an AY file holds 1 to 256 songs"},
      {"Creator=\"x\"\njunk\n" + Song(), "t.INI:2", "not a KEY=VALUE line: \"junk\""},
      {Song() + "Stak=1\n", "t.INI:8",
       "unknown key Stak= (a key the README lists, in any letter case)"},
      {Song() + "CodeStartAddr0=1\n", "t.INI:8",
       "unknown key CodeStartAddr0= (a key the README lists, in any letter case)"},
      {Song() + "CodeName01=a.BIN\n", "t.INI:8",
       "unknown key CodeName01= (a key the README lists, in any letter case)"},
      {"Stack=1\n" + Song(), "t.INI:1", "Stack= comes before the first NewSong= line"},
      {Song() + "Creator=\"x\"\n", "t.INI:8", "Creator= belongs before the first NewSong= line"},
      {"StartSong=1\nstartsong=2\n" + Song(), "t.INI:2",
       "startsong= is given twice in the header (first on line 1)"},
      {Song() + "stack=1\n", "t.INI:8", "stack= is given twice in this song (first on line 3)"},
      {Song() + blocks + "CodeName1=b.BIN\n", "t.INI:10",
       "CodeName1= is given twice in this song (first on line 9)"},
      {"NewSong=That\n", "t.INI:1", "NewSong=That: a song starts with NewSong=This"},
      {"AllCodeLength=1234\n" + Song(), "t.INI:1",
       "AllCodeLength=1234: only AUTO is known (block lengths are the sizes of the BIN files)"},
      {"StartSong=256\n" + Song(), "t.INI:1", "StartSong=256: out of range 0 to 255"},
      {"StartSong=-1\n" + Song(), "t.INI:1",
       "StartSong=-1: not a number (decimal, or hexadecimal as 0x8000, #8000 or $8000)"},
      {Song() + "SongLength=0x10000\n", "t.INI:8", "SongLength=0x10000: out of range 0 to 65535"},
      {Song() + "CodeStartAddr1=0\nCodeName1=a.BIN\n", "t.INI:8",
       "CodeStartAddr1=0: out of range 1 to 65535"},
      {Song() + "CodeStartAddr1=#\nCodeName1=a.BIN\n", "t.INI:8",
       "CodeStartAddr1=#: not a number (decimal, or hexadecimal as 0x8000, #8000 or $8000)"},
      {"NewSong=This\nSongName=\"\"\nStack=0\nAReg=256\n", "t.INI:4",
       "AReg=256: out of range 0 to 255"},
      {"NewSong=This\nSongName=\"\"\nStack=0\nAReg=0\nLowReg=0\nJpAddr=dummy!\n", "t.INI:6",
       "JpAddr=dummy!: not a number or DUMMY (decimal, or hexadecimal as 0x8000, #8000 or $8000)"},
      {"NewSong=This\nSongName=\"\"\nStack=0\nAReg=0\nLowReg=0\nJpAddr=1\n", "t.INI:1",
       "song 0 (from line 1) has no IntAddr= line"},
      {Song() + "NewSong=This\nStack=0\n", "t.INI:8", "song 1 (from line 8) has no SongName= line"},
      {Song() + "CodeStartAddr2=1\nCodeName2=a.BIN\n", "t.INI:9",
       "CodeStartAddr2/CodeName2 in song 0 (from line 1): block 1 is missing (blocks are "
       "numbered 1, 2, ... without gaps)"},
      {Song() + "CodeName1=a.BIN\n", "t.INI:8",
       "CodeName1= in song 0 (from line 1) has no CodeStartAddr1="},
      {Song() + "CodeStartAddr1=1\n", "t.INI:8",
       "CodeStartAddr1= in song 0 (from line 1) has no CodeName1="},
      {Song() + "CodeStartAddr1=1\nCodeName1=  \n", "t.INI:9", "CodeName1= names no BIN file"},
      {"Misc=\"a\" b\n" + Song(), "t.INI:1", "Misc= has more after its closing double quote"},
      {"Misc=\"open\nStartSong=1\n", "t.INI:1", "Misc= opens a double quote that no line closes"},
      {std::string("Creator=\"a\0b\"\n", 14) + Song(), "t.INI:1",
       "Creator= holds a 0 byte, which ends a text in an AY file"},
  };
  for (const Case& c : cases) {
    Result<TStitchTune> tune = ReadIni(c.ini, "t.INI");
    ASSERT_FALSE(tune.ok()) << c.ini;
    EXPECT_EQ(tune.failure().where, c.where) << c.ini;
    EXPECT_EQ(tune.failure().what, c.what) << c.ini;
  }
}

TEST(IniReader, OneToTwoHundredFiftySixSongs) {
  std::string ini;
  for (int i = 0; i < 256; ++i) ini += Song();
  ASSERT_TRUE(ReadIni(ini, "t.INI").ok());
  Result<TStitchTune> too_many = ReadIni(ini + Song(), "t.INI");
  ASSERT_FALSE(too_many.ok());
  EXPECT_EQ(too_many.failure().where, "t.INI:1793");
  EXPECT_EQ(too_many.failure().what, "a 257th song: an AY file holds at most 256 songs");
}

}  // namespace
}  // namespace stitch
