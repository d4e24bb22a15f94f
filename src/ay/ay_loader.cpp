// Walks the AY file's relative pointers in a fixed order of reads and seeks
// and builds the song model. Pointers are followed without range checks: a
// pointer that leads outside the file ends the run at the seek or the read.
#include "ay/ay_loader.h"

#include <array>
#include <deque>
#include <map>

#include "io/per_thread.h"

namespace ay {
namespace {

// Written by LoadAyFile only.
struct Loader {
  io::ByteFile ay_file;
  TAyHeader header;
  std::string author_text;
  std::string misc_text;
  std::vector<TSongName> song_names;
  std::vector<TSong> songs;
  // Every name and block list kept, and which was read at each place, for
  // songs that read the same place again. A deque never moves what it holds.
  std::deque<std::string> names;
  std::deque<TBlockList> block_lists;
  std::map<std::int32_t, const std::string*> names_read_at;
  std::map<std::int32_t, const TBlockList*> lists_read_at;
};

Loader& State() { return io::PerThread<Loader>::Current(); }

template <std::size_t N>
std::array<std::uint8_t, N> ReadBytes() {
  std::array<std::uint8_t, N> bytes{};
  io::ReadExact(State().ay_file, bytes, N);
  return bytes;
}

TWordField ReadWord() { return ReadBytes<2>(); }

// A text runs to its 0 byte, which is consumed; there is no length limit.
void ReadText(std::string& text) {
  text.clear();
  for (;;) {
    const std::uint8_t byte = ReadBytes<1>()[0];
    if (byte == 0) return;
    text.push_back(static_cast<char>(byte));
  }
}

// Seeks to the place the pointer designates and returns it. Positions are
// 32-bit: one past the top of a 2 GiB file wraps and the seek refuses it.
std::int32_t SeekRelative(std::int32_t field_position, TWordField ref) {
  const auto position = static_cast<std::int32_t>(std::int64_t{field_position} + SwapSmallInt(ref));
  io::SeekTo(State().ay_file, position);
  return position;
}

// The value read at `position`, or an equal one read there before. Every song
// still reads its own; only what is kept is shared.
template <typename T>
const T* KeepOnce(std::deque<T>& kept, std::map<std::int32_t, const T*>& read_at,
                  std::int32_t position, T&& value) {
  const T*& earlier = read_at[position];
  if (earlier == nullptr || *earlier != value) earlier = &kept.emplace_back(std::move(value));
  return earlier;
}

// `load_field` is the entry's load address, already read and not 0.
void ReadBlock(TBlockList& list, TWordField load_field) {
  const std::uint16_t address = SwapWord(load_field);
  list.BlockAddrs.push_back(address);

  const std::uint16_t stored_length = SwapWord(ReadWord());
  const TWordField data_ref = ReadWord();
  const std::int32_t ref_position = io::FilePosition(State().ay_file) - 2;
  const auto offset =
      static_cast<std::int32_t>(std::int64_t{ref_position} + SwapSmallInt(data_ref));
  list.BlockLengths.push_back(
      CutBlockLength(address, stored_length, offset, io::FileLength(State().ay_file)));
  list.BlockOffsets.push_back(offset);
}

void ReadSong(std::int32_t entry_position, const TSongEntry& entry) {
  const std::int32_t name_position = SeekRelative(entry_position, entry.NameRef);
  std::string name;
  ReadText(name);
  State().song_names.push_back(
      KeepOnce(State().names, State().names_read_at, name_position, std::move(name)));

  SeekRelative(entry_position + kSongDataRefAt, entry.SongDataRef);
  const TSongData data = DecodeSongData(ReadBytes<TSongData::kSize>());
  const std::int32_t data_position =
      io::FilePosition(State().ay_file) - static_cast<std::int32_t>(TSongData::kSize);

  SeekRelative(data_position + kPointsRefAt, data.PointsRef);
  const TSongPoints points = DecodeSongPoints(ReadBytes<TSongPoints::kSize>());
  TSong& song = State().songs.emplace_back();
  song.StackAddr = SwapWord(points.StackAddr);
  song.InitAddr = SwapWord(points.InitAddr);
  song.InterruptAddr = SwapWord(points.InterruptAddr);

  const std::int32_t list_position =
      SeekRelative(data_position + kBlockListRefAt, data.BlockListRef);
  song.HighRegByte = data.HighRegByte;
  song.LowRegByte = data.LowRegByte;
  TBlockList list;
  for (TWordField load = ReadWord(); SwapWord(load) != 0; load = ReadWord()) {
    ReadBlock(list, load);
  }
  song.BlockCount = static_cast<std::int32_t>(list.BlockAddrs.size());
  song.InitAddr = InitAddressOf(song.InitAddr, list.BlockAddrs.size(),
                                list.BlockAddrs.empty() ? 0 : list.BlockAddrs.front());
  song.Blocks =
      KeepOnce(State().block_lists, State().lists_read_at, list_position, std::move(list));
}

}  // namespace

const TAyHeader& AyHeader() { return State().header; }
const std::string& AuthorText() { return State().author_text; }
const std::string& MiscText() { return State().misc_text; }
const std::vector<TSongName>& SongNames() { return State().song_names; }
const std::vector<TSong>& Songs() { return State().songs; }
io::ByteFile& AyFile() { return State().ay_file; }

LoadResult LoadAyFile(std::string_view path) {
  Loader& loader = State();
  loader = Loader{};
  io::OpenInput(loader.ay_file, path);
  loader.header = DecodeHeader(ReadBytes<TAyHeader::kSize>());
  if (loader.header.Magic != kMagic) {
    io::WriteLine(io::StandardOutput(), "Error: Not .AY file");
    io::CloseFile(loader.ay_file);
    return LoadResult::kNotAy;
  }
  if (loader.header.FileType != kEmulType) {
    io::WriteLine(io::StandardOutput(), "Error: Not Z80 emulation .AY file");
    io::CloseFile(loader.ay_file);
    return LoadResult::kNotEmul;
  }
  SeekRelative(kAuthorRefAt, loader.header.AuthorRef);
  ReadText(loader.author_text);
  SeekRelative(kMiscRefAt, loader.header.MiscRef);
  ReadText(loader.misc_text);

  SeekRelative(kSongTableRefAt, loader.header.SongTableRef);
  for (int index = 0; index <= loader.header.LastSongIndex; ++index) {
    const TSongEntry entry = DecodeSongEntry(ReadBytes<TSongEntry::kSize>());
    const std::int32_t after_entry = io::FilePosition(loader.ay_file);
    ReadSong(after_entry - static_cast<std::int32_t>(TSongEntry::kSize), entry);
    io::SeekTo(loader.ay_file, after_entry);
  }
  return LoadResult::kLoaded;
}

void CloseAyFile() { io::CloseFile(State().ay_file); }

}  // namespace ay
