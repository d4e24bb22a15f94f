// What an INI description says an AY file holds: the records that the INI
// reader fills and the layout turns into bytes.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/failure.h"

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
  std::uint8_t HighRegByte = 0;
  std::uint8_t LowRegByte = 0;
  std::uint16_t Init = 0;
  std::uint16_t Interrupt = 0;
  // What the INI format of tunsnip does not hold: set by keys of their own,
  // else taken from the original AY file, else the defaults of a new file.
  // Lengths in 1/50 s; 0 leaves the length to the player.
  std::optional<std::uint16_t> SongLength;
  std::optional<std::uint16_t> FadeLength;
  std::optional<std::array<std::uint8_t, 4>> ChannelMap;
  std::vector<TStitchBlock> Blocks;
  // The song's NewSong line.
  int Line = 0;
  // The original's song this one was matched with, if any.
  std::optional<std::size_t> OriginalSong;
};

struct TStitchTune {
  std::string Creator;
  std::string Misc;
  // Where the Creator and Misc lines stand (0 when not given), for messages.
  int CreatorLine = 0;
  int MiscLine = 0;
  std::uint8_t StartSong = 0;
  // Set like a song's lengths; 0 means any player.
  std::optional<std::uint8_t> FileVersion;
  std::optional<std::uint8_t> PlayerVersion;
  std::vector<TStitchSong> Songs;
  // Lines the reader took one way that could be read another, with why.
  std::vector<common::Notice> Warnings;
};

}  // namespace stitch
