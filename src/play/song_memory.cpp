#include "play/song_memory.h"

#include <algorithm>
#include <initializer_list>

#include "ay/ay_format.h"
#include "ay/byte_order.h"

namespace play {
namespace {

// The small player: set up, call the song's init, then wait for each
// interrupt (and call the song's interrupt routine, when it has one;
// without, the song is expected to set up IM 2 itself).
void PlacePlayer(Z80Memory& memory, std::uint16_t init, std::uint16_t interrupt) {
  std::uint16_t at = kPlayerAt;
  const auto put = [&memory, &at](std::initializer_list<std::uint8_t> bytes) {
    for (const std::uint8_t byte : bytes) memory[at++] = byte;
  };
  const auto low = [](std::uint16_t word) { return static_cast<std::uint8_t>(word); };
  const auto high = [](std::uint16_t word) { return static_cast<std::uint8_t>(word >> 8); };
  put({0xF3});                         // DI
  put({0xCD, low(init), high(init)});  // CALL init
  const std::uint16_t loop = at;
  put({0xED, static_cast<std::uint8_t>(interrupt == 0 ? 0x5E : 0x56)});  // IM 2 or IM 1
  put({0xFB, 0x76});                                                     // EI; HALT
  if (interrupt != 0) put({0xCD, low(interrupt), high(interrupt)});      // CALL interrupt
  put({0x18, static_cast<std::uint8_t>(loop - (at + 2))});               // JR loop
}

}  // namespace

std::uint16_t InitAddress(const ay::TImageSong& song) {
  return ay::InitAddressOf(ay::SwapWord(song.Points.InitAddr), song.Blocks.size(),
                           song.Blocks.empty() ? 0 : song.Blocks.front().Address);
}

Z80Memory SongMemory(const ay::TAyImage& image, std::string_view file, int song) {
  Z80Memory memory;
  std::fill(memory.begin(), memory.begin() + 0x0100, 0xC9);
  std::fill(memory.begin() + 0x0100, memory.begin() + 0x4000, 0xFF);
  std::fill(memory.begin() + 0x4000, memory.end(), 0x00);
  memory[0x0038] = 0xFB;

  const ay::TImageSong& chosen = image.Songs[static_cast<std::size_t>(song)];
  for (const ay::TImageBlock& block : chosen.Blocks) {
    const std::size_t room = memory.size() - block.Address;
    const std::size_t length = std::min<std::size_t>(block.Length, room);
    const std::string_view bytes = file.substr(static_cast<std::size_t>(block.Offset), length);
    std::copy(bytes.begin(), bytes.end(), memory.begin() + block.Address);
  }
  PlacePlayer(memory, InitAddress(chosen), ay::SwapWord(chosen.Points.InterruptAddr));
  return memory;
}

}  // namespace play
