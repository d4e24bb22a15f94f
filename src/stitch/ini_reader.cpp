// The INI reader. Lines end in LF or CR LF; blank lines and lines that start
// with ";" are skipped; keys are matched in any letter case, with blanks
// around them and around unquoted values ignored.
#include "stitch/ini_reader.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <map>
#include <optional>
#include <vector>

namespace stitch {
namespace {

enum class Key {
  kCreator,
  kMisc,
  kStartSong,
  kAllCodeLength,
  kNewSong,
  kSongName,
  kStack,
  kAReg,
  kLowReg,
  kJpAddr,
  kIntAddr,
  kSongLength,
  kFadeLength,
  kCodeStartAddr,
  kCodeName,
};

enum class Scope { kHeader, kSong, kBlock };

struct KeyRule {
  std::string_view name;
  Key key;
  Scope scope;
  // What a number may be; 0 for keys that take no number.
  unsigned low = 0;
  unsigned high = 0;
};

constexpr std::array<KeyRule, 15> kKeys = {{
    {"Creator", Key::kCreator, Scope::kHeader},
    {"Misc", Key::kMisc, Scope::kHeader},
    {"StartSong", Key::kStartSong, Scope::kHeader, 0, 255},
    {"AllCodeLength", Key::kAllCodeLength, Scope::kHeader},
    {"NewSong", Key::kNewSong, Scope::kSong},
    {"SongName", Key::kSongName, Scope::kSong},
    {"Stack", Key::kStack, Scope::kSong, 0, 65535},
    {"AReg", Key::kAReg, Scope::kSong, 0, 255},
    {"LowReg", Key::kLowReg, Scope::kSong, 0, 255},
    {"JpAddr", Key::kJpAddr, Scope::kSong, 0, 65535},
    {"IntAddr", Key::kIntAddr, Scope::kSong, 0, 65535},
    {"SongLength", Key::kSongLength, Scope::kSong, 0, 65535},
    {"FadeLength", Key::kFadeLength, Scope::kSong, 0, 65535},
    {"CodeStartAddr", Key::kCodeStartAddr, Scope::kBlock, 1, 65535},
    {"CodeName", Key::kCodeName, Scope::kBlock},
}};

// The keys every song must have; SongLength and FadeLength may be left out.
constexpr std::array<Key, 6> kRequiredSongKeys = {Key::kSongName, Key::kStack,  Key::kAReg,
                                                  Key::kLowReg,   Key::kJpAddr, Key::kIntAddr};

constexpr std::size_t kMostSongs = 256;
// Past this a key is no block key: no list of blocks numbered without gaps
// gets there in a file that pointers of 32 KB can reach.
constexpr unsigned long kMostBlockNumber = 1000000;
// What tunsnip writes for an entry address of 27: no routine there.
constexpr unsigned kDummyAddress = 27;

struct Line {
  std::string_view text;  // without its line end
  std::string_view end;   // "\r\n", "\n" or nothing
  int number = 0;
};

// Hands out the lines of a text one by one, without a copy.
class Lines {
 public:
  explicit Lines(std::string_view text) : rest_(text) {}

  bool Next(Line& line) {
    if (rest_.empty()) return false;
    line.number = ++number_;
    const std::size_t feed = rest_.find('\n');
    if (feed == std::string_view::npos) {
      line.text = rest_;
      line.end = {};
      rest_ = {};
      return true;
    }
    const std::size_t end_at = feed > 0 && rest_[feed - 1] == '\r' ? feed - 1 : feed;
    line.text = rest_.substr(0, end_at);
    line.end = rest_.substr(end_at, feed + 1 - end_at);
    rest_.remove_prefix(feed + 1);
    return true;
  }

  // The number of the last line handed out.
  int Number() const { return number_; }

