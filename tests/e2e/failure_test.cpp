// A failing file or console operation ends the run at once: the failure line
// last on the console, the code as exit status, and what was done before left
// as it stands.
#include <gtest/gtest.h>

#include <functional>

#include "support/scenes.h"

namespace fixture {
namespace {

namespace fs = std::filesystem;

const std::string kSampleConsole = CrLf(
    {"Author: Demo Group", "Misc: Test tune", "Song #0 Title: Intro", "Song #1 Title: Main theme"});

// The sample tune with song 1's own block moved before the start of the file:
// the run fails at that block's seek, after 446 bytes of INI text, of which
// the three whole pieces (384 bytes) reach the file.
Bytes SampleFailingInSongOne() {
  ByteLayout layout = LayOutAy(SampleTune());
  layout.Set("BlockDataRef1.2", -30000);
  return layout.Build();
}

// The console is redirected to a file: every line arrives, in order, before
// the failure line, although the run failed.
TEST(Failure, LeavesWholeIniPiecesAndFinishedBinFiles) {
  ScratchFolder folder;
  folder.Write("tune.ay", SampleFailingInSongOne());
  const RunResult run = folder.Run(RunSetup{{"tune.ay"}, Console::kFile});
  EXPECT_EQ(run.status, static_cast<int>(kNegativeSeek));
  EXPECT_EQ(BeforeFailureLine(run.console), kSampleConsole);
  EXPECT_TRUE(EndsWithFailureLine(run.console, kNegativeSeek)) << run.console;
  const auto files = folder.Files();
  // The text produced before the failed seek, cut to whole 128-byte pieces.
  const std::string ini_so_far = SampleTuneIni().substr(0, SampleTuneIni().find("CodeName2=tun_1"));
  ASSERT_GE(ini_so_far.size(), 256u);
  EXPECT_EQ(files.at("tune.INI"), ini_so_far.substr(0, ini_so_far.size() / 128 * 128));
  EXPECT_EQ(files.at("tun_0_1.BIN"), AsText(Counting(40, 1)));
  EXPECT_EQ(files.at("tun_0_2.BIN"), AsText(Counting(20, 100)));
  EXPECT_FALSE(files.count("tun_1_2.BIN"));
}

TEST(Failure, BetweenOneAndTwoPiecesLeavesExactly128Bytes) {
  ByteLayout layout = LayOutAy(SampleTune());
  layout.Set("BlockDataRef0.1", -30000);
  const std::string produced = SampleTuneIni().substr(0, SampleTuneIni().find("CodeName1=tun_0_1"));
  ASSERT_GE(produced.size(), 128u);
  ASSERT_LT(produced.size(), 256u);
  ScratchFolder folder;
  folder.Write("tune.ay", layout.Build());
  const RunResult run = folder.Run("tune.ay");
  EXPECT_EQ(run.status, static_cast<int>(kNegativeSeek));
  EXPECT_EQ(folder.Files().at("tune.INI"), SampleTuneIni().substr(0, 128));
}

// The sample tune with its misc text padded so that a 128-byte boundary of
// the INI text falls `into` bytes into `line`, the first line that starts so.
// Returns the boundary's place in the padded text.
std::size_t PadSoThatABoundaryFallsInside(const std::string& line, TuneDescription& tune,
                                          std::size_t into = 10) {
  const std::size_t line_start = SampleTuneIni().find(line);
  const std::size_t pad = (128 - (line_start + into) % 128) % 128;
  tune = SampleTune();
  tune.misc += std::string(pad, '.');
  return line_start + pad + into;
}

// The refused piece is charged to the statement whose text runs into it: an
// address's key and its value are two statements, each with the place of its
// own check, the same for every line of its kind.
TEST(Failure, ARefusedPieceFailsTheStatementThatRanIntoIt) {
  const auto place_of = [](const std::string& line, std::size_t into) {
    TuneDescription tune;
    const std::size_t boundary = PadSoThatABoundaryFallsInside(line, tune, into);
    ScratchFolder folder;
    folder.Write("tune.ay", LayOutAy(tune).Build());
    RunSetup setup{{"tune.ay"}};
    setup.file_size_limit = boundary - 128;
    const RunResult run = folder.Run(setup);
    EXPECT_EQ(run.status, static_cast<int>(kPastSizeLimit)) << line << " " << into;
    EXPECT_TRUE(EndsWithFailureLine(run.console, kPastSizeLimit)) << run.console;
    return run.console.substr(run.console.rfind(" at ") + 4);
  };
  const std::string address_key = place_of("CodeStartAddr2=49152", 5);
  const std::string address_value = place_of("CodeStartAddr2=49152", 17);
  const std::string name_key = place_of("CodeName2=tun_0_2.BIN", 5);
  EXPECT_NE(address_key, address_value);
  EXPECT_NE(address_key, name_key);
  EXPECT_EQ(address_key, place_of("CodeStartAddr2=16384", 5));
  EXPECT_EQ(address_value, place_of("CodeStartAddr2=16384", 17));
  // A BIN name's line is one statement, key and value alike.
  EXPECT_EQ(name_key, place_of("CodeName2=tun_0_2.BIN", 12));
  EXPECT_EQ(name_key, place_of("CodeName2=tun_1_2.BIN", 5));
}

// A new block's BIN file is written after its whole address line went into
// the INI buffer and before its name line does; a failure on either side of
// it shows the order in what the run leaves.
TEST(Failure, BinFileComesBetweenItsTwoLines) {
  {
    TuneDescription tune;
    const std::size_t boundary = PadSoThatABoundaryFallsInside("CodeStartAddr2=16384", tune);
    ByteLayout layout = LayOutAy(tune);
    layout.Set("BlockDataRef1.2", -30000);
    ScratchFolder folder;
    folder.Write("tune.ay", layout.Build());
    const RunResult run = folder.Run("tune.ay");
    EXPECT_EQ(run.status, static_cast<int>(kNegativeSeek));
    // The address line filled the piece that ends inside it before the seek failed.
    EXPECT_EQ(folder.Files().at("tune.INI").size(), boundary);
  }
  {
    TuneDescription tune;
    const std::size_t boundary = PadSoThatABoundaryFallsInside("CodeName2=tun_1_2.BIN", tune);
    ScratchFolder folder;
    folder.Write("tune.ay", LayOutAy(tune).Build());
    RunSetup setup{{"tune.ay"}, Console::kDevNull};
    // The piece that the name line fills is refused; the BIN files are smaller.
    setup.file_size_limit = boundary - 128;
    const RunResult run = folder.Run(setup);
    EXPECT_EQ(run.status, static_cast<int>(kPastSizeLimit));
    const auto files = folder.Files();
    EXPECT_EQ(files.at("tune.INI").size(), boundary - 128);
    EXPECT_EQ(files.at("tun_1_2.BIN"), AsText(Counting(30, 200)));
  }
}

TEST(Failure, BlockPastTheEndReadsNothingAndWritesNoFile) {
  // A block whose bytes would start past the end of the file claims nearly the
  // whole address space from 0xFFF0 up; its read must fail before storing.
  TuneDescription tune = SampleTune();
  tune.songs[0].blocks[1].address = 0xFFF0;
  ByteLayout layout = LayOutAy(tune);
  layout.Set("BlockDataRef0.2", 32767);
  ScratchFolder folder;
  folder.Write("tune.ay", layout.Build());
  const RunResult run = folder.Run("tune.ay");
  EXPECT_EQ(run.status, 100);
  EXPECT_TRUE(EndsWithFailureLine(run.console, 100)) << run.console;
  const auto files = folder.Files();
  EXPECT_TRUE(files.count("tun_0_1.BIN"));
  EXPECT_FALSE(files.count("tun_0_2.BIN"));
}

TEST(Failure, OutputThatCannotBeWritten) {
  struct Case {
    const char* what;
    std::function<void(const ScratchFolder&)> prepare;
    unsigned code;
    const char* console;       // the console before the failure line
    const char* missing_file;  // an output that must not exist as a file
  };
  const std::vector<Case> cases = {
      {"INI on /dev/full",
       [](const ScratchFolder& f) { fs::create_symlink("/dev/full", f.work() / "tune.INI"); },
       kDiskFull, "Author: Demo Group\r\nMisc: Test tune\r\n", "tun_0_1.BIN"},
      {"BIN on /dev/full",
       [](const ScratchFolder& f) { fs::create_symlink("/dev/full", f.work() / "tun_0_2.BIN"); },
       kDiskFull, "Author: Demo Group\r\nMisc: Test tune\r\nSong #0 Title: Intro\r\n",
       "tun_1_2.BIN"},
      {"folder in the way of the INI",
       [](const ScratchFolder& f) { fs::create_directory(f.work() / "tune.INI"); }, kFolderInTheWay,
       "", "tun_0_1.BIN"},
      {"folder in the way of a BIN",
       [](const ScratchFolder& f) { fs::create_directory(f.work() / "tun_1_2.BIN"); },
       kFolderInTheWay,
       "Author: Demo Group\r\nMisc: Test tune\r\nSong #0 Title: Intro\r\nSong #1 Title: Main "
       "theme\r\n",
       "tun_1_2.BIN"},
      {"BIN through a link into a missing folder",
       [](const ScratchFolder& f) {
         fs::create_symlink("no/such/folder", f.work() / "tun_0_1.BIN");
       },
       2, "Author: Demo Group\r\nMisc: Test tune\r\nSong #0 Title: Intro\r\n", "tun_0_2.BIN"},
  };
  for (const Case& c : cases) {
    ScratchFolder folder;
    folder.Write("tune.ay", LayOutAy(SampleTune()).Build());
    c.prepare(folder);
    const RunResult run = folder.Run("tune.ay");
    EXPECT_EQ(run.status, static_cast<int>(c.code)) << c.what;
    EXPECT_EQ(BeforeFailureLine(run.console), c.console) << c.what;
    EXPECT_TRUE(EndsWithFailureLine(run.console, c.code)) << c.what << "\n" << run.console;
    EXPECT_FALSE(folder.Files().count(c.missing_file)) << c.what;
  }
}

TEST(Failure, ShortWriteWithoutAnErrorIs101) {
  TuneDescription tune = SampleTune();
  tune.chunks[0].second = Counting(250);
  ScratchFolder folder;
  folder.Write("tune.ay", LayOutAy(tune).Build());
  RunSetup setup{{"tune.ay"}, Console::kDevNull};
  setup.file_size_limit = 200;  // the INI stays below it; the first BIN does not
  const RunResult run = folder.Run(setup);
  EXPECT_EQ(run.signal, 0);
  EXPECT_EQ(run.status, 101);
  EXPECT_EQ(folder.Files().at("tun_0_1.BIN"), AsText(Counting(200)));
}

TEST(Failure, WriteRefusedAtTheSizeLimit) {
  ScratchFolder folder;
  folder.Write("tune.ay", LayOutAy(SampleTune()).Build());
  RunSetup setup{{"tune.ay"}, Console::kDevNull};
  setup.file_size_limit = 128;  // the first piece fits exactly, the next is refused
  const RunResult run = folder.Run(setup);
  EXPECT_EQ(run.signal, 0);
  EXPECT_EQ(run.status, static_cast<int>(kPastSizeLimit));
  EXPECT_EQ(folder.Files().at("tune.INI"), SampleTuneIni().substr(0, 128));
}

TEST(Failure, EachCheckHasItsOwnStablePlace) {
  const auto place_of = [](const std::function<void(ByteLayout&)>& bend, bool write_input) {
    ScratchFolder folder;
    ByteLayout layout = LayOutAy(SampleTune());
    bend(layout);
    if (write_input) folder.Write("tune.ay", layout.Build());
    const std::string console = folder.Run("tune.ay").console;
    return console.substr(console.size() - 10, 8);
  };
  const auto none = [](ByteLayout&) {};
  const std::string open = place_of(none, false);
  const std::string author_seek = place_of([](ByteLayout& l) { l.Set("AuthorRef", -13); }, true);
  const std::string block_seek =
      place_of([](ByteLayout& l) { l.Set("BlockDataRef1.2", -30000); }, true);
  EXPECT_EQ(open, place_of(none, false));
  EXPECT_NE(open, author_seek);
  EXPECT_NE(author_seek, block_seek);
  EXPECT_NE(open, block_seek);
}

}  // namespace
}  // namespace fixture
