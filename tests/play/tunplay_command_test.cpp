// tunplay as a user runs it: the WAV it writes, the command lines it turns
// down, the files it cannot play, what it never replaces, and Ctrl-C.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <functional>

#include "play/song_programs.h"
#include "support/scratch_run.h"

namespace fixture {
namespace {

namespace fs = std::filesystem;

// Runs tunplay in the folder with these arguments; tests that must set more of RunSetup, such as a
// launcher or a terminal for errors, build their own setup instead.
RunResult Play(const ScratchFolder& folder, std::vector<std::string> arguments) {
  RunSetup setup{std::move(arguments)};
  setup.program = Program::kTunplay;
  return folder.Run(setup);
}

// Reads a 32-bit little-endian value at byte offset at, taking the highest byte first and shifting
// left, as WAV header fields are stored; callers mask with 0xFFFF to read a 16-bit field, and
// bytes must hold at + 4 bytes.
std::uint32_t Little32(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 4; i > 0; --i)
    value = (value << 8) | static_cast<std::uint8_t>(bytes[at + i - 1]);
  return value;
}

std::string ToneSong(std::uint16_t song_frames = 0, std::uint16_t fade_frames = 0) {
  const std::pair<int, int> writes[] = {{0, 100}, {7, 0x3E}, {8, 15}};
  Bytes code = songs::ChipWrites(writes);
  // The interrupt address handed to AyFile is the last byte of the code that ChipWrites returned.
  const auto interrupt = static_cast<std::uint16_t>(songs::kCodeAt + code.size() - 1);
  return songs::AyFile(code, interrupt, song_frames, fade_frames);
}

TEST(Tunplay, WritesAWavOfTheLengthAndFormatAskedFor) {
  struct Case {
    const char* name;
    std::vector<std::string> options;
    std::uint16_t song_frames;
    std::uint32_t rate;
    std::uint32_t channels;
    std::uint32_t samples;
  };
  // Expected samples are seconds times rate: 1.5 s at 22050 Hz gives 33075, and 0.25 s at 44100 Hz
  // gives 11025. The last case passes no --length, so the song's 50 frames and a 25-frame fade
  // apply: 75 frames in 66150 samples is 882 samples, a fiftieth of a second, per frame.
  const Case cases[] = {
      {"length asked", {"--length", "1"}, 0, 44100, 2, 44100},
      {"rate and mono", {"--length", "1.5", "--rate", "22050", "--mono"}, 0, 22050, 1, 33075},
      {"stereo mono", {"--length", "0.25", "--stereo", "mono"}, 0, 44100, 1, 11025},
      {"the song's own length and fade", {}, 50, 44100, 2, 66150},
  };
  for (const Case& c : cases) {
    ScratchFolder folder;
    // The fade is always half the song's frames, so it is zero whenever the song's own length is
    // zero.
    folder.Write("tune.ay", ToneSong(c.song_frames, c.song_frames / 2));
    std::vector<std::string> arguments = c.options;
    // -o and the input follow each case's options, so the same command shape is checked in every
    // case.
    arguments.insert(arguments.end(), {"-o", "out.wav", "tune.ay"});
    const RunResult run = Play(folder, arguments);
    ASSERT_EQ(run.status, 0) << c.name << run.errors;
    EXPECT_EQ(run.errors, "") << c.name;
    const std::string wav = ReadFile(folder.work() / "out.wav");
    // 44 bytes is the canonical RIFF/WAVE header; each offset read below is one of its fields.
    ASSERT_GE(wav.size(), 44U) << c.name;
    EXPECT_EQ(wav.substr(0, 4), "RIFF");
    EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
    // Offsets 22 (channels) and 34 (bits per sample) are 16-bit fields, so the upper half that
    // Little32 also reads is masked off.
    EXPECT_EQ(Little32(wav, 22) & 0xFFFF, c.channels) << c.name;
    EXPECT_EQ(Little32(wav, 24), c.rate) << c.name;
    EXPECT_EQ(Little32(wav, 34) & 0xFFFF, 16U) << c.name;
    // The data chunk size at offset 40 is samples times channels times 2 bytes per 16-bit sample;
    // for example, 44100 stereo samples make 176400 bytes.
    EXPECT_EQ(Little32(wav, 40), c.samples * c.channels * 2) << c.name;
    EXPECT_EQ(wav.size(), 44 + std::size_t{c.samples} * c.channels * 2) << c.name;
    // The RIFF size at offset 4 counts everything after its own 8-byte tag and size.
    EXPECT_EQ(Little32(wav, 4), wav.size() - 8) << c.name;
  }
}

TEST(Tunplay, AFadeEndsInSilence) {
  ScratchFolder folder;
  // 100 frames of tone, then a 50-frame fade; at 882 samples a frame, the fade runs from sample
  // 88200 to 132300.
  folder.Write("tune.ay", ToneSong(100, 50));
  ASSERT_EQ(Play(folder, {"-o", "out.wav", "tune.ay"}).status, 0);
  const std::string wav = ReadFile(folder.work() / "out.wav");
  // Largest absolute 16-bit sample between two stereo sample indexes; each stereo sample is four
  // bytes past the 44-byte header, and stepping by 2 bytes reads both channels.
  const auto peak = [&wav](std::size_t from, std::size_t to) {
    int most = 0;
    for (std::size_t at = 44 + from * 4; at < 44 + to * 4; at += 2) {
      const auto sample = static_cast<std::int16_t>(static_cast<std::uint8_t>(wav[at]) |
                                                    (static_cast<std::uint8_t>(wav[at + 1]) << 8));
      most = std::max(most, std::abs(int{sample}));
    }
    return most;
  };
  // Frames 0-100 at full level, then 50 frames fading: halfway it is half.
  const int full = peak(44100, 88200);
  EXPECT_GT(full, 5000);
  // 88200 + 22050 = 110250 is frame 125, halfway through the fade; the peak over 1000 samples
  // around it must be within a tenth of full of half the full level.
  EXPECT_NEAR(peak(88200 + 22050 - 500, 88200 + 22050 + 500), full / 2, full / 10);
  // The last 100 samples before 132300, where the fade ends, must stay under a fiftieth of full
  // level.
  EXPECT_LT(peak(132300 - 100, 132300), full / 50);
}

TEST(Tunplay, TheSameRequestGivesTheSameBytesWhereverTheyGo) {
  ScratchFolder folder;
  folder.Write("tune.ay", ToneSong());
  ASSERT_EQ(Play(folder, {"--length", "2", "-o", "one.wav", "tune.ay"}).status, 0);
  ASSERT_EQ(Play(folder, {"--length", "2", "-o", "two.wav", "tune.ay"}).status, 0);
  // "-o -" sends the WAV to standard output, captured as console, which must match the written
  // files byte for byte.
  const RunResult piped = Play(folder, {"--length", "2", "-o", "-", "tune.ay"});
  ASSERT_EQ(piped.status, 0);
  // Muting voice a must change the bytes, so the tone has to sound at least partly on voice a.
  ASSERT_EQ(Play(folder, {"--length", "2", "--mute", "a", "-o", "muted.wav", "tune.ay"}).status, 0);
  const std::string one = ReadFile(folder.work() / "one.wav");
  EXPECT_EQ(one, ReadFile(folder.work() / "two.wav"));
  EXPECT_EQ(one, piped.console);
  EXPECT_NE(one, ReadFile(folder.work() / "muted.wav"));
}

TEST(Tunplay, AnIniPlaysWhatTunstitchWouldBuild) {
  ScratchFolder folder;
  folder.Write("demo.ay", ReadFile(TUNSNIP_DEMO_AY));
  // A run with no program set on the demo song must leave a file ending in .INI; the loop keeps
  // the last such name it sees.
  ASSERT_EQ(folder.Run("demo.ay").status, 0);
  std::string ini;
  for (const auto& [name, bytes] : folder.Files()) {
    if (name.ends_with(".INI")) ini = name;
  }
  ASSERT_FALSE(ini.empty());
  RunSetup stitch{{"-o", "built.ay", ini}};
  stitch.program = Program::kTunstitch;
  ASSERT_EQ(folder.Run(stitch).status, 0);
  // The snapshot is taken after stitching, so only files that tunplay itself might write would
  // show up as a difference.
  const std::set<std::string> before = folder.FileNames();
  const RunResult from_ini = Play(folder, {"--length", "3", "-o", "-", ini});
  const RunResult from_built = Play(folder, {"--length", "3", "-o", "-", "built.ay"});
  ASSERT_EQ(from_ini.status, 0) << from_ini.errors;
  ASSERT_EQ(from_built.status, 0);
  // Playing the .INI directly must give exactly the bytes of playing the file tunstitch built from
  // it.
  EXPECT_EQ(from_ini.console, from_built.console);
  EXPECT_GT(from_ini.console.size(), 44U);
  // Built in memory: nothing written beside the description.
  EXPECT_EQ(folder.FileNames(), before);
}

TEST(Tunplay, TurnsDownAWrongCommandLine) {
  // Covers a rate under 8000, an unknown voice d, lengths of -1, 1.2345 and 100000 seconds, a song
  // that is not a number, no file and two files.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"--rate", "100", "t.ay"}, "--rate takes a sample rate from 8000 to 192000 Hz, not '100'"},
      {{"--stereo", "cab", "t.ay"}, "--stereo takes abc, acb or mono, not 'cab'"},
      {{"--mute", "a,d", "t.ay"}, "--mute takes voices a, b, c and beeper"},
      {{"--length", "-1", "t.ay"}, "--length takes seconds"},
      {{"--length", "1.2345", "t.ay"}, "--length takes seconds"},
      {{"--length", "100000", "t.ay"}, "--length takes seconds"},
      {{"--song", "x", "t.ay"}, "--song takes a song's number from 0 to 255, not 'x'"},
      {{}, "no file given"},
      {{"a.ay", "b.ay"}, "one file at a time"},
  };
  for (const auto& [arguments, message] : cases) {
    ScratchFolder folder;
    // t.ay never exists, so each argument error must be reported, with status 2, before any
    // attempt to read the input.
    const RunResult run = Play(folder, arguments);
    EXPECT_EQ(run.status, 2) << message;
    // The message is searched as a substring after the "tunplay: " prefix, so more text may follow
    // it.
    EXPECT_NE(run.errors.find("tunplay: " + message), std::string::npos) << run.errors;
  }
}

