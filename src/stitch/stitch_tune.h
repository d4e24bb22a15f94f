// What an INI description says an AY file holds: the records that the INI
// reader fills and the layout turns into bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace stitch {

struct TStitchBlock {
  std::uint16_t Address = 0;
  std::string BinName;
  // Where its CodeStartAddr and CodeName lines stand, for messages.
  int AddressLine = 0;
  int NameLine = 0;
};

struct TStitchSong {
  std::string Name;
  std::uint16_t Stack = 0;
  std::uint8_t HighReg = 0;
  std::uint8_t LowReg = 0;
  std::uint16_t Init = 0;
  std::uint16_t Interrupt = 0;
  // In 1/50 s; 0, the default, leaves the length to the player.
  std::uint16_t SongLength = 0;
  std::uint16_t FadeLength = 0;
  std::vector<TStitchBlock> Blocks;
  // The song's NewSong line.
  int Line = 0;
};

struct TStitchTune {
  std::string Creator;
  std::string Misc;
  // Where the Creator and Misc lines stand (0 when not given), for messages.
  int CreatorLine = 0;
  int MiscLine = 0;
  std::uint8_t StartSong = 0;
  std::vector<TStitchSong> Songs;
};

}  // namespace stitch
