// tunstitch's command line, and what it never does: replace an input, replace
// an output without -f, or leave a partial file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <functional>

#include "stitch/stitch_scenes.h"

namespace fixture {
namespace {

namespace fs = std::filesystem;

const std::string kTryHelp = "Try 'tunstitch --help'.\n";

// A folder as the program under test names it: under wine, on drive Z:.

TEST(StitchCommandLine, HelpVersionAndWrongUse) {
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string console_start;
    std::string errors;
  };
  const std::vector<Case> cases = {
      {{"--help"},
       0,
       "Usage: tunstitch [-o OUT] [-f] [--original FILE | --no-original] FILE.INI\n",
       ""},
      {{"--version"}, 0, "tunstitch 1.0.0\n", ""},
      {{}, 2, "", "tunstitch: no INI file given\n" + kTryHelp},
      {{"t.INI", "u.INI"}, 2, "", "tunstitch: one INI file at a time\n" + kTryHelp},
      {{"-x", "t.INI"}, 2, "", "tunstitch: unknown option -x\n" + kTryHelp},
      // Only a word of its own is an option's value: nothing glued to one.
      {{"-fx", "t.INI"}, 2, "", "tunstitch: unknown option -fx\n" + kTryHelp},
      {{"-onew.ay", "t.INI"}, 2, "", "tunstitch: unknown option -onew.ay\n" + kTryHelp},
      {{"--no-originalx", "t.INI"}, 2, "", "tunstitch: unknown option --no-originalx\n" + kTryHelp},
      {{"t.INI", "-o"}, 2, "", "tunstitch: -o needs the name of the AY file to write\n" + kTryHelp},
  };
  for (const Case& c : cases) {
    ScratchFolder folder;
    WriteDescription(folder, {Song{.blocks = {Block{.bytes = "abc"}}}});
    const auto before = folder.Files();
    const RunResult run = Stitch(folder, c.arguments);
    const std::string what = ::testing::PrintToString(c.arguments);
    EXPECT_EQ(run.status, c.status) << what;
    const std::string console_start = AsPrinted(c.console_start);
    EXPECT_EQ(run.console.substr(0, console_start.size()), console_start) << what;
    if (c.console_start.empty()) {
      EXPECT_EQ(run.console, "") << what;
    }
    EXPECT_EQ(run.errors, AsPrinted(c.errors)) << what;
    EXPECT_EQ(folder.Files(), before) << what;
  }
}

TEST(StitchCommandLine, OutputNamedAfterTheIni) {
  struct Case {
    const char* ini;
    const char* output;
  };
  for (const Case& c : {Case{"t.INI", "t.ay"}, Case{"a.b.ini", "a.b.ay"},
                        Case{"dir.d/t", "dir.d/t.ay"}, Case{"-- -t.INI", "-t.ay"}}) {
    ScratchFolder folder;
    WriteDescription(folder, {Song{.blocks = {Block{.bytes = "abc"}}}});
    std::vector<std::string> arguments = {c.ini};
    std::string ini = c.ini;
    if (ini.starts_with("-- ")) {
      ini = ini.substr(3);
      arguments = {"--", ini};
    }
    fs::create_directories((folder.work() / ini).parent_path());
    fs::rename(folder.work() / "t.INI", folder.work() / ini);
    const RunResult run = Stitch(folder, arguments);
    EXPECT_EQ(run.status, 0) << c.ini << ": " << run.errors;
    EXPECT_TRUE(folder.Files().count(c.output)) << c.ini;
  }
}

// What tunstitch says of a t.ay beside t.INI that is no AY file, after "tunstitch: ".
constexpr std::string_view kNotTheOriginal =
    "t.ay: not taken as the original: not a ZXAY/EMUL file that tunsnip takes apart "
    "completely\n";

TEST(Stitch, NeverReplacesAnInputNorAnOutputUnasked) {
  struct Case {
    const char* what;
    std::vector<std::string> arguments;
    std::function<void(const ScratchFolder&)> prepare;
    int status;
    std::string errors;  // after "tunstitch: "
  };
  const std::vector<Case> cases = {
      {"existing output, not an AY file",
       {"t.INI"},
       [](const ScratchFolder& f) { f.Write("t.ay", std::string("old")); },
       1,
       std::string(kNotTheOriginal) + "tunstitch: t.ay: exists; give -f to replace it\n"},
      {"output is the INI file",
       {"-f", "-o", "t.INI", "t.INI"},
       [](const ScratchFolder&) {},
       1,
       "t.INI: is the INI file itself; it is never replaced\n"},
      {"output is a BIN file",
       {"-f", "-o", "t_0_1.BIN", "t.INI"},
       [](const ScratchFolder&) {},
       1,
       "t_0_1.BIN: is the BIN file t_0_1.BIN of t.INI; an input is never replaced\n"},
      {"output is a link to a BIN file",
       {"-f", "-o", "link.ay", "t.INI"},
       [](const ScratchFolder& f) { fs::create_symlink("t_0_1.BIN", f.work() / "link.ay"); },
       1,
#ifdef TUNSNIP_UNDER_WINE
       // Wine sees a link of the host system as the file it leads to.
       "link.ay: is the BIN file t_0_1.BIN of t.INI; an input is never replaced\n"},
#else
       "link.ay: is a link, a device or a FIFO; tunstitch replaces only a regular file\n"},
#endif
      {"folder of the output missing",
       {"-o", "nowhere/t.ay", "t.INI"},
       [](const ScratchFolder&) {},
       1,
       "nowhere/t.ay: cannot write: " + std::string(kPathNotFoundText) + "\n"},
      {"INI file missing",
       {"u.INI"},
       [](const ScratchFolder&) {},
       1,
       "u.INI: cannot read: " + std::string(kFileNotFoundText) + "\n"},
      {"bad description, existing output",
       {"-f", "t.INI"},
       [](const ScratchFolder& f) {
         f.Write("t.ay", std::string("old"));
         std::string ini = ReadFile(f.work() / "t.INI");
         f.Write("t.INI", ini + "SongLength=x\r\n");
       },
       1,
       std::string(kNotTheOriginal) +
           "tunstitch: t.INI:15: SongLength=x: not a number (decimal, or hexadecimal as 0x8000, "
           "#8000 or $8000)\n"},
  };
  for (const Case& c : cases) {
    ScratchFolder folder;
    WriteDescription(folder, {Song{.blocks = {Block{.bytes = "abc"}}}});
    c.prepare(folder);
    const auto before = folder.Files();
    const RunResult run = Stitch(folder, c.arguments);
    EXPECT_EQ(run.status, c.status) << c.what;
    EXPECT_EQ(run.errors, AsPrinted("tunstitch: " + c.errors)) << c.what;
    // Nothing replaced, nothing left half-written.
    EXPECT_EQ(folder.Files(), before) << c.what;
  }
}