TEST(Tunplay, SaysWhyAFileCannotBePlayed) {
  const std::string song = ToneSong();
  std::string not_emul = song;
  // Bytes 4 to 7 follow the ZXAY signature and name the file's kind; writing another kind there
  // gives the non-EMUL case.
  not_emul.replace(4, 4, "AMAD");
  // The first 30 bytes keep the signature but lose the rest of the file.
  std::string damaged = song.substr(0, 30);
  const std::vector<std::tuple<std::vector<std::string>, std::string, std::string>> cases = {
      {{"t.ay"}, "not an AY file at all", "t.ay: is not an AY file (it does not begin with ZXAY)"},
      {{"t.ay"}, not_emul, "t.ay: is an AY file, but not of the Z80-emulation kind (EMUL)"},
      {{"t.ay"}, damaged, "t.ay: is damaged"},
      {{"--song", "1", "t.ay"}, song, "t.ay: has songs 0 to 0; --song 1 is none of them"},
      {{"missing.ay"}, song, "missing.ay: cannot read"},
      {{"t.INI"}, "", "t.INI: cannot read"},
  };
  for (const auto& [arguments, bytes, message] : cases) {
    ScratchFolder folder;
    // Empty bytes write nothing, so the .INI case finds no file; the missing.ay case writes t.ay
    // but names another file.
    if (!bytes.empty()) folder.Write("t.ay", bytes);
    std::vector<std::string> with_output = arguments;
    // Every case also asks for a WAV, which must not exist after the input fails with status 1.
    with_output.insert(with_output.begin(), {"-o", "out.wav"});
    const RunResult run = Play(folder, with_output);
    EXPECT_EQ(run.status, 1) << message;
    EXPECT_NE(run.errors.find("tunplay: " + message), std::string::npos) << run.errors;
    EXPECT_FALSE(fs::exists(folder.work() / "out.wav"));
  }
}

