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

// A leading comment line, header keys, then songs each opened by NewSong=This, all with CR LF line
// ends.
TEST(IniReader, ReadsWhatTunsnipWrites) {
  // The quoted Creator holds double quotes of its own and is still read to its last quote. The
  // quoted Misc keeps bytes above 127 and a semicolon. The trailing Song("") is a second song with
  // an empty name and no blocks.
  const std::string ini =
      ";Tolvane INI file for tune.ay\r\nCreator=\"Demo \"Group\"\"\r\nMisc=\"\x80\xff;x\"\r\n"
      "StartSong=1\r\nAllCodeLength=AUTO\r\n"
      "NewSong=This\r\nSongName=\"Intro\"\r\nStack=65280\r\nAReg=1\r\nLowReg=2\r\n"
      "JpAddr=32768\r\nIntAddr=DUMMY\r\nCodeStartAddr1=32768\r\nCodeName1=tun_0_1.BIN\r\n"
      "CodeStartAddr2=49152\r\nCodeName2=tun_0_2.BIN\r\n" +
      Song("");
  // With no known texts given, the lines are read as they stand.
  common::Result<TStitchTune> tune = ReadIni(ini, "tune.INI");
  ASSERT_TRUE(tune.ok()) << tune.failure().what;
  const TStitchTune& t = tune.value();
  EXPECT_EQ(t.Creator, "Demo \"Group\"");
  EXPECT_EQ(t.Misc, "\x80\xff;x");
  EXPECT_EQ(t.StartSong, 1);
  ASSERT_EQ(t.Songs.size(), 2u);
  const TStitchSong& intro = t.Songs[0];
  EXPECT_EQ(intro.Name, "Intro");
  EXPECT_EQ(intro.Stack, 65280);
  EXPECT_EQ(intro.HighRegByte, 1);
  EXPECT_EQ(intro.LowRegByte, 2);
  EXPECT_EQ(intro.Init, 32768);
  // IntAddr=DUMMY is accepted in place of a number and comes back as the value this test pins.
  EXPECT_EQ(intro.Interrupt, 27);
  EXPECT_EQ(intro.Line, 6);
  ASSERT_EQ(intro.Blocks.size(), 2u);
  EXPECT_EQ(intro.Blocks[1].Address, 49152);
  EXPECT_EQ(intro.Blocks[1].BinName, "tun_0_2.BIN");
  EXPECT_EQ(intro.Blocks[1].NameLine, 16);
  EXPECT_EQ(t.Songs[1].Name, "");
  EXPECT_TRUE(t.Songs[1].Blocks.empty());
}

// Each case must read as exactly one song, checked by its Stack value and its name.
TEST(IniReader, TakesWhatAnEditorLeaves) {
  struct Case {
    const char* what;
    std::string ini;
    std::uint16_t stack;
    std::string name;
  };
  // Every case ends with these four keys and no final line end, so each case also reads a last
  // line without one.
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
  // ASSERT stops at the first case that is not read, and the case's description leads each
  // message.
  for (const Case& c : cases) {
    common::Result<TStitchTune> tune = ReadIni(c.ini, "t.INI");
    ASSERT_TRUE(tune.ok()) << c.what << ": " << tune.failure().what;
    ASSERT_EQ(tune.value().Songs.size(), 1u) << c.what;
    EXPECT_EQ(tune.value().Songs[0].Stack, c.stack) << c.what;
    EXPECT_EQ(tune.value().Songs[0].Name, c.name) << c.what;
  }
}

