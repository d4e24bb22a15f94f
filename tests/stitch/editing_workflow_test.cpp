// The reason tunstitch exists: take a tune apart, change it, put it back
// together, and find exactly the change when it is taken apart again.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "stitch/stitch_scenes.h"

namespace fixture {
namespace {

namespace fs = std::filesystem;

// Replaces only the first occurrence of `from`. When `from` is absent, ASSERT_NE records a fatal
// failure and returns from this helper, so a missing edit fails the test instead of passing
// unnoticed.
void Replace(std::string& text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  ASSERT_NE(at, std::string::npos) << from;
  text.replace(at, from.size(), to);
}

// Each block of an INI in `files`, song by song: its address line and bytes.
std::vector<std::string> BlocksOf(const std::map<std::string, std::string>& files,
                                  const std::string& ini) {
  std::vector<std::string> blocks;
  std::istringstream lines(files.at(ini));
  std::string address;
  // getline splits on LF, so each line still ends in the CR of the INI's CRLF endings.
  for (std::string line; std::getline(lines, line);) {
    line.pop_back();  // CR
    // A "song" marker separates the songs, so two lists are equal only when the same blocks fall
    // into the same songs in the same order.
    if (line.starts_with("NewSong")) blocks.push_back("song");
    // The kept address begins at the '=' itself, e.g. "=32768", and pairs with the CodeName line
    // that follows it.
    if (line.starts_with("CodeStartAddr")) address = line.substr(line.find('='));
    if (line.starts_with("CodeName")) {
      // A block is recorded by its address and its BIN file's bytes, not the file's name, so INIs
      // whose BIN files are named differently still compare by content. files.at throws if the
      // named BIN file is not in the map.
      blocks.push_back(address + " " + files.at(line.substr(line.find('=') + 1)));
    }
  }
  return blocks;
}

// Fixture that takes the demo AY apart into folder_ before each test and keeps demo.INI's text in
// ini_ for the test to edit. RebuildAndTakeApart then writes ini_ back and stitches it.
class EditingWorkflow : public ::testing::Test {
 protected:
  // A fatal failure in SetUp skips the test body, so ini_ is never read when tunsnip failed on the
  // demo.
  void SetUp() override {
    folder_.Write("demo.ay", ReadFile(TUNSNIP_DEMO_AY));
    ASSERT_EQ(folder_.Run("demo.ay").status, 0);
    ini_ = ReadFile(folder_.work() / "demo.INI");
  }

  // Builds demo.INI as it now stands into demo.ay, over the original, and
  // returns what taking the new demo.ay apart leaves.
  std::map<std::string, std::string> RebuildAndTakeApart() {
    // ini_ is written back first, so edits made to the string in the test body reach the file that
    // tunstitch reads.
    folder_.Write("demo.INI", ini_);
    // demo.ay from SetUp still exists and is the output named after demo.INI, so -f is needed to
    // replace it.
    const RunResult run = Stitch(folder_, {"-f", "demo.INI"});
    EXPECT_EQ(run.status, 0) << run.errors;
    return TakenApart(ReadFile(folder_.work() / "demo.ay"), "demo.ay");
  }