 private:
  std::string_view rest_;
  int number_ = 0;
};

bool IsBlank(char byte) { return byte == ' ' || byte == '\t'; }

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

bool SameLetters(std::string_view one, std::string_view other) {
  return one.size() == other.size() &&
         std::equal(one.begin(), one.end(), other.begin(), [](char a, char b) {
           return std::tolower(static_cast<unsigned char>(a)) ==
                  std::tolower(static_cast<unsigned char>(b));
         });
}

bool StartsWithLetters(std::string_view text, std::string_view start) {
  return text.size() >= start.size() && SameLetters(text.substr(0, start.size()), start);
}

// Decimal, or hexadecimal after "0x", "#" or "$". Nothing for anything else.
std::optional<unsigned long> ParseNumber(std::string_view text) {
  int base = 10;
  if (StartsWithLetters(text, "0x")) {
    text.remove_prefix(2);
    base = 16;
  } else if (!text.empty() && (text.front() == '#' || text.front() == '$')) {
    text.remove_prefix(1);
    base = 16;
  }
  if (text.empty()) return std::nullopt;
  unsigned long value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// A key as the line spelled it, for messages: "CodeName3=".
std::string Spelled(std::string_view key) { return std::string(key) + "="; }

class Reader {
 public:
  Reader(std::string_view text, const std::string& ini_name) : lines_(text), ini_name_(ini_name) {}

  Result<TStitchTune> Read() {
    for (Line line; lines_.Next(line);) {
      const std::string_view content = Trimmed(line.text);
      if (content.empty() || content.front() == ';') continue;
      if (Failed failed = ReadLine(line)) return *failed;
    }
    if (Failed failed = FinishSong()) return *failed;
    if (tune_.Songs.empty()) {
      return FailAt(lines_.Number(), "no NewSong= line: an AY file holds 1 to 256 songs");
    }
    return tune_;
  }

 private:
  StitchFailure FailAt(int line, const std::string& what) const {
    return StitchFailure{ini_name_ + ":" + std::to_string(line), what};
  }

  Failed ReadLine(const Line& line) {
    const std::size_t equals = line.text.find('=');
    if (equals == std::string_view::npos) {
      return FailAt(line.number,
                    "not a KEY=VALUE line: \"" + std::string(Trimmed(line.text)) + "\"");
    }
    const std::string_view key = Trimmed(line.text.substr(0, equals));
    const std::string_view value = line.text.substr(equals + 1);
    int block = 0;
    const KeyRule* rule = Find(key, block);
    if (rule == nullptr) {
      return FailAt(line.number, "unknown key " + Spelled(key) +
                                     " (a key the README lists, in any letter case)");
    }
    if (rule->key == Key::kNewSong) return StartSong(line, key, value);
    if (rule->scope == Scope::kHeader && song_) {
      return FailAt(line.number, Spelled(key) + " belongs before the first NewSong= line");
    }
    if (rule->scope != Scope::kHeader && !song_) {
      return FailAt(line.number, Spelled(key) + " comes before the first NewSong= line");
    }
    if (Failed failed = NoteOnce(line.number, key, rule->key, block)) return failed;

    switch (rule->key) {
      case Key::kCreator:
        tune_.CreatorLine = line.number;
        return ReadText(line, key, value, tune_.Creator);
      case Key::kMisc:
        tune_.MiscLine = line.number;
        return ReadText(line, key, value, tune_.Misc);
      case Key::kSongName:
        return ReadText(line, key, value, song_->Name);
      case Key::kAllCodeLength:
        if (!SameLetters(Trimmed(value), "AUTO")) {
          return FailAt(line.number, Spelled(key) + std::string(Trimmed(value)) +
                                         ": only AUTO is known (block lengths are the sizes "
                                         "of the BIN files)");
        }
        return std::nullopt;
      case Key::kCodeName: {
        const std::string_view name = Trimmed(value);
        if (name.empty()) return FailAt(line.number, Spelled(key) + " names no BIN file");
        blocks_[block].BinName = name;
        blocks_[block].NameLine = line.number;
        return std::nullopt;
      }
      default:
        return ReadNumber(line, key, *rule, value, block);
    }
  }

  // The key's entry in the table, and for a block key its number in `block`.
  static const KeyRule* Find(std::string_view key, int& block) {
    for (const KeyRule& rule : kKeys) {
      if (rule.scope != Scope::kBlock) {
        if (SameLetters(key, rule.name)) return &rule;
        continue;
      }
      if (!StartsWithLetters(key, rule.name)) continue;
      const std::string_view digits = key.substr(rule.name.size());
      // Block numbers count from 1, written plainly.
      if (digits.empty() || digits.front() == '0' ||
          !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        continue;
      }
      const std::optional<unsigned long> number = ParseNumber(digits);
      if (!number || *number > kMostBlockNumber) continue;
      block = static_cast<int>(*number);
      return &rule;
    }
    return nullptr;
  }

  Failed StartSong(const Line& line, std::string_view key, std::string_view value) {
    if (!SameLetters(Trimmed(value), "This")) {
      return FailAt(line.number, Spelled(key) + std::string(Trimmed(value)) +
                                     ": a song starts with NewSong=This");
    }
    if (Failed failed = FinishSong()) return failed;
    if (tune_.Songs.size() == kMostSongs) {
      return FailAt(line.number, "a 257th song: an AY file holds at most 256 songs");
    }
    song_ = TStitchSong{};
    song_->Line = line.number;
    seen_.clear();
    blocks_.clear();
    return std::nullopt;
  }

  // Every key once per scope: a second one would silently replace the first.
  Failed NoteOnce(int line, std::string_view key, Key which, int block) {
    const auto [where, first] = seen_.emplace(std::pair{which, block}, line);
    if (first) return std::nullopt;
    return FailAt(line, Spelled(key) + " is given twice " +
                            (song_ ? "in this song" : std::string("in the header")) +
                            " (first on line " + std::to_string(where->second) + ")");
  }

  // A quoted text is the bytes between the first and the last double quote;
  // a text that holds a line end goes on over the lines that follow, up to
  // the line that holds its closing quote.
  Failed ReadText(const Line& line, std::string_view key, std::string_view value,
                  std::string& text) {
    const std::string_view shown = Trimmed(value);
    if (shown.empty() || shown.front() != '"') {
      text = shown;
    } else {
      std::string_view rest = value.substr(value.find('"') + 1);
      const std::size_t closing = rest.rfind('"');
      if (closing != std::string_view::npos) {
        text = rest.substr(0, closing);
        if (!Trimmed(rest.substr(closing + 1)).empty()) {
          return FailAt(line.number, Spelled(key) + " has more after its closing double quote");
        }
      } else if (Failed failed = ReadOnwards(line, key, rest, text)) {
        return failed;
      }
    }
    if (text.find('\0') != std::string::npos) {
      return FailAt(line.number, Spelled(key) + " holds a 0 byte, which ends a text in an AY file");
    }
    return std::nullopt;
  }

  Failed ReadOnwards(const Line& line, std::string_view key, std::string_view start,
                     std::string& text) {
    text = start;
    text += line.end;
    for (Line more; lines_.Next(more);) {
      const std::size_t closing = more.text.rfind('"');
      if (closing == std::string_view::npos) {
        text += more.text;
        text += more.end;
        continue;
      }
      text += more.text.substr(0, closing);
      if (!Trimmed(more.text.substr(closing + 1)).empty()) {
        return FailAt(more.number, Spelled(key) + " has more after its closing double quote");
      }
      return std::nullopt;
    }
    return FailAt(line.number, Spelled(key) + " opens a double quote that no line closes");
  }

  Failed ReadNumber(const Line& line, std::string_view key, const KeyRule& rule,
                    std::string_view value, int block) {
    const std::string_view shown = Trimmed(value);
    std::optional<unsigned long> number = ParseNumber(shown);
    const bool entry_address = rule.key == Key::kJpAddr || rule.key == Key::kIntAddr;
    if (entry_address && SameLetters(shown, "DUMMY")) number = kDummyAddress;
    if (!number) {
      return FailAt(line.number, Spelled(key) + std::string(shown) + ": not a number" +
                                     (entry_address ? " or DUMMY" : "") +
                                     " (decimal, or hexadecimal as 0x8000, #8000 or $8000)");
    }
    if (*number < rule.low || *number > rule.high) {
      return FailAt(line.number, Spelled(key) + std::string(shown) + ": out of range " +
                                     std::to_string(rule.low) + " to " + std::to_string(rule.high));
    }
    const auto word = static_cast<std::uint16_t>(*number);
    const auto byte = static_cast<std::uint8_t>(*number);
    switch (rule.key) {
      case Key::kStartSong:
        tune_.StartSong = byte;
        break;
      case Key::kStack:
        song_->Stack = word;
        break;
      case Key::kAReg:
        song_->HighReg = byte;
        break;
      case Key::kLowReg:
        song_->LowReg = byte;
        break;
      case Key::kJpAddr:
        song_->Init = word;
        break;
      case Key::kIntAddr:
        song_->Interrupt = word;
        break;
      case Key::kSongLength:
        song_->SongLength = word;
        break;
      case Key::kFadeLength:
        song_->FadeLength = word;
        break;
      default:  // Key::kCodeStartAddr
        blocks_[block].Address = word;
        blocks_[block].AddressLine = line.number;
        break;
    }
    return std::nullopt;
  }

  // Checks the song now complete and keeps it.
  Failed FinishSong() {
    if (!song_) return std::nullopt;
    const int index = static_cast<int>(tune_.Songs.size());
    const std::string song_name =
        "song " + std::to_string(index) + " (from line " + std::to_string(song_->Line) + ")";
    for (const Key required : kRequiredSongKeys) {
      if (seen_.count({required, 0}) == 0) {
        const auto rule = std::find_if(kKeys.begin(), kKeys.end(),
                                       [required](const KeyRule& s) { return s.key == required; });
        return FailAt(song_->Line, song_name + " has no " + Spelled(rule->name) + " line");
      }
    }
    int expected = 1;
    for (const auto& [number, block] : blocks_) {
      const int line = std::max(block.AddressLine, block.NameLine);
      if (number != expected) {
        return FailAt(line, "CodeStartAddr" + std::to_string(number) + "/CodeName" +
                                std::to_string(number) + " in " + song_name + ": block " +
                                std::to_string(expected) +
                                " is missing (blocks are numbered 1, 2, ... without gaps)");
      }
      if (block.AddressLine == 0) {
        return FailAt(line, "CodeName" + std::to_string(number) + "= in " + song_name +
                                " has no CodeStartAddr" + std::to_string(number) + "=");
      }
      if (block.NameLine == 0) {
        return FailAt(line, "CodeStartAddr" + std::to_string(number) + "= in " + song_name +
                                " has no CodeName" + std::to_string(number) + "=");
      }
      song_->Blocks.push_back(block);
      ++expected;
    }
    tune_.Songs.push_back(std::move(*song_));
    song_.reset();
    return std::nullopt;
  }

  Lines lines_;
  const std::string& ini_name_;
  TStitchTune tune_;
  // The song being read, from its NewSong line on.
  std::optional<TStitchSong> song_;
  // The keys met in the current scope (block number 0 for the others), with their lines.
  std::map<std::pair<Key, int>, int> seen_;
  std::map<int, TStitchBlock> blocks_;
};

}  // namespace

Result<TStitchTune> ReadIni(std::string_view text, const std::string& ini_name) {
  return Reader(text, ini_name).Read();
}

}  // namespace stitch