// Header and song keys that may be left out, in hexadecimal and with blanks in a list.
TEST(IniReader, OptionalKeysAndDefaults) {
  common::Result<TStitchTune> tune =
      ReadIni("fileversion=3\nPlayerVersion=0x10\n" + Song() +
                  "SongLength=9000\nFadeLength=0x32\nChannelMap= 3, 2,1 ,0x80\n" + Song(),
              "t.INI");
  ASSERT_TRUE(tune.ok()) << tune.failure().what;
  const TStitchTune& t = tune.value();
  EXPECT_EQ(t.Creator, "");
  EXPECT_EQ(t.StartSong, 0);
  EXPECT_EQ(t.FileVersion, 3);
  // 0x10 reads as 16 and, further on, 0x32 as 50; in ChannelMap the blanks around each number are
  // dropped and 0x80 becomes 128.
  EXPECT_EQ(t.PlayerVersion, 16);
  EXPECT_EQ(t.Songs[0].SongLength, 9000);
  EXPECT_EQ(t.Songs[0].FadeLength, 50);
  EXPECT_EQ(t.Songs[0].ChannelMap, (std::array<std::uint8_t, 4>{3, 2, 1, 128}));
  // Left out, they are left to the original or the defaults of a new file.
  EXPECT_FALSE(t.Songs[1].SongLength || t.Songs[1].FadeLength || t.Songs[1].ChannelMap);
  // A file with no fileversion= key leaves FileVersion empty as well.
  EXPECT_FALSE(common::Result<TStitchTune>(ReadIni(Song(), "t.INI")).value().FileVersion);
}

// Each case pairs a description with the exact place and message of its refusal.
TEST(IniReader, RefusesWithLineAndReason) {
  struct Case {
    std::string ini;
    std::string where;
    std::string what;
  };
  const std::string blocks = "CodeStartAddr1=32768\r\nCodeName1=a.BIN\r\n";
  // Where() is the file name alone for an empty file and file:line otherwise. The cases with a 0
  // byte give the std::string constructor an explicit length so the byte is kept.
  const std::vector<Case> cases = {
      {"", "t.INI", "is empty: no NewSong= line: an AY file holds 1 to 256 songs"},
      {"; only a comment\n", "t.INI:1", "no NewSong= line: an AY file holds 1 to 256 songs"},
      {"Creator=\"x\"\njunk\n" + Song(), "t.INI:2", "not a KEY=VALUE line: \"junk\""},
      {Song() + "Stak=1\n", "t.INI:8",
       "unknown key Stak= (the keys are in man tunstitch and the README, in any letter case)"},
      {Song() + "CodeStartAddr0=1\n", "t.INI:8",
       "unknown key CodeStartAddr0= (the keys are in man tunstitch and the README, in any letter "
       "case)"},
      {Song() + "CodeName01=a.BIN\n", "t.INI:8",
       "unknown key CodeName01= (the keys are in man tunstitch and the README, in any letter "
       "case)"},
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
      {Song() + "ChannelMap=0,1,2\n", "t.INI:8",
       "ChannelMap=0,1,2: four numbers 0 to 255 separated by commas, as 0,1,2,3"},
      {Song() + "ChannelMap=0,1,2,256\n", "t.INI:8",
       "ChannelMap=0,1,2,256: four numbers 0 to 255 separated by commas, as 0,1,2,3"},
      {"PlayerVersion=256\n" + Song(), "t.INI:1", "PlayerVersion=256: out of range 0 to 255"},
      {"StartSong=1\n" + Song(), "t.INI:1", "StartSong=1: the songs are numbered 0, the only one"},
      {"StartSong=2\n" + Song() + Song(), "t.INI:1", "StartSong=2: the songs are numbered 0 to 1"},
      {Song() + std::string("CodeStartAddr1=1\nCodeName1=a.BIN\0junk\n", 35), "t.INI:9",
       "CodeName1= holds a 0 byte, which no value may hold"},
      {Song() + std::string("SongLength=1\0\n", 15), "t.INI:8",
       "SongLength= holds a 0 byte, which no value may hold"},
  };
  for (const Case& c : cases) {
    common::Result<TStitchTune> tune = ReadIni(c.ini, "t.INI");
    // When a description is accepted that should be refused, it is printed.
    ASSERT_FALSE(tune.ok()) << c.ini;
    EXPECT_EQ(tune.failure().Where(), c.where) << c.ini;
    EXPECT_EQ(tune.failure().what, c.what) << c.ini;
  }
}

