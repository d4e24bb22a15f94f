// Follows the same pointers as the loader, over bytes in memory; every read
// is checked against the end, so a damaged file gives nothing, never a crash.
#include "ay/ay_image.h"

#include <array>

namespace ay {
namespace {

// Only views the bytes; whatever it is built over has to outlive it.
class Bytes {
 public:
  explicit Bytes(std::string_view bytes) : bytes_(bytes) {}

  std::int32_t Size() const { return static_cast<std::int32_t>(bytes_.size()); }

  template <std::size_t N>
  std::optional<std::array<std::uint8_t, N>> Read(std::int64_t at) const {
    // The sum is taken in 64 bits, so a negative or far target fails instead of wrapping; with 20
    // bytes, Read<4>(18) fails because 18 + 4 > 20.
    if (at < 0 || at + static_cast<std::int64_t>(N) > Size()) return std::nullopt;
    std::array<std::uint8_t, N> field{};
    for (std::size_t i = 0; i < N; ++i) {
      field[i] = static_cast<std::uint8_t>(bytes_[static_cast<std::size_t>(at) + i]);
    }
    return field;
  }

  // The text from `at` to its 0 byte.
  std::optional<std::string> Text(std::int64_t at) const {
    // The text has to start inside the file and find a 0 byte before the end; the 0 byte is left
    // out of the result.
    if (at < 0 || at >= Size()) return std::nullopt;
    const std::size_t end = bytes_.find('\0', static_cast<std::size_t>(at));
    if (end == std::string_view::npos) return std::nullopt;
    return std::string(
        bytes_.substr(static_cast<std::size_t>(at), end - static_cast<std::size_t>(at)));
  }

 private:
  std::string_view bytes_;
};

// A field at 12 holding FF FE designates 12 + (−2) = 10.
std::int64_t Target(std::int64_t field_position, TWordField ref) {
  return field_position + SwapSmallInt(ref);
}

// Returns false at the first part that does not lie in the file; `song` may then be half filled,
// and ReadAyImage drops the whole image.
bool ReadSong(const Bytes& file, std::int64_t entry_at, TImageSong& song) {
  const auto entry_bytes = file.Read<TSongEntry::kSize>(entry_at);
  if (!entry_bytes) return false;
  const TSongEntry decoded = DecodeSongEntry(*entry_bytes);
  // NameRef is the entry's first field, so its position is the entry's own.
  song.NameAt = static_cast<std::int32_t>(Target(entry_at, decoded.NameRef));
  const auto name = file.Text(song.NameAt);
  const std::int64_t data_at = Target(entry_at + kSongDataRefAt, decoded.SongDataRef);
  const auto data = file.Read<TSongData::kSize>(data_at);
  if (!name || !data) return false;
  song.Name = *name;
  song.Data = DecodeSongData(*data);
  song.DataAt = static_cast<std::int32_t>(data_at);
  const std::int64_t points_at = Target(data_at + kPointsRefAt, song.Data.PointsRef);
  const auto points = file.Read<TSongPoints::kSize>(points_at);
  if (!points) return false;
  song.Points = DecodeSongPoints(*points);
  song.PointsAt = static_cast<std::int32_t>(points_at);
  std::int64_t entry = Target(data_at + kBlockListRefAt, song.Data.BlockListRef);
  song.ListAt = static_cast<std::int32_t>(entry);
  // Each turn reads one six-byte entry, but a 0 load address ends the list after only its own two
  // bytes.
  for (;; entry += static_cast<std::int64_t>(TBlockEntry::kSize)) {
    const auto load = file.Read<2>(entry);
    if (!load) return false;
    if (SwapWord(*load) == 0) return true;
    const auto rest = file.Read<4>(entry + 2);
    if (!rest) return false;
    TImageBlock block;
    block.Address = SwapWord(*load);
    const std::int64_t offset = Target(entry + kBlockDataRefAt, {(*rest)[2], (*rest)[3]});
    // A block whose bytes lie outside the file is one tunsnip cannot write.
    if (offset < 0 || offset > file.Size()) return false;
    // An offset equal to the file size passes, and its block is then cut to length 0.
    block.Offset = static_cast<std::int32_t>(offset);
    // Address FFF0h with a stored length of 40h is cut to 10h; because the offset lies within the
    // file, the second cut never goes negative here.
    block.Length = CutBlockLength(block.Address, SwapWord({(*rest)[0], (*rest)[1]}), block.Offset,
                                  file.Size());
    song.Blocks.push_back(block);
  }
}

}  // namespace

std::optional<TAyImage> ReadAyImage(std::string_view bytes) {
  const Bytes file(bytes);
  const auto header = file.Read<TAyHeader::kSize>(0);
  if (!header) return std::nullopt;
  TAyImage image;
  image.Header = DecodeHeader(*header);
  if (image.Header.Magic != kMagic || image.Header.FileType != kEmulType) return std::nullopt;
  image.AuthorAt = static_cast<std::int32_t>(Target(kAuthorRefAt, image.Header.AuthorRef));
  image.MiscAt = static_cast<std::int32_t>(Target(kMiscRefAt, image.Header.MiscRef));
  image.TableAt = static_cast<std::int32_t>(Target(kSongTableRefAt, image.Header.SongTableRef));
  const auto author = file.Text(image.AuthorAt);
  const auto misc = file.Text(image.MiscAt);
  if (!author || !misc) return std::nullopt;
  image.Author = *author;
  image.Misc = *misc;
  // The index runs to LastSongIndex inclusive, so 0 means one song and 255 means 256.
  for (int index = 0; index <= image.Header.LastSongIndex; ++index) {
    const std::int64_t entry_at =
        std::int64_t{image.TableAt} + index * static_cast<std::int64_t>(TSongEntry::kSize);
    // The song is appended before it is read, but a failure discards the whole image, so no
    // half-read song is ever returned.
    if (!ReadSong(file, entry_at, image.Songs.emplace_back())) return std::nullopt;
  }
  return image;
}

}  // namespace ay
