// The records of an AY file of the Z80-emulation kind, as they lie in the
// file, their decoding from raw bytes and their encoding back. Fields ending
// in Ref are relative pointers: they designate their own position plus their
// signed value.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "ay/byte_order.h"

namespace ay {

using TTag = std::array<std::uint8_t, 4>;

inline constexpr TTag kMagic = {'Z', 'X', 'A', 'Y'};
inline constexpr TTag kEmulType = {'E', 'M', 'U', 'L'};

// At position 0.
struct TAyHeader {
  static constexpr std::size_t kSize = 20;
  TTag Magic{};
  TTag FileType{};
  std::uint8_t FileVersion = 0;
  std::uint8_t PlayerVersion = 0;
  TWordField SpecialPlayerRef{};
  TWordField AuthorRef{};
  TWordField MiscRef{};
  std::uint8_t LastSongIndex = 0;
  std::uint8_t FirstSong = 0;
  TWordField SongTableRef{};
};

// Entry k of the song table lies 4 × k bytes after the first.
struct TSongEntry {
  static constexpr std::size_t kSize = 4;
  TWordField NameRef{};
  TWordField SongDataRef{};
};

struct TSongData {
  static constexpr std::size_t kSize = 14;
  std::array<std::uint8_t, 4> ChannelMap{};
  TWordField SongLength{};
  TWordField FadeLength{};
  std::uint8_t HighRegByte = 0;
  std::uint8_t LowRegByte = 0;
  TWordField PointsRef{};
  TWordField BlockListRef{};
};

struct TSongPoints {
  static constexpr std::size_t kSize = 6;
  TWordField StackAddr{};
  TWordField InitAddr{};
  TWordField InterruptAddr{};
};

// One entry of a block list; a LoadAddr of 0 ends the list instead.
struct TBlockEntry {
  static constexpr std::size_t kSize = 6;
  TWordField LoadAddr{};
  TWordField BlockLength{};
  TWordField BlockDataRef{};
};

// Field offsets inside the records, where a field's own position matters.
inline constexpr std::int32_t kAuthorRefAt = 12;
inline constexpr std::int32_t kMiscRefAt = 14;
inline constexpr std::int32_t kSongTableRefAt = 18;
inline constexpr std::int32_t kSongDataRefAt = 2;
inline constexpr std::int32_t kPointsRefAt = 10;
inline constexpr std::int32_t kBlockListRefAt = 12;
inline constexpr std::int32_t kBlockDataRefAt = 4;

// A relative pointer reaches from 32,768 bytes before its field to 32,767
// after it.
inline constexpr std::int32_t kReachBack = -32768;
inline constexpr std::int32_t kReachAhead = 32767;

// The header's SpecialPlayerRef, never followed: a file of its own may keep it
// 0, and its two 0 bytes then serve as an empty text.
inline constexpr std::int32_t kSpecialPlayerRefAt = 10;

// The Z80's address space: no block loads past its top, so no block holds
// more bytes than it minus the one address (0) no block starts at.
inline constexpr std::int64_t kAddressSpace = 0x10000;
inline constexpr std::size_t kMostBlockBytes = 65535;

// A block's length as the loader takes it: cut first at the top of the
// address space, then at the end of a file of `file_size` bytes. Past the
// end the difference is negative and its low 16 bits are kept on purpose:
// such a block's extraction then falls short.
constexpr std::uint16_t CutBlockLength(std::uint16_t address, std::uint16_t stored_length,
                                       std::int32_t offset, std::int32_t file_size) {
  std::int64_t length = stored_length;
  if (address + length > kAddressSpace) length = kAddressSpace - address;
  if (std::int64_t{file_size} < std::int64_t{offset} + length)
    length = file_size - std::int64_t{offset};
  return static_cast<std::uint16_t>(length);
}

// The address a song's init routine starts at: as stored, or the first
// block's load address where the stored one is 0 and there is a block (no
// block loads at 0, so only the first can stand in for it).
constexpr std::uint16_t InitAddressOf(std::uint16_t stored, std::size_t block_count,
                                      std::uint16_t first_block_address) {
  return stored == 0 && block_count > 0 ? first_block_address : stored;
}

TAyHeader DecodeHeader(std::span<const std::uint8_t, TAyHeader::kSize> bytes);
TSongEntry DecodeSongEntry(std::span<const std::uint8_t, TSongEntry::kSize> bytes);
TSongData DecodeSongData(std::span<const std::uint8_t, TSongData::kSize> bytes);
TSongPoints DecodeSongPoints(std::span<const std::uint8_t, TSongPoints::kSize> bytes);

// The records as they are stored, for a program that writes AY files.
std::array<std::uint8_t, TAyHeader::kSize> EncodeHeader(const TAyHeader& header);
std::array<std::uint8_t, TSongEntry::kSize> EncodeSongEntry(const TSongEntry& entry);
std::array<std::uint8_t, TSongData::kSize> EncodeSongData(const TSongData& data);
std::array<std::uint8_t, TSongPoints::kSize> EncodeSongPoints(const TSongPoints& points);
std::array<std::uint8_t, TBlockEntry::kSize> EncodeBlockEntry(const TBlockEntry& entry);

}  // namespace ay
