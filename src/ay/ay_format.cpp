// Decodes and encodes the raw records byte by byte, never by laying a struct
// over bytes.
#include "ay/ay_format.h"

namespace ay {
namespace {

// Copies N bytes starting at `at`, as they lie, with no reordering; `at` + N must not exceed the
// span, which holds for every call here because each decoder takes a fixed-size span and reads
// only offsets inside it, e.g. Take<2>(bytes, 18) on the 20-byte header takes bytes 18 and 19.
template <std::size_t N>
std::array<std::uint8_t, N> Take(std::span<const std::uint8_t> bytes, std::size_t at) {
  std::array<std::uint8_t, N> field{};
  for (std::size_t i = 0; i < N; ++i) field[i] = bytes[at + i];
  return field;
}

// Fills `bytes` from its start, one field after the other.
class Writer {
 public:
  // Put calls fill the span in the order they are made, so the call order alone decides each
  // field's offset.
  explicit Writer(std::span<std::uint8_t> bytes) : bytes_(bytes) {}
  template <std::size_t N>
  Writer& Put(const std::array<std::uint8_t, N>& field) {
    // `at_` only grows, and the span has to have room for every byte put; the encoders below size
    // their arrays to kSize, which is exactly the sum of their fields.
    for (const std::uint8_t byte : field) bytes_[at_++] = byte;
    return *this;
  }
  Writer& Put(std::uint8_t byte) {
    bytes_[at_++] = byte;
    return *this;
  }

 private:
  std::span<std::uint8_t> bytes_;
  std::size_t at_ = 0;
};

}  // namespace

// Offsets: magic 0, type 4, versions 8 and 9, refs at 10, 12 and 14, song counts 16 and 17, table
// ref 18. Word fields stay high byte first, to be read later with SwapWord or SwapSmallInt.
TAyHeader DecodeHeader(std::span<const std::uint8_t, TAyHeader::kSize> bytes) {
  TAyHeader header;
  header.Magic = Take<4>(bytes, 0);
  header.FileType = Take<4>(bytes, 4);
  header.FileVersion = bytes[8];
  header.PlayerVersion = bytes[9];
  header.SpecialPlayerRef = Take<2>(bytes, 10);
  header.AuthorRef = Take<2>(bytes, kAuthorRefAt);
  header.MiscRef = Take<2>(bytes, kMiscRefAt);
  header.LastSongIndex = bytes[16];
  header.FirstSong = bytes[17];
  header.SongTableRef = Take<2>(bytes, kSongTableRefAt);
  return header;
}

TSongEntry DecodeSongEntry(std::span<const std::uint8_t, TSongEntry::kSize> bytes) {
  return TSongEntry{Take<2>(bytes, 0), Take<2>(bytes, kSongDataRefAt)};
}

// Fourteen bytes: channel map 0–3, lengths at 4 and 6, register bytes 8 and 9, then the two refs
// at 10 and 12.
TSongData DecodeSongData(std::span<const std::uint8_t, TSongData::kSize> bytes) {
  TSongData data;
  data.ChannelMap = Take<4>(bytes, 0);
  data.SongLength = Take<2>(bytes, 4);
  data.FadeLength = Take<2>(bytes, 6);
  data.HighRegByte = bytes[8];
  data.LowRegByte = bytes[9];
  data.PointsRef = Take<2>(bytes, kPointsRefAt);
  data.BlockListRef = Take<2>(bytes, kBlockListRefAt);
  return data;
}

TSongPoints DecodeSongPoints(std::span<const std::uint8_t, TSongPoints::kSize> bytes) {
  return TSongPoints{Take<2>(bytes, 0), Take<2>(bytes, 2), Take<2>(bytes, 4)};
}

// Puts the fields in the same order DecodeHeader takes them, 4+4+1+1+2+2+2+1+1+2 = 20 bytes, so
// decoding what this returns gives back every field unchanged.
std::array<std::uint8_t, TAyHeader::kSize> EncodeHeader(const TAyHeader& header) {
  std::array<std::uint8_t, TAyHeader::kSize> bytes{};
  Writer(bytes)
      .Put(header.Magic)
      .Put(header.FileType)
      .Put(header.FileVersion)
      .Put(header.PlayerVersion)
      .Put(header.SpecialPlayerRef)
      .Put(header.AuthorRef)
      .Put(header.MiscRef)
      .Put(header.LastSongIndex)
      .Put(header.FirstSong)
      .Put(header.SongTableRef);
  return bytes;
}

std::array<std::uint8_t, TSongEntry::kSize> EncodeSongEntry(const TSongEntry& entry) {
  std::array<std::uint8_t, TSongEntry::kSize> bytes{};
  Writer(bytes).Put(entry.NameRef).Put(entry.SongDataRef);
  return bytes;
}

std::array<std::uint8_t, TSongData::kSize> EncodeSongData(const TSongData& data) {
  std::array<std::uint8_t, TSongData::kSize> bytes{};
  Writer(bytes)
      .Put(data.ChannelMap)
      .Put(data.SongLength)
      .Put(data.FadeLength)
      .Put(data.HighRegByte)
      .Put(data.LowRegByte)
      .Put(data.PointsRef)
      .Put(data.BlockListRef);
  return bytes;
}

std::array<std::uint8_t, TSongPoints::kSize> EncodeSongPoints(const TSongPoints& points) {
  std::array<std::uint8_t, TSongPoints::kSize> bytes{};
  Writer(bytes).Put(points.StackAddr).Put(points.InitAddr).Put(points.InterruptAddr);
  return bytes;
}

// Six bytes: load address, length, then the data ref at offset 4, where kBlockDataRefAt expects
// it.
std::array<std::uint8_t, TBlockEntry::kSize> EncodeBlockEntry(const TBlockEntry& entry) {
  std::array<std::uint8_t, TBlockEntry::kSize> bytes{};
  Writer(bytes).Put(entry.LoadAddr).Put(entry.BlockLength).Put(entry.BlockDataRef);
  return bytes;
}

}  // namespace ay