// Texts that hold a double quote and a line end, as tunsnip writes them: the
// lines alone can be read another way, the original's texts tell.
TEST(IniReader, TextsOfTheOriginalComeBackByteForByte) {
  struct Case {
    const char* what;
    std::string name;        // of song 0 in the original and as tunsnip wrote it
    std::string plain_name;  // read without the original
    // Where the first warning of the read without the original must point.
    std::string warning_where;
  };
  const std::vector<Case> cases = {
      {"a comment line after the quote", "x\"\r\n;yz", "x", "t.INI:2"},
      {"a key slipped in", "x\"\r\nSongLength=100\r\n;", "x", "t.INI:2"},
      {"line ends alone", "one\r\ntwo", "one\r\ntwo", "t.INI:2"},
  };
  for (const Case& c : cases) {
    const std::string ini = Song(c.name) + "CodeStartAddr1=1\r\nCodeName1=a.BIN\r\n";
    // The first entry is "other", which never fits, so the expected name can only come from the
    // second entry, c.name.
    const KnownTexts known{"", "", {"other", c.name}};
    common::Result<TStitchTune> with = ReadIni(ini, "t.INI", &known);
    ASSERT_TRUE(with.ok()) << c.what << ": " << with.failure().what;
    const TStitchSong& song = with.value().Songs[0];
    EXPECT_EQ(song.Name, c.name) << c.what;
    EXPECT_FALSE(song.SongLength) << c.what;
    EXPECT_EQ(song.Blocks.size(), 1u) << c.what;
    EXPECT_EQ(song.Blocks[0].NameLine, 9 + std::count(c.name.begin(), c.name.end(), '\n'))
        << c.what;
    EXPECT_TRUE(with.value().Warnings.empty()) << c.what;

    // The same lines without the original: the name stops where its lines allow another reading,
    // and a warning says so.
    common::Result<TStitchTune> without = ReadIni(ini, "t.INI");
    ASSERT_TRUE(without.ok()) << c.what << ": " << without.failure().what;
    EXPECT_EQ(without.value().Songs[0].Name, c.plain_name) << c.what;
    ASSERT_FALSE(without.value().Warnings.empty()) << c.what;
    // Only the first seven characters are compared, "t.INI:" and the line's first digit.
    EXPECT_EQ(without.value().Warnings[0].Where().substr(0, 7), c.warning_where.substr(0, 7))
        << c.what;
  }
  // The song's own name first: another that would also fit takes no
  // comment line after it.
  const KnownTexts two{"", "", {"x", "x\"\r\n;yz"}};
  common::Result<TStitchTune> own = ReadIni(
      "NewSong=This\r\nSongName=\"x\"\r\n;yz\"\r\nStack=0\r\nAReg=0\r\nLowReg=0\r\n"
      "JpAddr=0\r\nIntAddr=0\r\n",
      "t.INI", &two);
  ASSERT_TRUE(own.ok());
  EXPECT_EQ(own.value().Songs[0].Name, "x");
  // An edited text is read as it stands, whatever the original held.
  const KnownTexts known{"by", "", {"x\"\r\n;yz"}};
  // "by me" differs from the known creator "by", so the text in the file is taken.
  common::Result<TStitchTune> edited =
      ReadIni("Creator=\"by me\"\r\n" + Song("x2"), "t.INI", &known);
  ASSERT_TRUE(edited.ok());
  EXPECT_EQ(edited.value().Creator, "by me");
  EXPECT_EQ(edited.value().Songs[0].Name, "x2");
}

