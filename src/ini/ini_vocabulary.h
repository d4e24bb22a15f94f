// The words of the INI description: what tunsnip writes and tunstitch reads,
// each spelled here once.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ini {

// The first line, followed by the argument tunsnip was given.
inline constexpr std::string_view kFirstLine = ";Tolvane INI file for ";
// Lines of this kind are comments to a reader.
inline constexpr char kCommentStart = ';';

// Keys, in the order tunsnip writes them.
inline constexpr std::string_view kCreator = "Creator";
inline constexpr std::string_view kMisc = "Misc";
inline constexpr std::string_view kStartSong = "StartSong";
inline constexpr std::string_view kAllCodeLength = "AllCodeLength";
inline constexpr std::string_view kNewSong = "NewSong";
inline constexpr std::string_view kSongName = "SongName";
inline constexpr std::string_view kStack = "Stack";
inline constexpr std::string_view kAReg = "AReg";
inline constexpr std::string_view kLowReg = "LowReg";
inline constexpr std::string_view kJpAddr = "JpAddr";
inline constexpr std::string_view kIntAddr = "IntAddr";
// Followed by the block's number, from 1.
inline constexpr std::string_view kCodeStartAddr = "CodeStartAddr";
inline constexpr std::string_view kCodeName = "CodeName";

// Keys tunstitch also reads, for what tunsnip's lines do not hold.
inline constexpr std::string_view kFileVersion = "FileVersion";
inline constexpr std::string_view kPlayerVersion = "PlayerVersion";
inline constexpr std::string_view kSongLength = "SongLength";
inline constexpr std::string_view kFadeLength = "FadeLength";
inline constexpr std::string_view kChannelMap = "ChannelMap";

// The only values of AllCodeLength and NewSong.
inline constexpr std::string_view kAuto = "AUTO";
inline constexpr std::string_view kThis = "This";

// An entry address of 27 stands for "no routine here" and is written DUMMY.
inline constexpr std::uint16_t kDummyAddress = 27;
inline constexpr std::string_view kDummy = "DUMMY";

inline constexpr char kQuote = '"';

// "key=value".
inline std::string KeyLine(std::string_view key, std::string_view value) {
  return std::string(key) + "=" + std::string(value);
}

// The text between two double quotes, unchanged.
inline std::string Quoted(std::string_view text) { return kQuote + std::string(text) + kQuote; }

// The decimal value, or DUMMY for 27, as the entry addresses are written.
inline std::string AddressText(std::uint16_t address) {
  return address == kDummyAddress ? std::string(kDummy) : std::to_string(address);
}

}  // namespace ini