  ScratchFolder folder_;
  std::string ini_;
};

// Edits both kinds of input, the INI text and one BIN file's bytes; the BIN files left alone must
// come back byte for byte.
TEST_F(EditingWorkflow, RenameASongAndPatchAByte) {
  Replace(ini_, "SongName=\"Rising\"", "SongName=\"Rising higher\"");
  std::string notes = ReadFile(folder_.work() / "dem_0_2.BIN");
  // XOR with 0x55 always changes the byte, so the patched block differs from what tunsnip wrote.
  notes[3] = static_cast<char>(notes[3] ^ 0x55);
  folder_.Write("dem_0_2.BIN", notes);
  const auto files = RebuildAndTakeApart();
  // The expected text drops the INI's first line up to its CRLF, so every line from the second on
  // must match exactly.
  EXPECT_EQ(files.at("demo.INI"), ini_.substr(ini_.find("\r\n") + 2));
  EXPECT_EQ(files.at("dem_0_2.BIN"), notes);
  EXPECT_EQ(files.at("dem_0_1.BIN"), ReadFile(folder_.work() / "dem_0_1.BIN"));
  EXPECT_EQ(files.at("dem_1_2.BIN"), ReadFile(folder_.work() / "dem_1_2.BIN"));
}

TEST_F(EditingWorkflow, DropASong) {
  // The inner find gives the first NewSong=This, the outer one the next. Erasing from there to the
  // end drops every song after song 0.
  ini_.erase(ini_.find("NewSong=This", ini_.find("NewSong=This") + 1));
  const auto files = RebuildAndTakeApart();
  EXPECT_EQ(files.at("demo.INI"), ini_.substr(ini_.find("\r\n") + 2));
  EXPECT_EQ(files.size(), 3u);  // the INI and song 0's two BIN files
}

// Appends another tune's songs to the demo's INI. The substr starts at tune.INI's first NewSong
// line, so its header keys are dropped and the demo's header stands for the whole file.
TEST_F(EditingWorkflow, GatherTheSongsOfTwoFiles) {
  folder_.Write("tune.ay", LayOutAy(SampleTune()).Build());
  ASSERT_EQ(folder_.Run("tune.ay").status, 0);
  const std::string tune_ini = ReadFile(folder_.work() / "tune.INI");
  // The demo's header and songs, then the other file's songs.
  folder_.Write("mix.INI", ini_ + tune_ini.substr(tune_ini.find("NewSong=This")));
  // No -o and no -f: mix.ay does not exist yet, so the output named after mix.INI is new.
  const RunResult run = Stitch(folder_, {"mix.INI"});
  ASSERT_EQ(run.status, 0) << run.errors;
  // Its first line names demo.ay, which holds the first two songs only.
  EXPECT_EQ(run.errors, AsPrinted("tunstitch: demo.ay: taken as the original: versions, and the "
                                  "channel map, song and fade length of 2 of 4 songs; songs 2 "
                                  "and 3 are none of its songs and take a new file's values\n"));

  // Taking mix.ay apart in a folder of its own keeps its INI and BIN files apart from the demo's
  // and the tune's, so mixed.Files() shows only what mix.ay holds.
  ScratchFolder mixed;
  mixed.Write("mix.ay", ReadFile(folder_.work() / "mix.ay"));
  // The console lists the author, the misc text and each song's title, which shows the four songs
  // and their order.
  const RunResult console = mixed.Run("mix.ay");
  EXPECT_EQ(console.console,
            CrLf({"Author: tunsnip example", "Misc: Two little tunes, one shared player",
                  "Song #0 Title: Rising", "Song #1 Title: Falling", "Song #2 Title: Intro",
                  "Song #3 Title: Main theme"}));
  // Blocks are compared by address and content, song by song, so the check does not depend on how
  // mix.INI's BIN files are named.
  std::vector<std::string> expected = BlocksOf(folder_.Files(), "demo.INI");
  const std::vector<std::string> tune_blocks = BlocksOf(folder_.Files(), "tune.INI");
  expected.insert(expected.end(), tune_blocks.begin(), tune_blocks.end());
  EXPECT_EQ(BlocksOf(mixed.Files(), "mix.INI"), expected);
}

// The demo with what a player reads besides the INI's values: versions 1 and
// 3, and a channel map and song and fade lengths of its own for each song.
std::string DemoWithPlayerFields() {
  std::string ay = ReadFile(TUNSNIP_DEMO_AY);
  // Offsets 8 and 9 follow the 8-byte ZXAYEMUL tag and hold the file and player versions.
  ay[8] = 1;
  ay[9] = 3;
  for (std::size_t song = 0; song < 2; ++song) {
    const std::size_t record = SongRecordAt(ay, song);
    // Channel map 3,2,1,0, then a big-endian song length of 0x11 and 0xFF-song and a fade length
    // of 0 and 50+song. Song 0 gets 4607 and 50, song 1 gets 4606 and 51, so the two records tell
    // apart which song a value came from.
    const std::string fields = {'\3',   '\2',
                                '\1',   '\0',
                                '\x11', static_cast<char>(0xFF - song),
                                '\0',   static_cast<char>(50 + song)};
    ay.replace(record, fields.size(), fields);
  }
  return ay;
}

TEST(EditingWithTheOriginal, WhatTheIniDoesNotHoldComesFromTheOriginal) {
  const std::string original = DemoWithPlayerFields();
  // was holds the versions and each song's eight player bytes as the original has them: the values
  // that a stitch which takes this original should keep.
  const PlayerFields was = PlayerFieldsOf(original);
  // A new file's values: channel map 0,1,2,3 and zero song and fade lengths.
  const std::string kNew = std::string("\0\1\2\3\0\0\0\0", 8);
  const std::string kTaken =
      "tunstitch: demo.ay: taken as the original: versions, and the "
      "channel map, song and fade length of ";
  struct Case {
    const char* what;
    std::vector<std::string> arguments;
    std::function<void(const ScratchFolder&, std::string& ini)> edit;
    std::string errors;
    PlayerFields expected;
  };
  const std::vector<Case> cases = {
      {"built in place",
       {"-f", "demo.INI"},
       [](const ScratchFolder&, std::string&) {},
       kTaken + "2 of 2 songs, each in its place\n",
       was},
      {"a song dropped",
       {"-f", "demo.INI"},
       [](const ScratchFolder&, std::string& ini) {
         const std::size_t first = ini.find("NewSong=This");
         // Erases from the first NewSong line up to the last one, leaving only the demo's song 1.
         // That song becomes song 0 and takes the original's song 1 values.
         ini.erase(first, ini.rfind("NewSong=This") - first);
       },
       kTaken + "1 of 1 songs; song 0 is its song 1\n",
       {was.versions, {was.songs[1]}}},
      {"keys of its own win",
       {"-f", "demo.INI"},
       [](const ScratchFolder&, std::string& ini) {
         // The keys are given in lowercase and uppercase and still win, so key names are matched
         // without regard to case.
         ini.insert(ini.find("NewSong=This"), "fileversion=7\r\n");
         // The first IntAddr line belongs to song 0, so the keys inserted after it apply to song 0
         // only.
         const std::string first_song_end = "IntAddr=32794\r\n";
         // Song 0 then gets channel map 0,0,0,0 and song length 9 (bytes 0x00,0x09), but keeps the
         // original's fade length. Song 1 is untouched. The versions become 7 from the key and 3
         // from the original.
         ini.insert(ini.find(first_song_end) + first_song_end.size(),
                    "SongLength=9\r\nCHANNELMAP=0,0,0,0\r\n");
       },
       kTaken + "2 of 2 songs, each in its place\n",
       {std::string("\7\3"),
        {std::string("\0\0\0\0\0\x09", 6) + was.songs[0].substr(6), was.songs[1]}}},
      {"no original",
       {"-f", "--no-original", "demo.INI"},
       [](const ScratchFolder&, std::string&) {},
       "",
       {std::string(2, '\0'), {kNew, kNew}}},
      {"another file named as the original",
       {"-f", "--original", "elsewhere/copy.ay", "demo.INI"},
       [&original](const ScratchFolder& folder, std::string&) {
         // The named copy holds the player fields, while demo.ay beside the INI is reset to the
         // plain demo. Expecting was therefore shows that the values came from the named file.
         folder.Write("elsewhere/copy.ay", original);
         folder.Write("demo.ay", ReadFile(TUNSNIP_DEMO_AY));
       },
       "tunstitch: elsewhere/copy.ay: taken as the original: versions, and the channel map, song "
       "and fade length of 2 of 2 songs, each in its place\n",
       was},
  };
  for (const Case& c : cases) {
    // Each case starts from a fresh folder and its own newly taken-apart INI, so an edit in one
    // case cannot leak into the next.
    ScratchFolder folder;
    folder.Write("demo.ay", original);
    ASSERT_EQ(folder.Run("demo.ay").status, 0);
    std::string ini = ReadFile(folder.work() / "demo.INI");
    c.edit(folder, ini);
    folder.Write("demo.INI", ini);
    const RunResult run = Stitch(folder, c.arguments);
    ASSERT_EQ(run.status, 0) << c.what << ": " << run.errors;
    EXPECT_EQ(run.errors, AsPrinted(c.errors)) << c.what;
    // With -f and no -o, the output is demo.ay itself, so the file that was read as the original
    // is replaced by the build.
    EXPECT_EQ(PlayerFieldsOf(ReadFile(folder.work() / "demo.ay")), c.expected) << c.what;
  }
}

TEST(EditingWithTheOriginal, AnOriginalThatCannotBeTakenIsNamed) {
  struct Case {
    const char* what;
    std::vector<std::string> arguments;
    std::string beside;  // demo.ay's bytes, when it stays
    int status;
    std::string errors;
  };
  const std::vector<Case> cases = {
      {"none beside", {"-o", "new.ay", "demo.INI"}, "", 0, NoOriginalNotice("demo.INI")},
      {"beside, not an AY file",
       {"-o", "new.ay", "demo.INI"},
       "not an AY file",
       0,
       "tunstitch: demo.ay: not taken as the original: not a ZXAY/EMUL file that tunsnip takes "
       "apart completely\n" +
           NoOriginalNotice("demo.INI")},
      {"named, missing",
       {"-o", "new.ay", "--original", "gone.ay", "demo.INI"},
       "",
       1,
       "tunstitch: gone.ay: cannot be the original: cannot read: " +
           std::string(kFileNotFoundText) + "\n"},
      {"named, cut short",
       {"-o", "new.ay", "--original", "demo.ay", "demo.INI"},
       ReadFile(TUNSNIP_DEMO_AY).substr(0, 100),
       1,
       "tunstitch: demo.ay: cannot be the original: not a ZXAY/EMUL file that tunsnip takes "
       "apart completely\n"},
  };
  for (const Case& c : cases) {
    ScratchFolder folder;
    folder.Write("demo.ay", ReadFile(TUNSNIP_DEMO_AY));
    ASSERT_EQ(folder.Run("demo.ay").status, 0);
    // demo.ay is removed after tunsnip has run, so a case with an empty beside has no file beside
    // the INI at all.
    fs::remove(folder.work() / "demo.ay");
    if (!c.beside.empty()) folder.Write("demo.ay", c.beside);
    const RunResult run = Stitch(folder, c.arguments);
    EXPECT_EQ(run.status, c.status) << c.what;
    EXPECT_EQ(run.errors, AsPrinted(c.errors)) << c.what;
    // An original that is named and refused must stop the build before new.ay exists; one that is
    // only passed by must still let new.ay be written.
    EXPECT_EQ(fs::exists(folder.work() / "new.ay"), c.status == 0) << c.what;
  }
}

// Without an original, the line after the build names only the values that
// no key gave, and the keys that would.
TEST(EditingWithTheOriginal, WithoutOneTheValuesThatFellBackAreNamed) {
  struct Case {
    const char* what;
    std::string header_keys;  // before the first song
    std::string song_keys;    // in every song
    std::string said;         // after "no original: ", empty for no line at all
  };
  // In "one version given", SongLength is set in every song, so song lengths drop out of the named
  // values while PlayerVersion= joins the keys to set.
  const std::vector<Case> cases = {
      {"versions given", "FileVersion=1\r\nPlayerVersion=2\r\n", "",
       "channel maps, song lengths and fade lengths take a new file's values; to keep the "
       "original's, name it with --original FILE, or set ChannelMap=, SongLength= and "
       "FadeLength="},
      {"one version given", "FileVersion=1\r\n", "SongLength=9\r\n",
       "versions, channel maps and fade lengths take a new file's values; to keep the "
       "original's, name it with --original FILE, or set PlayerVersion=, ChannelMap= and "
       "FadeLength="},
      {"every value given", "FileVersion=1\r\nPlayerVersion=2\r\n",
       "SongLength=9\r\nFadeLength=8\r\nChannelMap=0,1,2,3\r\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchFolder folder;
    folder.Write("demo.ay", ReadFile(TUNSNIP_DEMO_AY));
    ASSERT_EQ(folder.Run("demo.ay").status, 0);
    // With demo.ay gone there is no original beside the INI, so the INI's own keys alone decide
    // which values fall back.
    fs::remove(folder.work() / "demo.ay");
    std::string ini = ReadFile(folder.work() / "demo.INI");
    ini.insert(ini.find("NewSong=This"), c.header_keys);
    // The keys go after each IntAddr line's CRLF, once per song. The next search starts at the
    // inserted keys, which hold no IntAddr=, so each song's line is found only once.
    for (std::size_t at = 0; (at = ini.find("IntAddr=", at)) != std::string::npos;) {
      at = ini.find("\r\n", at) + 2;
      ini.insert(at, c.song_keys);
    }
    folder.Write("demo.INI", ini);
    const RunResult run = Stitch(folder, {"demo.INI"});
    ASSERT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(run.errors, c.said.empty()
                              ? ""
                              : AsPrinted("tunstitch: demo.INI: no original: " + c.said + "\n"));
  }
}

// The original is looked for beside the INI file, under the name its first
// line gives without the folders, wherever tunstitch runs: the INI taken
// apart from a path with folders, or moved with its original into another.
TEST(EditingWithTheOriginal, TheOriginalIsFoundBesideTheIniFile) {
  // In both cases the INI and its original end up in sub/, while tunstitch runs from the scratch
  // folder and is given sub/demo.INI.
  const std::string original = DemoWithPlayerFields();
  struct Case {
    const char* what;
    std::function<void(const ScratchFolder&)> take_apart;
  };
  const std::vector<Case> cases = {
      {"taken apart as sub/demo.ay",
       [&original](const ScratchFolder& folder) {
         // tunsnip is given sub/demo.ay, so the INI is written from a path with a folder in it.
         folder.Write("sub/demo.ay", original);
         ASSERT_EQ(folder.Run("sub/demo.ay").status, 0);
       }},
      {"moved into sub/ with its original",
       [&original](const ScratchFolder& folder) {
         folder.Write("demo.ay", original);
         ASSERT_EQ(folder.Run("demo.ay").status, 0);
         fs::create_directory(folder.work() / "sub");
         // The INI was taken apart in the top folder, then both files move into sub/. The original
         // must be found beside the INI's new place, not where it was made.
         fs::rename(folder.work() / "demo.INI", folder.work() / "sub/demo.INI");
         fs::rename(folder.work() / "demo.ay", folder.work() / "sub/demo.ay");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchFolder folder;
    c.take_apart(folder);
    const RunResult run = Stitch(folder, {"-o", "new.ay", "sub/demo.INI"});
    ASSERT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(run.errors, AsPrinted("tunstitch: sub/demo.ay: taken as the original: versions, "
                                    "and the channel map, song and fade length of 2 of 2 songs, "
                                    "each in its place\n"));
    // Matching the original's player fields shows they came from sub/demo.ay and not from a new
    // file's values.
    EXPECT_EQ(PlayerFieldsOf(ReadFile(folder.work() / "new.ay")), PlayerFieldsOf(original));
  }
}

// Four songs, three of them named "x" and alike but for one block's bytes,
// each with a channel map, song and fade length of its own: which values a
// song gets shows which of the original's songs it was taken for.
std::string FourSongs() {
  TuneDescription tune;
  tune.author = "a";
  tune.misc = "m";
  for (int song = 0; song < 4; ++song) {
    const std::string own = "own" + std::to_string(song);
    // Songs 0 to 2 share the name x, the player block and the registers, and differ only in their
    // own block at 49152. Song 3 also differs in its name and its high register byte.
    tune.songs.push_back(
        SongDescription{.name = song < 3 ? "x" : "z",
                        .stack = 65280,
                        .init = 32768,
                        .interrupt = 32771,
                        .high_reg_byte = static_cast<std::uint8_t>(song < 3 ? 0 : 9),
                        .blocks = {BlockDescription{.address = 32768, .chunk = "player"},
                                   BlockDescription{.address = 49152, .chunk = own}}});
    // The seed 40*song+1 gives 1, 41, 81 and 121 for the four own blocks.
    tune.chunks.push_back({own, Counting(16, static_cast<std::uint8_t>(40 * song + 1))});
  }
  tune.chunks.push_back({"player", Counting(30, 200)});
  std::string ay = AsText(LayOutAy(tune).Build());
  // Each record's first eight bytes become channel map n,n,n,n, song length 100+n and fade length
  // 10+n. Song 2, for instance, gets 2,2,2,2, then 102 and 12, so a built song's bytes name the
  // original song it was matched to.
  for (std::size_t song = 0; song < 4; ++song) {
    const auto n = static_cast<char>(song);
    ay.replace(
        SongRecordAt(ay, song), 8,
        std::string{n, n, n, n, '\0', static_cast<char>(100 + n), '\0', static_cast<char>(10 + n)});
  }
  return ay;
}

// The INI's header and its song groups, each from its NewSong line on.
struct IniSongs {
  std::string header;
  std::vector<std::string> songs;

  explicit IniSongs(const std::string& ini) {
    // An INI without a NewSong line gives the whole text as the header and no songs, since
    // substr(0, npos) takes everything and the loop never runs.
    std::size_t at = ini.find("NewSong=This");
    header = ini.substr(0, at);
    while (at != std::string::npos) {
      const std::size_t next = ini.find("NewSong=This", at + 1);
      // A group runs up to the next NewSong line. The last group's length is npos, so substr takes
      // the rest of the text.
      songs.push_back(ini.substr(at, next == std::string::npos ? next : next - at));
      at = next;
    }
  }

  // The header, then the songs of `order`.
  std::string With(const std::vector<std::size_t>& order) const {
    std::string ini = header;
    // Indices may repeat or be left out; songs.at throws for an index past the last group.
    for (const std::size_t song : order) ini += songs.at(song);
    return ini;
  }
};

TEST(EditingWithTheOriginal, EachSongTakesTheValuesOfTheSongItIs) {
  const std::string original = FourSongs();
  const PlayerFields was = PlayerFieldsOf(original);
  const std::string kNew = std::string("\0\1\2\3\0\0\0\0", 8);
  const std::string kTaken =
      "tunstitch: t.ay: taken as the original: versions, and the channel map, song and fade "
      "length of ";
  struct Case {
    const char* what;
    // The edited INI, from the original's song groups and another file's song.
    std::function<std::string(const IniSongs&, const std::string& other)> edit;
    std::vector<std::string> songs;  // the built file's player fields per song
    std::string errors;
    // Song 2's own block changed, its name and shape as they were: an edited note table.
    bool note_table_edited = false;
  };
  const std::vector<Case> cases = {
      {"reordered 2, 0, 1",
       [](const IniSongs& ini, const std::string&) {
         // Song 3 keeps its place, so the message names only the three moved songs. The songs
         // named x are told apart by their own blocks.
         return ini.With({2, 0, 1, 3});
       },
       {was.songs[2], was.songs[0], was.songs[1], was.songs[3]},
       kTaken +
           "4 of 4 songs; song 0 is its song 2, song 1 is its song 0 and song 2 is its song 1\n"},
      {"the first of three of one name dropped",
       [](const IniSongs& ini, const std::string&) {
         return ini.With({1, 2, 3});
       },
       {was.songs[1], was.songs[2], was.songs[3]},
       kTaken +
           "3 of 3 songs; song 0 is its song 1, song 1 is its song 2 and song 2 is its song 3\n"},
      {"a song listed twice",
       [](const IniSongs& ini, const std::string&) {
         // Both copies of song 1 take its values. Only the first copy counts as in its place, so
         // the message lists songs 2 to 4 as moved.
         return ini.With({0, 1, 1, 2, 3});
       },
       {was.songs[0], was.songs[1], was.songs[1], was.songs[2], was.songs[3]},
       kTaken +
           "5 of 5 songs; song 2 is its song 1, song 3 is its song 2 and song 4 is its song 3\n"},
      {"one dropped, one from another file added",
       [](const IniSongs& ini, const std::string& other) {
         // other.songs[1] is a song group from another tune. It matches none of the original's
         // songs, so it gets kNew and the count reads 3 of 4.
         return ini.With({0, 1, 3}) + other;
       },
       {was.songs[0], was.songs[1], was.songs[3], kNew},
       kTaken + "3 of 4 songs; song 2 is its song 3; song 3 is none of its songs and takes a new "
                "file's values\n"},
      {"every title longer, one dropped",
       [](const IniSongs& ini, const std::string&) {
         std::string edited = ini.With({0, 2, 3});
         for (std::size_t at = 0; (at = edited.find("SongName=\"", at)) != std::string::npos;) {
           // Adding 10 steps past SongName=" (ten characters), so "longer " starts every title.
           // Songs are still matched even though no name matches any more.
           at += 10;
           edited.insert(at, "longer ");
         }
         return edited;
       },
       {was.songs[0], was.songs[2], was.songs[3]},
       kTaken + "3 of 3 songs; song 1 is its song 2 and song 2 is its song 3\n"},
      {"a block of a song edited, the songs reordered",
       [](const IniSongs& ini, const std::string&) {
         return ini.With({2, 1, 0, 3});
       },
       {was.songs[2], was.songs[1], was.songs[0], was.songs[3]},
       kTaken + "4 of 4 songs; song 0 is its song 2 and song 2 is its song 0\n",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchFolder folder;
    // o.ay is the sample tune taken apart, giving the song group other.songs[1] that one case
    // appends.
    folder.Write("o.ay", LayOutAy(SampleTune()).Build());
    ASSERT_EQ(folder.Run("o.ay").status, 0);
    const IniSongs other(ReadFile(folder.work() / "o.INI"));
    folder.Write("t.ay", original);
    ASSERT_EQ(folder.Run("t.ay").status, 0);
    if (c.note_table_edited) {
      std::string bytes = ReadFile(folder.work() / "t_2_2.BIN");
      // XOR with 0x55 changes byte 0 of t_2_2.BIN, song 2's own block. The case still expects song
      // 2's values wherever that song lands.
      bytes[0] ^= 0x55;
      folder.Write("t_2_2.BIN", bytes);
    }
    // Every case edits a fresh IniSongs of t.INI. other.songs[1] is passed to each case but used
    // only by the one that appends it.
    folder.Write("t.INI", c.edit(IniSongs(ReadFile(folder.work() / "t.INI")), other.songs[1]));
    const RunResult run = Stitch(folder, {"-o", "new.ay", "t.INI"});
    ASSERT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(run.errors, AsPrinted(c.errors));
    // The versions always come from the original; only the per-song fields vary by case.
    EXPECT_EQ(PlayerFieldsOf(ReadFile(folder.work() / "new.ay")),
              (PlayerFields{was.versions, c.songs}));
  }
}

// Another AY file under the original's name, with as many songs as the INI:
// none of its songs is one of the INI's, so nothing is taken from it. Beside
// the INI it is passed by; named, it is refused.
TEST(EditingWithTheOriginal, AFileNoneOfWhoseSongsIsTheInisIsNoOriginal) {
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string errors;
  };
  const std::string kNone =
      "none of its songs is one of demo.INI's (by blocks, entry points, "
      "stack and registers)\n";
  const std::vector<Case> cases = {
      {{"-o", "new.ay", "demo.INI"},
       0,
       "tunstitch: demo.ay: not taken as the original: " + kNone + NoOriginalNotice("demo.INI")},
      {{"-o", "new.ay", "--original", "demo.ay", "demo.INI"},
       1,
       "tunstitch: demo.ay: cannot be the original: " + kNone},
  };
  for (const Case& c : cases) {
    ScratchFolder folder;
    folder.Write("demo.ay", ReadFile(TUNSNIP_DEMO_AY));
    ASSERT_EQ(folder.Run("demo.ay").status, 0);
    // Two songs, like the demo, and versions and lengths of their own.
    std::string other = AsText(LayOutAy(SampleTune()).Build());
    // The file version at offset 8 is set to 5 and song 0's eight player bytes are changed, so
    // anything taken from this file would show in new.ay.
    other[8] = 5;
    other.replace(SongRecordAt(other, 0), 8, std::string("\3\2\1\0\0\x77\0\x11", 8));
    folder.Write("demo.ay", other);
    const RunResult run = Stitch(folder, c.arguments);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.errors, AsPrinted(c.errors));
    // A refused original stops the build, so there is no new.ay to check.
    if (c.status != 0) continue;
    const std::string kNew = std::string("\0\1\2\3\0\0\0\0", 8);
    // Nothing comes from the other file: both versions are zero and both songs have kNew.
    EXPECT_EQ(PlayerFieldsOf(ReadFile(folder.work() / "new.ay")),
              (PlayerFields{std::string(2, '\0'), {kNew, kNew}}));
  }
}

}  // namespace
}  // namespace fixture
