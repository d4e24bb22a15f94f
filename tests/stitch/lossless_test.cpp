// Files laid out as no builder of ours would lay them out (long texts, texts
// that hold a quote and a line end, lists and blocks spread over more than
// 64 KB), taken apart and built again with the original beside the INI: the
// rebuilt file must take apart the same and keep what a player reads besides.
// And compilations, whose blocks add up to more than 64 KB, built at all.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <sstream>

#include "stitch/stitch_scenes.h"
#include "support/byte_layout.h"

namespace fixture {
namespace {

namespace fs = std::filesystem;

std::string Indexed(const char* label, std::size_t i) { return label + std::to_string(i); }

// Text without quotes or line ends, so that its INI line reads one way only.
std::string Letters(std::size_t size, char seed) {
  std::string text = Filler(size, seed);
  for (char& c : text) c = static_cast<char>('a' + static_cast<unsigned char>(c) % 26);
  return text;
}

// Pieces of an AY file, each where the caller puts it.
struct Pieces {
  ByteLayout layout;

  // Versions 2 and 5: anything but what a new file gets.
  void Header(std::size_t songs) {
    layout.Raw("ZXAYEMUL").Byte(2).Byte(5).Word(0).RefTo("author").RefTo("misc");
    layout.Byte(static_cast<std::uint8_t>(songs - 1)).Byte(0).RefTo("table");
  }
  void Table(std::size_t songs) {
    layout.Label("table");
    for (std::size_t i = 0; i < songs; ++i) {
      layout.RefTo(Indexed("name", i)).RefTo(Indexed("record", i));
    }
  }
  // A channel map and lengths of its own for each song.
  void Record(std::size_t i) {
    const auto n = static_cast<std::uint8_t>(i);
    layout.Label(Indexed("record", i))
        .Raw(Bytes{static_cast<std::uint8_t>(3 - n % 4), 1, 2, static_cast<std::uint8_t>(n % 4)})
        .Word(static_cast<std::uint16_t>(4607 + i))
        .Word(static_cast<std::uint16_t>(385 * (i % 2)))
        .Byte(n)
        .Byte(1)
        .RefTo(Indexed("points", i))
        .RefTo(Indexed("list", i));
  }
  void Points(std::size_t i) {
    layout.Label(Indexed("points", i)).Word(0xFF00).Word(0).Word(static_cast<std::uint16_t>(i + 1));
  }
  // A list of one block, at 0x8000, of the chunk `chunk` holding `size` bytes.
  void List(std::size_t i, const std::string& chunk, std::size_t size) {
    layout.Label(Indexed("list", i))
        .Word(0x8000)
        .Word(static_cast<std::uint16_t>(size))
        .RefTo(chunk)
        .Word(0);
  }
  void Chunk(const std::string& chunk, std::size_t size, char seed) {
    layout.Label(chunk).Raw(Filler(size, seed));
  }
  void Text(const std::string& label, const std::string& text) { layout.Label(label).Text(text); }

