// A song's memory as the format's player machine lays it out before the
// song starts: #0000-#00FF #C9 (RET), #0100-#3FFF #FF, the rest #00, #FB
// (EI) at #0038, the song's blocks at their addresses (cut at 64 KB), and a
// small player at #0000 that calls the song's routines.
#pragma once

#include <cstdint>
#include <string_view>

#include "ay/ay_image.h"
#include "play/z80.h"

namespace play {

// Where the player starts: the processor's PC at the start.
inline constexpr std::uint16_t kPlayerAt = 0x0000;

// Where a song's init routine starts: its stored address, or for 0 its
// first block's.
std::uint16_t InitAddress(const ay::TImageSong& song);

// `file` holds the bytes `image` was read from; `song` is one of its songs.
Z80Memory SongMemory(const ay::TAyImage& image, std::string_view file, int song);

}  // namespace play