TEST(Stitch, BinFilesThatCannotBeRead) {
  struct Case {
    const char* what;
    std::function<void(const ScratchFolder&)> prepare;
    std::string reason;
  };
  const std::vector<Case> cases = {
      {"missing", [](const ScratchFolder& f) { fs::remove(f.work() / "t_0_2.BIN"); },
       kFileNotFoundText},
      {"a folder in the way",
       [](const ScratchFolder& f) {
         fs::remove(f.work() / "t_0_2.BIN");
         fs::create_directory(f.work() / "t_0_2.BIN");
       },
       kFolderInTheWayText},
  };
  for (const Case& c : cases) {
    ScratchFolder folder;
    WriteDescription(folder, {Song{.blocks = {Block{.bytes = "abc"}, Block{.bytes = "de"}}}});
    c.prepare(folder);
    const RunResult run = Stitch(folder, {"t.INI"});
    EXPECT_EQ(run.status, 1) << c.what;
    EXPECT_EQ(run.errors, AsPrinted("tunstitch: t.INI:16: cannot read t_0_2.BIN (looked for in " +
                                    AsTheProgramNamesIt(folder.work()) + "): " + c.reason + "\n"))
        << c.what;
    EXPECT_FALSE(folder.Files().count("t.ay")) << c.what;
  }
}

// What is read whole is bounded: an INI of more than 1 GiB, an original of
// more than 64 MiB. The files are sparse: their size costs no disk.
TEST(Stitch, WholeFilesAreReadUpToTheirBounds) {
  struct Case {
    const char* what;
    std::string file;
    std::uintmax_t size;
    int status;
    std::string errors;
  };
  const std::string kTaken =
      "tunstitch: demo.ay: taken as the original: versions, and the channel map, song and fade "
      "length of 2 of 2 songs, each in its place\n";
  const std::vector<Case> cases = {
      {"an original of 64 MiB", "demo.ay", std::uintmax_t{64} << 20, 0, kTaken},
      {"an original of 64 MiB and one byte", "demo.ay", (std::uintmax_t{64} << 20) + 1, 0,
       "tunstitch: demo.ay: not taken as the original: holds more than 64 MiB\n" +
           NoOriginalNotice("demo.INI")},
      {"an INI of 1 GiB and one byte", "demo.INI", (std::uintmax_t{1} << 30) + 1, 1,
       "tunstitch: demo.INI: holds more than 1 GiB; no INI description is that large\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchFolder folder;
    folder.Write("demo.ay", ReadFile(TUNSNIP_DEMO_AY));
    ASSERT_EQ(folder.Run("demo.ay").status, 0);
    fs::resize_file(folder.work() / c.file, c.size);
    const RunResult run = Stitch(folder, {"-o", "new.ay", "demo.INI"});
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.errors, AsPrinted(c.errors));
  }
}