  std::string File() const {
    const Bytes bytes = layout.Build();
    return std::string(bytes.begin(), bytes.end());
  }
};

std::string LongMiscAtTheEnd() {
  Pieces p;
  p.Header(1);
  p.Table(1);
  p.Text("author", "a");
  p.Text("name0", "song");
  p.Record(0);
  p.Points(0);
  p.List(0, "c0", 300);
  p.Chunk("c0", 300, 'a');
  p.Text("misc", Letters(40000, 'm'));
  return p.File();
}

// The misc text is the last 12,000 bytes of a 40,000-byte author text.
std::string MiscInsideALongAuthor() {
  Pieces p;
  p.Header(2);
  p.Table(2);
  for (std::size_t i = 0; i < 2; ++i) {
    p.Text(Indexed("name", i), "n" + std::to_string(i));
    p.Record(i);
    p.Points(i);
    p.List(i, Indexed("c", i), 1000);
    p.Chunk(Indexed("c", i), 1000, static_cast<char>('a' + i));
  }
  const std::string author = Letters(40000, 'x');
  p.layout.Label("author").Raw(author.substr(0, 28000)).Label("misc").Text(author.substr(28000));
  return p.File();
}

// 256 songs whose names take 23 KB, after every record and list.
std::string ManyLongNames() {
  constexpr std::size_t kSongs = 256;
  Pieces p;
  p.Header(kSongs);
  p.Table(kSongs);
  p.Text("author", "");
  p.Text("misc", "");
  for (std::size_t i = 0; i < kSongs; ++i) p.Record(i);
  for (std::size_t i = 0; i < kSongs; ++i) p.Points(i);
  for (std::size_t i = 0; i < kSongs; ++i) p.List(i, "player", 200);
  for (std::size_t i = 0; i < kSongs; ++i) {
    p.Text(Indexed("name", i), std::to_string(i) + Letters(87, static_cast<char>(i)));
  }
  p.Chunk("player", 200, 'p');
  return p.File();
}

// Three blocks of 30,000 bytes, records between the first two and lists
// beside their blocks: 90 KB, more than one pointer's reach both ways.
std::string SpreadOverNinetyKilobytes() {
  Pieces p;
  p.Header(3);
  p.Table(3);
  p.Text("author", "spread");
  p.Text("misc", "");
  for (std::size_t i = 0; i < 3; ++i) p.Text(Indexed("name", i), Indexed("part ", i));
  p.Chunk("c0", 30000, 'a');
  for (std::size_t i = 0; i < 3; ++i) p.Record(i);
  for (std::size_t i = 0; i < 3; ++i) p.Points(i);
  p.List(0, "c0", 30000);
  p.List(1, "c1", 30000);
  p.Chunk("c1", 30000, 'b');
  p.List(2, "c2", 30000);
  p.Chunk("c2", 30000, 'c');
  return p.File();
}

// Texts that end in a double quote and a line end, one of them with a key.
std::string QuotesAndLineEnds() {
  Pieces p;
  p.Header(3);
  p.Table(3);
  p.Text("author", "a\"\r\nMisc=\"b");
  p.Text("misc", "\"\r\n");
  p.Text("name0", "x\"\r\n;yz");
  p.Text("name1", "q\"\r\nSongLength=100\r\n;");
  p.Text("name2", "two\r\nlines\"");
  for (std::size_t i = 0; i < 3; ++i) {
    p.Record(i);
    p.Points(i);
    p.List(i, "c", 64);
  }
  p.Chunk("c", 64, 'q');
  return p.File();
}

TEST(Lossless, OddlyLaidOutFilesBuildBackAsTheyWere) {
  struct Case {
    const char* what;
    std::function<std::string()> make;
  };
  const std::vector<Case> cases = {
      {"a 40,000-byte misc text at the end", LongMiscAtTheEnd},
      {"a misc text inside a 40,000-byte author text", MiscInsideALongAuthor},
      {"256 songs with long names after the lists", ManyLongNames},
      {"lists and blocks spread over 90 KB", SpreadOverNinetyKilobytes},
      {"texts ending in a quote and a line end", QuotesAndLineEnds},
  };
  for (const Case& c : cases) {
    const std::string original = c.make();
    ScratchFolder folder;
    folder.Write("x.ay", original);
    ASSERT_EQ(folder.Run("x.ay").status, 0) << c.what;
    auto before = folder.Files();
    const RunResult run = Stitch(folder, {"-o", "rebuilt.ay", "x.INI"});
    ASSERT_EQ(run.status, 0) << c.what << ": " << run.errors;
    EXPECT_TRUE(run.errors.starts_with(AsPrinted("tunstitch: x.ay: taken as the original")))
        << c.what << ": " << run.errors;
    const std::string rebuilt = ReadFile(folder.work() / "rebuilt.ay");
    EXPECT_EQ(PlayerFieldsOf(rebuilt), PlayerFieldsOf(original)) << c.what;
    before.erase("x.ay");
    before["x.INI"].erase(0, before["x.INI"].find("\r\n") + 2);
    EXPECT_TRUE(TakenApart(rebuilt, "x.ay") == before) << c.what;
  }
}

// With the original at hand its own arrangement is only the last resort: an
// original with 500 bytes no pointer leads to builds as small as without it.
TEST(Lossless, TheSearchedArrangementWinsWhereItHolds) {
  TuneDescription tune = SampleTune();
  tune.chunks.insert(tune.chunks.begin() + 1, {"unused", Counting(500, 7)});
  const std::string original = AsText(LayOutAy(tune).Build());
  ScratchFolder folder;
  folder.Write("x.ay", original);
  ASSERT_EQ(folder.Run("x.ay").status, 0);
  const RunResult with = Stitch(folder, {"-o", "with.ay", "x.INI"});
  ASSERT_EQ(with.status, 0) << with.errors;
  const RunResult without = Stitch(folder, {"--no-original", "-o", "without.ay", "x.INI"});
  ASSERT_EQ(without.status, 0) << without.errors;
  const std::string rebuilt = ReadFile(folder.work() / "with.ay");
  EXPECT_EQ(rebuilt.size(), ReadFile(folder.work() / "without.ay").size());
  EXPECT_LT(rebuilt.size() + 400, original.size());
  EXPECT_EQ(PlayerFieldsOf(rebuilt), PlayerFieldsOf(original));
}

// Three blocks that overlap in the file, around the list that names them: no
// arrangement of them one after the other can hold, the original's can.
std::string OverlappingBlocksAroundTheirList() {
  const std::string region = Filler(65000, 'r');
  ByteLayout layout;
  layout.Raw("ZXAYEMUL").Byte(2).Byte(5).Word(0).RefTo("author").RefTo("misc");
  layout.Byte(0).Byte(0).RefTo("table");
  layout.Label("table").RefTo("name").RefTo("record");
  layout.Label("author").Label("misc").Text("");
  layout.Label("name").Text("song");
  layout.Label("record").Raw(Bytes{1, 0, 2, 3}).Word(1000).Word(50).Byte(0).Byte(0);
  layout.RefTo("points").RefTo("list");
  layout.Label("points").Word(0xFF00).Word(0x1000).Word(0x1003);
  layout.Label("region").Raw(region.substr(0, 32000)).Label("list");
  const std::array<std::pair<std::size_t, std::size_t>, 3> blocks = {
      {{0, 40000}, {20000, 40000}, {40000, 25000}}};
  for (std::size_t b = 0; b < blocks.size(); ++b) {
    layout.Word(static_cast<std::uint16_t>(0x1000 * (b + 1)))
        .Word(static_cast<std::uint16_t>(blocks[b].second))
        .Word(0);
  }
  // The list takes 20 bytes of the region's place: the last block ends the file.
  layout.Word(0).Raw(region.substr(32020));
  // The data pointers, once the region's place is known: into the region.
  Bytes bytes = layout.Build();
  const std::size_t region_at = layout.PositionOf("region");
  const std::size_t list_at = layout.PositionOf("list");
  for (std::size_t b = 0; b < blocks.size(); ++b) {
    const std::size_t field = list_at + 6 * b + 4;
    const auto target = static_cast<long>(region_at + blocks[b].first) - static_cast<long>(field);
    bytes[field] = static_cast<std::uint8_t>((target >> 8) & 0xFF);
    bytes[field + 1] = static_cast<std::uint8_t>(target & 0xFF);
  }
  return std::string(bytes.begin(), bytes.end());
}

TEST(Lossless, TheOriginalsArrangementIsTheLastResort) {
  struct Case {
    const char* what;
    std::string old_line;
    std::string new_line;
  };
  for (const Case& c : {Case{"unedited", "", ""},
                        Case{"renamed", "SongName=\"song\"", "SongName=\"a longer name\""}}) {
    const std::string original = OverlappingBlocksAroundTheirList();
    ScratchFolder folder;
    folder.Write("x.ay", original);
    ASSERT_EQ(folder.Run("x.ay").status, 0) << c.what;
    std::string ini = ReadFile(folder.work() / "x.INI");
    if (!c.old_line.empty()) ini.replace(ini.find(c.old_line), c.old_line.size(), c.new_line);
    folder.Write("x.INI", ini);
    auto before = folder.Files();

    const RunResult alone = Stitch(folder, {"--no-original", "-o", "alone.ay", "x.INI"});
    EXPECT_EQ(alone.status, 1) << c.what;
    EXPECT_NE(alone.errors.find("cannot lie within reach (32 KB) of its block list"),
              std::string::npos)
        << alone.errors;

    const RunResult run = Stitch(folder, {"-o", "rebuilt.ay", "x.INI"});
    ASSERT_EQ(run.status, 0) << c.what << ": " << run.errors;
    const std::string rebuilt = ReadFile(folder.work() / "rebuilt.ay");
    EXPECT_EQ(PlayerFieldsOf(rebuilt), PlayerFieldsOf(original)) << c.what;
    // The original's arrangement: as long as the original, or longer by the name.
    EXPECT_EQ(rebuilt.size(), original.size() + c.new_line.size() - c.old_line.size()) << c.what;
    before.erase("x.ay");
    before["x.INI"].erase(0, before["x.INI"].find("\r\n") + 2);
    EXPECT_TRUE(TakenApart(rebuilt, "x.ay") == before) << c.what;
  }
}

// A byte changed where two blocks overlapped: the original's arrangement can
// no longer hold both, and nothing is written that would read back otherwise.
TEST(Lossless, TheOriginalsArrangementRefusesPartsThatNoLongerAgree) {
  ScratchFolder folder;
  folder.Write("x.ay", OverlappingBlocksAroundTheirList());
  ASSERT_EQ(folder.Run("x.ay").status, 0);
  std::string first = ReadFile(folder.work() / "x_0_1.BIN");
  first[30000] = static_cast<char>(first[30000] ^ 0x5A);  // also byte 10000 of x_0_2.BIN
  folder.Write("x_0_1.BIN", first);
  const RunResult run = Stitch(folder, {"-o", "rebuilt.ay", "x.INI"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.errors.find("cannot lie within reach (32 KB) of its block list"), std::string::npos)
      << run.errors;
  EXPECT_FALSE(fs::exists(folder.work() / "rebuilt.ay"));
}

// The songs of several files gathered into one: blocks of 100 KB and more.
TEST(Lossless, CompilationsOfMoreThanSixtyFourKilobytesBuild) {
  struct Case {
    std::size_t songs;
    std::size_t block_size;
  };
  for (const Case& c :
       {Case{8, 7000}, Case{6, 10000}, Case{12, 5000}, Case{4, 15000}, Case{40, 1500}}) {
    std::vector<Song> songs;
    for (std::size_t s = 0; s < c.songs; ++s) {
      songs.push_back(Song{
          .name = "tune " + std::to_string(s),
          .blocks = {
              Block{.address = 0x4000, .bytes = Filler(c.block_size, static_cast<char>(2 * s))},
              Block{.address = 0xC000,
                    .bytes = Filler(c.block_size, static_cast<char>(2 * s + 1))}}});
    }
    const std::string ay = BuildAndCompare(songs);
    EXPECT_GT(ay.size(), 2 * c.songs * c.block_size) << c.songs << " x " << c.block_size;
  }
}

// The first and the last song of a large compilation share a player and an
// empty block: lying far apart, each finds a copy of its own within reach.
TEST(Lossless, CompilationsShareBlocksAcrossTheFile) {
  const std::string player = Filler(1500, 'p');
  std::vector<Song> songs;
  constexpr std::size_t kSongs = 6;
  for (std::size_t s = 0; s < kSongs; ++s) {
    Song song{
        .name = "tune " + std::to_string(s),
        .blocks = {Block{.address = 0x4000, .bytes = Filler(9000, static_cast<char>(2 * s))},
                   Block{.address = 0xC000, .bytes = Filler(9000, static_cast<char>(2 * s + 1))}}};
    if (s == 0 || s == kSongs - 1) {
      song.blocks.push_back(Block{.address = 0x8000, .bytes = player});
      song.blocks.push_back(Block{.address = 0x9000, .bytes = ""});
    }
    songs.push_back(song);
  }
  ScratchFolder folder;
  WriteDescription(folder, songs);
  const RunResult run = Stitch(folder, {"t.INI"});
  ASSERT_EQ(run.status, 0) << run.errors;
  // Taken apart, every block holds its bytes; the copies name BIN files of
  // their own.
  const auto files = TakenApart(ReadFile(folder.work() / "t.ay"), "t.ay");
  std::istringstream lines(files.at("t.INI"));
  std::size_t song = 0;
  std::size_t block = 0;
  std::vector<std::string> names;
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("NewSong=") && names.size() > 0) ++song, block = 0;
    if (!line.starts_with("CodeName")) continue;
    line.pop_back();  // CR
    const std::string name = line.substr(line.find('=') + 1);
    names.push_back(name);
    ASSERT_LT(song, songs.size());
    EXPECT_EQ(files.at(name), songs[song].blocks[block++].bytes) << name;
  }
  EXPECT_EQ(names.size(), 2 * kSongs + 4);
}

}  // namespace
}  // namespace fixture