// A known text is taken only where its lines stand exactly as tunsnip writes
// them, each ending in CR LF: more on its last line, or an editor's LF-only
// line ends, and the lines are read as they stand.
TEST(IniReader, AKnownTextOnlyWhereItsLinesStandAsWritten) {
  struct Case {
    const char* what;
    std::string ini;  // the song's lines
    std::string known;
    std::string name;
    int stack_line;  // where Stack= stands, as every line after the text counts
  };
  const auto lf_only = [](std::string text) {
    // Erasing one character at each CR LF found drops the CR and leaves the LF, repeated until
    // none are left.
    for (std::size_t at; (at = text.find("\r\n")) != std::string::npos;) text.erase(at, 1);
    return text;
  };
  const std::vector<Case> cases = {
      {"as written", Song("x\"\r\n;yz"), "x\"\r\n;yz", "x\"\r\n;yz", 4},
      {"more on its last line", Song("x\"\r\n;yz\"more"), "x\"\r\n;yz", "x", 4},
      {"more after its closing quote", Song("one\" ;two"), "one", "one\" ;two", 3},
      {"LF-only, a line end in it", lf_only(Song("one\r\ntwo")), "one\r\ntwo", "one\ntwo", 4},
      {"LF-only, a quote and a line end in it", lf_only(Song("x\"\r\n;yz")), "x\"\r\n;yz", "x", 4},
      {"LF-only, a plain text", lf_only(Song("plain")), "plain", "plain", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const KnownTexts known{"", "", {c.known}};
    // The same KnownTexts serves both the read and the refusal below.
    common::Result<TStitchTune> read = ReadIni(c.ini, "t.INI", &known);
    ASSERT_TRUE(read.ok()) << read.failure().what;
    ASSERT_EQ(read.value().Songs.size(), 1u);
    EXPECT_EQ(read.value().Songs[0].Name, c.name);
    // The keys after the text are still read, on the lines they stand on.
    common::Result<TStitchTune> refused = ReadIni(
        c.ini.substr(0, c.ini.find("Stack=")) + "Stack=x" + c.ini.substr(c.ini.find("Stack=") + 7),
        "t.INI", &known);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.failure().Where(), "t.INI:" + std::to_string(c.stack_line));
  }
}

// Warnings leave the read intact: each case is accepted, and its warnings are compared in full.
TEST(IniReader, WarnsOfLinesThatCouldBeReadTwoWays) {
  struct Case {
    std::string ini;
    std::vector<std::string> warnings;  // where: what
  };
  // The first case, with every text on one line and no comment right after, must give no warning
  // at all.
  const std::vector<Case> cases = {
      {"Creator=\"a\"\r\nMisc=\"b\"\r\nStartSong=0\r\n" + Song() + Song(), {}},
      {"Creator=\"a\"\r\n;note\r\n" + Song(),
       {"t.INI:2: warning: a comment line right after the Creator= text could be part of it; "
        "taken as a comment"}},
      {Song("x") + "CodeStartAddr1=1\r\nCodeName1=a.BIN\"\r\n",
       {"t.INI:2: warning: SongName= could also run on to line 9, which ends in a double quote; "
        "taken as it stands on its own line"}},
      {"Misc=\"a\r\nb\"\r\n" + Song(),
       {"t.INI:1: warning: Misc= runs on to line 2: its line ends are part of the text"}},
  };
  for (const Case& c : cases) {
    common::Result<TStitchTune> tune = ReadIni(c.ini, "t.INI");
    ASSERT_TRUE(tune.ok()) << c.ini << tune.failure().what;
    // Each warning is joined as "where: what" so the whole list compares in one step, order
    // included.
    std::vector<std::string> warnings;
    for (const common::Notice& w : tune.value().Warnings)
      warnings.push_back(w.Where() + ": " + w.what);
    EXPECT_EQ(warnings, c.warnings) << c.ini;
  }
}

// Counts of songs at the edge of what the reader accepts.
TEST(IniReader, OneToTwoHundredFiftySixSongs) {
  std::string ini;
  // 256 songs of seven lines each, 1792 lines, the most allowed.
  for (int i = 0; i < 256; ++i) ini += Song();
  ASSERT_TRUE(ReadIni(ini, "t.INI").ok());
  common::Result<TStitchTune> too_many = ReadIni(ini + Song(), "t.INI");
  ASSERT_FALSE(too_many.ok());
  EXPECT_EQ(too_many.failure().Where(), "t.INI:1793");
  EXPECT_EQ(too_many.failure().what, "a 257th song: an AY file holds at most 256 songs");
}

}  // namespace
}  // namespace stitch