TEST(Tunplay, ReplacesOnlyARegularFileThatIsNoInput) {
  struct Case {
    const char* what;
    std::function<void(const ScratchFolder&)> place;  // puts something at out.wav
    std::string message;
  };
  const std::string not_regular =
      "is a link, a device or a FIFO; tunplay replaces only a regular file";
  const std::vector<Case> cases = {
      {"a file, without -f",
       [](const ScratchFolder& f) { f.Write("out.wav", std::string("keep")); },
       "out.wav: exists; give -f to replace it"},
      {"a folder", [](const ScratchFolder& f) { fs::create_directory(f.work() / "out.wav"); },
       "out.wav: is a folder; -o names the WAV file itself"},
      {"a link",
       [](const ScratchFolder& f) {
         // The link points at an existing file, so writing through the link would change victim
         // and break the Files comparison below.
         f.Write("victim", std::string("keep"));
         fs::create_symlink("victim", f.work() / "out.wav");
       },
       "out.wav: " + not_regular},
      {"a FIFO", [](const ScratchFolder& f) { mkfifo((f.work() / "out.wav").c_str(), 0666); },
       "out.wav: " + not_regular},
      {"a device node",
       [](const ScratchFolder& f) {
         // Making a character device node needs the right to do so; if mknod fails, the case is
         // recorded as a test failure.
         ASSERT_EQ(mknod((f.work() / "out.wav").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
       },
       "out.wav: " + not_regular},
      {"the song itself, under another name",
       [](const ScratchFolder& f) {
         // A hard link makes out.wav the input file under another name, so only comparing file
         // identity, not names, recognises it.
         fs::create_hard_link(f.work() / "tune.ay", f.work() / "out.wav");
       },
       "out.wav: is tune.ay, which the song is read from; an input is never replaced"},
  };
  for (const Case& c : cases) {
    ScratchFolder folder;
    folder.Write("tune.ay", ToneSong());
    c.place(folder);
    const std::vector<std::string> arguments = {"--length", "1", "-o", "out.wav", "tune.ay"};
    // A snapshot of names and contents; the refused run must leave it unchanged, so nothing may be
    // created, truncated or written through.
    const auto before = folder.Files();
    std::vector<std::string> forced = arguments;
    forced.insert(forced.begin(), "-f");
    // Every case except the plain file runs with -f, showing that -f does not override any of
    // these refusals.
    const RunResult run =
        Play(folder, std::string(c.what) == "a file, without -f" ? arguments : forced);
    EXPECT_EQ(run.status, 1) << c.what;
    EXPECT_NE(run.errors.find("tunplay: " + c.message), std::string::npos) << c.what << run.errors;
    EXPECT_EQ(folder.Files(), before) << c.what;
  }
  ScratchFolder folder;
  folder.Write("tune.ay", ToneSong());
  folder.Write("out.wav", std::string("old"));
  ASSERT_EQ(Play(folder, {"-f", "--length", "1", "-o", "out.wav", "tune.ay"}).status, 0);
  // With -f, a plain existing file is replaced whole: one second of 44100 Hz stereo 16-bit audio
  // is 44 + 176400 = 176444 bytes.
  EXPECT_EQ(ReadFile(folder.work() / "out.wav").size(), 44U + 44100 * 4);
}

TEST(Tunplay, CtrlCStopsAtOnceAndLeavesNoWav) {
  ScratchFolder folder;
  folder.Write("tune.ay", ToneSong());
  RunSetup setup{{"--length", "3600", "-o", "out.wav", "tune.ay"}};
  setup.program = Program::kTunplay;
  // timeout sends SIGINT after half a second, and --preserve-status makes it exit with tunplay's
  // status rather than its own.
  setup.launcher = {"timeout", "--preserve-status", "-s", "INT", "0.5"};
  const auto start = std::chrono::steady_clock::now();
  const RunResult run = folder.Run(setup);
  // An hour of audio is asked for, so finishing within ten seconds shows the signal stopped the
  // work instead of waiting for it.
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 10);
  // 130 is 128 plus 2, the number of SIGINT.
  EXPECT_EQ(run.status, 130);
  // Only the input remains, so no partial WAV is left under any name.
  EXPECT_EQ(folder.FileNames(), std::set<std::string>{"tune.ay"});
}

TEST(Tunplay, PlaysThroughTheSoundOutputOrSaysThereIsNone) {
  ScratchFolder folder;
  folder.Write("tune.ay", ToneSong());
  // Without -o the song goes to a sound device; one that does not exist gives status 1 and a
  // message that points to -o OUT.wav.
  const RunResult none = Play(folder, {"--device", "no-such-device", "--length", "1", "tune.ay"});
  EXPECT_EQ(none.status, 1);
  EXPECT_NE(none.errors.find("tunplay: no sound output"), std::string::npos) << none.errors;
  EXPECT_NE(none.errors.find("-o OUT.wav"), std::string::npos) << none.errors;
#ifdef TUNPLAY_HAS_ALSA
  // ALSA's null device takes the samples and plays them nowhere.
  const RunResult played = Play(folder, {"--device", "null", "--length", "1", "tune.ay"});
  EXPECT_EQ(played.status, 0) << played.errors;
  EXPECT_EQ(played.errors, "");
  // Playing to a device leaves no file behind.
  EXPECT_EQ(folder.FileNames(), std::set<std::string>{"tune.ay"});
  // On a terminal, one line redrawn in place: the song, its name, the time
  // played against its length.
  RunSetup watched{{"--device", "null", "--length", "1.5", "tune.ay"}};
  watched.program = Program::kTunplay;
  // Makes the error stream a terminal, so the redrawn status line is written.
  watched.errors_on_terminal = true;
  const RunResult seen = folder.Run(watched);
  EXPECT_EQ(seen.status, 0);
  // Each redraw starts with a carriage return; the first shows 0:00 against the 1.5 s length,
  // shown as 0:01.
  EXPECT_NE(seen.errors.find("\rsong 0 (songs 0-0): song  0:00 / 0:01 "), std::string::npos) << seen.errors;
  // The last redraw reaches the length, and only then is the line ended with a newline.
  EXPECT_TRUE(seen.errors.ends_with("\rsong 0 (songs 0-0): song  0:01 / 0:01 \n")) << seen.errors;
#endif
}

}  // namespace
}  // namespace fixture
