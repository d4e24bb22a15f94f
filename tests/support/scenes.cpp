/*
 * Supplies the shared sample tunes, the INI text expected for SampleTune, and helpers for
 * comparing program output. AsPrinted turns line ends into what the wine build prints, and CrLf
 * joins INI lines. The failure-line helpers check for and strip a closing runtime error line.
 */
#include "support/scenes.h"

#include <regex>

namespace fixture {

TuneDescription SampleTune() {
  TuneDescription tune;
  tune.author = "Demo Group";
  tune.misc = "Test tune";
  tune.first_song = 0;
  // Both songs load the same player chunk at 32768, so its bytes end up in a single BIN file of
  // the description.
  tune.songs = {
      SongDescription{.name = "Intro",
                      .stack = 65280,
                      .init = 32768,
                      .interrupt = 27,
                      .blocks = {BlockDescription{.address = 32768, .chunk = "player"},
                                 BlockDescription{.address = 49152, .chunk = "intro"}}},
      SongDescription{.name = "Main theme",
                      .stack = 65280,
                      .init = 32768,
                      .high_reg_byte = 1,
                      .low_reg_byte = 2,
                      .blocks = {BlockDescription{.address = 32768, .chunk = "player"},
                                 BlockDescription{.address = 16384, .chunk = "main"}}},
  };
  // The three chunks are forty, twenty and thirty bytes counting from 1, 100 and 200, so no two of
  // them have equal content.
  tune.chunks = {
      {"player", Counting(40, 1)}, {"intro", Counting(20, 100)}, {"main", Counting(30, 200)}};
  return tune;
}

TuneDescription RepeatedBlocksTune() {
  TuneDescription tune;
  tune.author = "Repeat Group";
  tune.misc = "Blocks seen again and again";
  tune.chunks = {{"code", Counting(200, 3)}, {"data", Counting(90, 60)}, {"more", Counting(7)}};
  // The first song loads code twice at different addresses, and the second song loads it again.
  // Data is shared, with a stored length of 40 in the second song. More is shared by the second
  // and third songs.
  tune.songs = {
      SongDescription{.name = "First",
                      .stack = 65000,
                      .interrupt = 27,
                      .blocks = {BlockDescription{.address = 0x8000, .chunk = "code"},
                                 BlockDescription{.address = 0xC000, .chunk = "data"},
                                 BlockDescription{.address = 0x9000, .chunk = "code"}}},
      SongDescription{
          .name = "Second",
          .stack = 65000,
          .init = 0x8000,
          .interrupt = 0x8010,
          .high_reg_byte = 1,
          .low_reg_byte = 1,
          .blocks = {BlockDescription{.address = 0x8000, .chunk = "code"},
                     BlockDescription{.address = 0x6000, .chunk = "more"},
                     BlockDescription{.address = 0xC000, .chunk = "data", .length = 40}}},
      SongDescription{.name = "Third",
                      .stack = 65000,
                      .high_reg_byte = 2,
                      .low_reg_byte = 2,
                      .blocks = {BlockDescription{.address = 0x4000, .chunk = "data"},
                                 BlockDescription{.address = 0x6000, .chunk = "more"}}},
  };
  return tune;
}

// The INI for SampleTune read from tune.ay uses the prefix tun and BIN names built from song and
// block numbers, and the second song's player block reuses tun_0_1.BIN. Intro's interrupt address
// 27 appears as DUMMY, which the reassembler reads back as 27.
std::string SampleTuneIni() {
  return CrLf({
      ";Tolvane INI file for tune.ay",
      "Creator=\"Demo Group\"",
      "Misc=\"Test tune\"",
      "StartSong=0",
      "AllCodeLength=AUTO",
      "NewSong=This",
      "SongName=\"Intro\"",
      "Stack=65280",
      "AReg=0",
      "LowReg=0",
      "JpAddr=32768",
      "IntAddr=DUMMY",
      "CodeStartAddr1=32768",
      "CodeName1=tun_0_1.BIN",
      "CodeStartAddr2=49152",
      "CodeName2=tun_0_2.BIN",
      "NewSong=This",
      "SongName=\"Main theme\"",
      "Stack=65280",
      "AReg=1",
      "LowReg=2",
      "JpAddr=32768",
      "IntAddr=0",
      "CodeStartAddr1=32768",
      "CodeName1=tun_0_1.BIN",
      "CodeStartAddr2=16384",
      "CodeName2=tun_1_2.BIN",
  });
}

std::string AsText(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

std::string AsPrinted(std::string text) {
#ifdef TUNSNIP_UNDER_WINE
  // A CR is inserted before each LF, and the search resumes two places on, past the new pair, so
  // "a\nb\n" becomes "a\r\nb\r\n".
  for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 2)) {
    text.insert(at, 1, '\r');
  }
#endif
  return text;
}

std::string CrLf(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

bool EndsWithFailureLine(const std::string& console, unsigned code) {
  std::string digits = std::to_string(code);
  // Codes under three digits are padded with leading spaces, so code 5 must appear as "Runtime
  // error   5 at" followed by eight uppercase hex digits.
  digits.insert(0, digits.size() < 3 ? 3 - digits.size() : 0, ' ');
  // The line must start the console output or follow a line end, and it must be the last thing in
  // it, ending in CR LF.
  const std::regex line("(^|\\n)Runtime error " + digits + " at [0-9A-F]{8}\\r\\n$");
  return std::regex_search(console, line);
}

std::string BeforeFailureLine(const std::string& console) {
  // Only the last such line and what follows it are cut off; output with no such line comes back
  // whole.
  const std::size_t at = console.rfind("Runtime error");
  return at == std::string::npos ? console : console.substr(0, at);
}

}  // namespace fixture