TEST(Stitch, FailedWriteLeavesNoFileAndTheOldOutput) {
  ScratchFolder folder;
  WriteDescription(folder, {Song{.blocks = {Block{.bytes = Filler(5000, 'a')}}}});
  folder.Write("t.ay", std::string("old"));
  RunSetup setup{{"-f", "t.INI"}};
  setup.program = Program::kTunstitch;
  setup.file_size_limit = 4096;  // the new file cannot be written whole
  const auto before = folder.Files();
  const RunResult run = folder.Run(setup);
  EXPECT_EQ(run.signal, 0);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.errors,
            AsPrinted("tunstitch: " + std::string(kNotTheOriginal) +
                      "tunstitch: t.ay: cannot write: " + std::string(kPastSizeLimitText) + "\n"));
  EXPECT_EQ(folder.Files(), before);
}

TEST(Stitch, WritesEveryValueTheIniGives) {
  ScratchFolder folder;
  folder.Write("x.BIN", std::string("\x01\x02\x03"));
  folder.Write("t.INI", std::string("Creator=\"by\"\nMisc=\"misc\"\nStartSong=1\n"
                                    "FileVersion=4\nPlayerVersion=2\n"
                                    "NewSong=This\nSongName=\"one\"\nStack=0x1234\nAReg=0x56\n"
                                    "LowReg=0x78\nJpAddr=$9abc\nIntAddr=#DEF0\nSongLength=9000\n"
                                    "FadeLength=50\nCodeStartAddr1=4660\nCodeName1=x.BIN\n"
                                    "NewSong=This\nSongName=\"two\"\nStack=0\nAReg=0\nLowReg=0\n"
                                    "JpAddr=0\nIntAddr=0\nChannelMap=9,8,7,6\n"));
  ASSERT_EQ(Stitch(folder, {"t.INI"}).status, 0);
  const std::string ay = ReadFile(folder.work() / "t.ay");
  // The versions, no special player; then each song record's channel map,
  // lengths and registers, as the INI gives them or a new file has them.
  EXPECT_EQ(ay.substr(0, 12), std::string("ZXAYEMUL\x04\x02\0\0", 12));
  EXPECT_EQ(ay.substr(SongRecordAt(ay, 0), 10),
            std::string("\0\x01\x02\x03\x23\x28\0\x32\x56\x78", 10));
  EXPECT_EQ(ay.substr(SongRecordAt(ay, 1), 10), std::string("\x09\x08\x07\x06\0\0\0\0\0\0", 10));
  EXPECT_EQ(TakenApart(ay, "t.ay").at("t.INI"), CrLf({"Creator=\"by\"",
                                                      "Misc=\"misc\"",
                                                      "StartSong=1",
                                                      "AllCodeLength=AUTO",
                                                      "NewSong=This",
                                                      "SongName=\"one\"",
                                                      "Stack=4660",
                                                      "AReg=86",
                                                      "LowReg=120",
                                                      "JpAddr=39612",
                                                      "IntAddr=57072",
                                                      "CodeStartAddr1=4660",
                                                      "CodeName1=t_0_1.BIN",
                                                      "NewSong=This",
                                                      "SongName=\"two\"",
                                                      "Stack=0",
                                                      "AReg=0",
                                                      "LowReg=0",
                                                      "JpAddr=0",
                                                      "IntAddr=0"}));
}

#ifndef TUNSNIP_UNDER_WINE
// The temporary file is made private; the output must not stay so.
TEST(Stitch, OutputHasTheModeOfANewFile) {
  ScratchFolder folder;
  WriteDescription(folder, {Song{.blocks = {Block{.bytes = "abc"}}}});
  ASSERT_EQ(Stitch(folder, {"t.INI"}).status, 0);
  const mode_t mask = umask(0);
  umask(mask);
  EXPECT_EQ(static_cast<mode_t>(fs::status(folder.work() / "t.ay").permissions()), 0666 & ~mask);
}
#endif

TEST(Stitch, ReplacesWithF) {
  ScratchFolder folder;
  WriteDescription(folder, {Song{.blocks = {Block{.bytes = "abc"}}}});
  folder.Write("t.ay", std::string("old"));
  const RunResult run = Stitch(folder, {"-f", "t.INI"});
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(ReadFile(folder.work() / "t.ay").substr(0, 8), "ZXAYEMUL");
}

}  // namespace
}  // namespace fixture
