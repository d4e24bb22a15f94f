// What reaches the console: the texts of the file as the console allows them,
// and what a console that cannot take them does to the run.
#include <gtest/gtest.h>

#include <optional>

#include "support/scenes.h"

namespace fixture {
namespace {

// Every byte value from 1 to 255, then more: a text runs to its 0 byte, however long.
std::string AllByteValues(std::size_t length) {
  std::string text;
  for (std::size_t i = 0; i < length; ++i) text.push_back(static_cast<char>(1 + i % 255));
  return text;
}

// On a terminal control bytes would act, so they are shown as "?"; a
// redirected console and the INI file get every byte as it stands, however
// long the text.
TEST(Console, TextsAsTheConsoleAllows) {
  struct Case {
    Console console;
    std::string author;
    std::string song_name;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {.console = Console::kTerminal,
       .author = "Evil\x1b]0;owned\x07",
       .song_name = "a\rb",
       .lines = {"Author: Evil?]0;owned?", "Misc: Test tune", "Song #0 Title: Intro",
                 "Song #1 Title: a?b"}},
      {.console = Console::kFile,
       .author = "Evil\x1b]0;owned\x07" + AllByteValues(300),
       .song_name = "\xe9t\xe9\r" + std::string(400, 'n'),
       .lines = {"Author: Evil\x1b]0;owned\x07" + AllByteValues(300), "Misc: Test tune",
                 "Song #0 Title: Intro", "Song #1 Title: \xe9t\xe9\r" + std::string(400, 'n')}},
  };
  for (const Case& c : cases) {
    TuneDescription tune = SampleTune();
    tune.author = c.author;
    tune.songs[1].name = c.song_name;
    ScratchFolder folder;
    folder.Write("tune.ay", LayOutAy(tune).Build());
    const RunResult run = folder.Run(RunSetup{{"tune.ay"}, c.console});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.console, CrLf(c.lines));
    const std::string ini = folder.Files().at("tune.INI");
    EXPECT_NE(ini.find("\r\nCreator=\"" + c.author + "\"\r\n"), std::string::npos);
    EXPECT_NE(ini.find("\r\nSongName=\"" + c.song_name + "\"\r\n"), std::string::npos);
  }
}

// A console that refuses its text ends the run with that error, never with 0,
// also when the usage lines or a rejection are all the run writes.
TEST(Console, ThatCannotTakeTheTextEndsTheRun) {
  struct Case {
    const char* what;
    Console console;
    std::vector<std::string> arguments;
    int status;
    // What the run leaves besides the input: the INI file, when it exists.
    std::optional<std::string> ini;
  };
  const std::vector<Case> cases = {
      {.what = "usage lines, closed standard output", .console = Console::kClosed, .status = 103},
      {.what = "usage lines, full console", .console = Console::kDevFull, .status = kDiskFull},
      {.what = "usage lines, reader gone", .console = Console::kBrokenPipe, .status = kReaderGone},
      // The INI file was created before the first console line, and nothing more.
      {.what = "closed standard output",
       .console = Console::kClosed,
       .arguments = {"tune.ay"},
       .status = 103,
       .ini = ""},
      {.what = "full console",
       .console = Console::kDevFull,
       .arguments = {"tune.ay"},
       .status = kDiskFull,
       .ini = ""},
      // A pipe is no character device: the console text waits in the buffer,
      // the run completes, and only the final flush finds the reader gone.
      {.what = "reader gone",
       .console = Console::kBrokenPipe,
       .arguments = {"tune.ay"},
       .status = kReaderGone,
       .ini = SampleTuneIni()},
  };
  for (const Case& c : cases) {
    ScratchFolder folder;
    const Bytes input = LayOutAy(SampleTune()).Build();
    folder.Write("tune.ay", input);
    const RunResult run = folder.Run(RunSetup{c.arguments, c.console});
    EXPECT_EQ(run.signal, 0) << c.what;
    EXPECT_EQ(run.status, c.status) << c.what;
    auto files = folder.Files();
    EXPECT_EQ(files.at("tune.ay"), AsText(input)) << c.what;
    if (c.ini) {
      EXPECT_EQ(files.count("tune.INI") ? files.at("tune.INI") : "<none>", *c.ini) << c.what;
    } else {
      EXPECT_EQ(files.size(), 1u) << c.what;
    }
    // Song 0's BIN files exist only when the run got that far.
    EXPECT_EQ(files.count("tun_0_1.BIN"), c.ini && !c.ini->empty() ? 1u : 0u) << c.what;
  }
}

}  // namespace
}  // namespace fixture
