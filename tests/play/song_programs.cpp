/*
 * Builds AY files for tests out of hand-assembled Z80 code. ChipWrites produces the bytes, and
 * AyFile places them as the only block of a single song at kCodeAt, with init pointing at them.
 * SteadyChip joins the two, using the code's final RET as the interrupt routine.
 */
#include "play/song_programs.h"

#include "support/ay_fixture.h"

namespace songs {

// Each write is 13 bytes. With the trailing RET, n writes give 13n + 1 bytes.
fixture::Bytes ChipWrites(std::span<const std::pair<int, int>> writes) {
  fixture::Bytes code;
  for (const auto& [reg, value] : writes) {
    // LD BC,#FFFD; LD A,reg; OUT (C),A; LD B,#BF; LD A,value; OUT (C),A
    const fixture::Bytes write = {0x01, 0xFD, 0xFF, 0x3E, static_cast<std::uint8_t>(reg),   0xED,
                                  0x79, 0x06, 0xBF, 0x3E, static_cast<std::uint8_t>(value), 0xED,
                                  0x79};
    code.insert(code.end(), write.begin(), write.end());
  }
  // This RET must stay the last byte, because SteadyChip takes its address as the interrupt
  // routine.
  code.push_back(0xC9);  // RET
  return code;
}

std::string AyFile(const fixture::Bytes& init, std::uint16_t interrupt, std::uint16_t song_frames,
                   std::uint16_t fade_frames) {
  fixture::TuneDescription tune;
  tune.author = "test";
  tune.misc = "";
  fixture::SongDescription song;
  song.name = "song";
  song.stack = 0xF000;
  song.init = kCodeAt;
  song.interrupt = interrupt;
  song.blocks = {{kCodeAt, "code"}};
  tune.songs = {song};
  tune.chunks = {{"code", init}};
  fixture::ByteLayout layout = fixture::LayOutAy(tune);
  // SongLength and FadeLength lie after the channel map of the song record.
  layout.Set("SongLength0", song_frames);
  layout.Set("FadeLength0", fade_frames);
  const fixture::Bytes bytes = layout.Build();
  return std::string(bytes.begin(), bytes.end());
}

std::string SteadyChip(std::span<const std::pair<int, int>> writes) {
  fixture::Bytes code = ChipWrites(writes);
  // For example, three writes make 40 bytes, so the interrupt is at 0x8000 + 39 = 0x8027.
  // Interrupts then return at once, and the chip keeps what init set.
  const auto interrupt = static_cast<std::uint16_t>(kCodeAt + code.size() - 1);  // its RET
  return AyFile(code, interrupt);
}

}  // namespace songs
