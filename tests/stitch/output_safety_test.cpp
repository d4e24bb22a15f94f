// What tunstitch writes and what it never touches: only a regular file is
// replaced, never a link, a device, a FIFO or a folder; without -f a file made
// while it worked stays; names of any length the system takes; BIN files that
// are no regular files, or hold more than a block, are refused without
// reading them whole.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <thread>

#ifndef TUNSNIP_UNDER_WINE
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#endif

#include "stitch/stitch_scenes.h"

namespace fixture {
namespace {

namespace fs = std::filesystem;

constexpr const char* kNotRegular =
    ": is a link, a device or a FIFO; tunstitch replaces only a regular file\n";

TEST(StitchOutput, OnlyARegularFileIsReplaced) {
  struct Case {
    const char* what;
    std::function<void(const ScratchFolder&)> place;  // puts something at out.ay
    std::string message;                              // after "tunstitch: out.ay"
  };
  std::vector<Case> cases = {
      {"a folder", [](const ScratchFolder& f) { fs::create_directory(f.work() / "out.ay"); },
       ": is a folder; -o names the AY file itself\n"},
#ifndef TUNSNIP_UNDER_WINE
      {"a link to a file elsewhere",
       [](const ScratchFolder& f) {
         f.Write("elsewhere/victim", std::string("keep"));
         fs::create_symlink("elsewhere/victim", f.work() / "out.ay");
       },
       kNotRegular},
      {"a FIFO", [](const ScratchFolder& f) { mkfifo((f.work() / "out.ay").c_str(), 0666); },
       kNotRegular},
      {"a device node like /dev/null",
       [](const ScratchFolder& f) {
         ASSERT_EQ(mknod((f.work() / "out.ay").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
       },
       kNotRegular},
#endif
  };
  for (const Case& c : cases) {
    for (const bool replace : {true, false}) {
      ScratchFolder folder;
      WriteDescription(folder, {Song{.blocks = {Block{.bytes = "abc"}}}});
      c.place(folder);
      const auto kind = fs::symlink_status(folder.work() / "out.ay").type();
      std::vector<std::string> arguments = {"-o", "out.ay", "t.INI"};
      if (replace) arguments.insert(arguments.begin(), "-f");
      const RunResult run = Stitch(folder, arguments);
      EXPECT_EQ(run.status, 1) << c.what << " " << replace;
      EXPECT_EQ(run.errors, AsPrinted("tunstitch: out.ay" + c.message)) << c.what;
      EXPECT_EQ(fs::symlink_status(folder.work() / "out.ay").type(), kind) << c.what;
      std::set<std::string> files = {"t.INI", "t_0_1.BIN"};
      if (fs::exists(folder.work() / "elsewhere")) {
        files.insert("elsewhere/victim");
        EXPECT_EQ(ReadFile(folder.work() / "elsewhere/victim"), "keep") << c.what;
      }
      EXPECT_EQ(FileNamesBelow(folder.work()), files) << c.what;
    }
  }
}

TEST(StitchOutput, StandardOutputTakesTheFile) {
  ScratchFolder folder;
  WriteDescription(folder, {Song{.blocks = {Block{.bytes = "abc"}}}});
  const RunResult to_file = Stitch(folder, {"t.INI"});
  ASSERT_EQ(to_file.status, 0) << to_file.errors;
  const RunResult run = Stitch(folder, {"-o", "-", "t.INI"});
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(run.console, ReadFile(folder.work() / "t.ay"));
}

#ifndef TUNSNIP_UNDER_WINE
TEST(StitchOutput, NoBytesOntoATerminal) {
  ScratchFolder folder;
  WriteDescription(folder, {Song{.blocks = {Block{.bytes = "abc"}}}});
  RunSetup setup{{"-o", "-", "t.INI"}};
  setup.program = Program::kTunstitch;
  setup.console = Console::kTerminal;
  const RunResult run = folder.Run(setup);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.console, "");
  EXPECT_EQ(run.errors,
            "tunstitch: -: standard output is a terminal; redirect it, or name a file with -o\n");
}
#endif

TEST(StitchOutput, NamesAsLongAsTheSystemTakes) {
  ScratchFolder folder;
  WriteDescription(folder, {Song{.blocks = {Block{.bytes = "abc"}}}});
  // 255 bytes, the most a name may have: nothing longer may stand beside it.
  const std::string name = std::string(252, 'n') + ".ay";
  const RunResult run = Stitch(folder, {"-o", name, "t.INI"});
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(ReadFile(folder.work() / name).substr(0, 8), "ZXAYEMUL");
  EXPECT_EQ(FileNamesBelow(folder.work()), (std::set<std::string>{"t.INI", "t_0_1.BIN", name}));
}

#ifndef TUNSNIP_UNDER_WINE
TEST(StitchOutput, BinFilesAreCheckedBeforeTheyAreRead) {
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> place;  // at t_0_1.BIN, which holds "abc"
    std::string said;                            // after "t.INI:14: "
  };
  const std::vector<Case> cases = {
      {"a device that never ends",
       [](const fs::path& bin) {
         fs::remove(bin);
         fs::create_symlink("/dev/zero", bin);
       },
       "cannot read t_0_1.BIN (looked for in DIR): not a regular file (a FIFO, a device or a "
       "socket is never read)"},
      {"a FIFO no one writes",
       [](const fs::path& bin) {
         fs::remove(bin);
         mkfifo(bin.c_str(), 0666);
       },
       "cannot read t_0_1.BIN (looked for in DIR): not a regular file (a FIFO, a device or a "
       "socket is never read)"},
      {"one byte more than a block holds", [](const fs::path& bin) { fs::resize_file(bin, 65536); },
       "t_0_1.BIN holds more than 65535 bytes, the most a block holds"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchFolder folder;
    WriteDescription(folder, {Song{.blocks = {Block{.bytes = "abc"}}}});
    const fs::path bin = folder.work() / "t_0_1.BIN";
    c.place(bin);
    std::string said = c.said;
    if (const std::size_t dir = said.find("DIR"); dir != std::string::npos) {
      said.replace(dir, 3, AsTheProgramNamesIt(folder.work()));
    }
    const RunResult run = Stitch(folder, {"t.INI"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.errors, "tunstitch: t.INI:14: " + said + "\n");
    EXPECT_FALSE(fs::exists(folder.work() / "t.ay"));
  }
}

// With the AY file on standard output, standard output must not be one of the
// files the build reads: appended to, it would get the AY file; truncated by
// the shell, the build would read it empty.
TEST(StitchOutput, StandardOutputOntoAFileTheBuildReadsIsRefused) {
  using Redirect = RunSetup::Redirect;
  struct Case {
    std::string file;
    Redirect redirect;
  };
  for (const Case& c : {Case{"t.INI", Redirect::kAppend}, Case{"t_0_1.BIN", Redirect::kTruncate},
                        Case{"t_0_1.BIN", Redirect::kAppend}, Case{"t.ay", Redirect::kAppend}}) {
    SCOPED_TRACE(c.file);
    ScratchFolder folder;
    folder.Write("t.ay", ReadFile(TUNSNIP_DEMO_AY));
    ASSERT_EQ(folder.Run("t.ay").status, 0);
    const auto before = folder.Files();
    RunSetup setup{{"-o", "-", "t.INI"}};
    setup.program = Program::kTunstitch;
    setup.console_path = folder.work() / c.file;
    setup.redirect = c.redirect;
    const RunResult run = folder.Run(setup);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.errors, "tunstitch: " + c.file +
                              ": is where standard output goes, and the build reads it: nothing "
                              "written (name the AY file with -o instead)\n");
    if (c.redirect == Redirect::kAppend) {
      EXPECT_EQ(folder.Files(), before);
    }
  }
}

// Nothing is waited for: a FIFO where the original would be, which no one
// writes, is passed by as no original.
TEST(StitchOutput, AFifoAsTheOriginalIsNotWaitedFor) {
  ScratchFolder folder;
  WriteDescription(folder, {Song{.blocks = {Block{.bytes = "abc"}}}});
  mkfifo((folder.work() / "t.ay").c_str(), 0666);
  RunSetup setup{{"-o", "new.ay", "t.INI"}};
  setup.program = Program::kTunstitch;
  setup.launcher = {"timeout", "20"};
  const RunResult run = folder.Run(setup);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.errors,
            "tunstitch: t.ay: not taken as the original: cannot read: not a regular file (a FIFO, "
            "a device or a socket is never read)\n" +
                NoOriginalNotice("t.INI"));
  EXPECT_TRUE(fs::is_regular_file(folder.work() / "new.ay"));
}

// A file replaced with -f keeps who may read and change it.
TEST(StitchOutput, AReplacedFileKeepsItsModeAndOwner) {
  ScratchFolder folder;
  WriteDescription(folder, {Song{.blocks = {Block{.bytes = "abc"}}}});
  const fs::path out = folder.work() / "out.ay";
  folder.Write("out.ay", std::string("old"));
  ASSERT_EQ(chmod(out.c_str(), 0640), 0);
  const bool root = geteuid() == 0;
  if (root) {
    ASSERT_EQ(chown(out.c_str(), 1234, 5678), 0);
  }
  const RunResult run = Stitch(folder, {"-f", "-o", "out.ay", "t.INI"});
  ASSERT_EQ(run.status, 0) << run.errors;
  struct stat status {};
  ASSERT_EQ(stat(out.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0640u);
  if (root) {
    EXPECT_EQ(status.st_uid, 1234u);
    EXPECT_EQ(status.st_gid, 5678u);
  }
  EXPECT_EQ(ReadFile(out).substr(0, 8), "ZXAYEMUL");
}

// Without -f the output must not exist when the new file is renamed into
// place: a file made meanwhile by another program stays as it is. strace holds
// the rename back long enough to make one.
TEST(StitchOutput, AFileMadeMeanwhileIsNotReplacedWithoutF) {
  if (!HaveStrace()) GTEST_SKIP() << "no strace";
  ScratchFolder folder;
  WriteDescription(folder, {Song{.blocks = {Block{.bytes = "abc"}}}});
  RunSetup setup{{"-o", "race.ay", "t.INI"}};
  setup.program = Program::kTunstitch;
  setup.launcher = {"strace",    "-f", "-o",
                    "/dev/null", "-e", "inject=rename,renameat,renameat2,link:delay_enter=800000"};
  RunResult run;
  std::thread stitch([&] { run = folder.Run(setup); });
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  folder.Write("race.ay", std::string("the other one"));
  stitch.join();
  EXPECT_EQ(run.status, 1) << run.errors;
  EXPECT_EQ(run.errors, "tunstitch: race.ay: exists; give -f to replace it\n");
  EXPECT_EQ(ReadFile(folder.work() / "race.ay"), "the other one");
  EXPECT_EQ(FileNamesBelow(folder.work()),
            (std::set<std::string>{"t.INI", "t_0_1.BIN", "race.ay"}));
}
#endif

TEST(StitchOutput, MessagesShowControlBytesEscaped) {
  ScratchFolder folder;
  folder.Write("t.INI",
               std::string("NewSong=This\nSongName=\"\x1b[2J\"\nStack=0\nAReg=0\nLowReg=0\n"
                           "JpAddr=0\nIntAddr=0\nCodeStartAddr1=1\nCodeName1=\x1b[31m.BIN\n"));
  const RunResult run = Stitch(folder, {"t.INI"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.errors, AsPrinted("tunstitch: t.INI:9: cannot read \\x1B[31m.BIN (looked for in " +
                                  AsTheProgramNamesIt(folder.work()) +
                                  "): " + std::string(kControlByteNameText) + "\n"));
}

}  // namespace
}  // namespace fixture
