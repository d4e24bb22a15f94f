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

#include "ini/ini_vocabulary.h"

namespace stitch {
namespace {

// Names each key the reader knows, whatever its spelling; ReadLine switches on it, and seen_ pairs
// it with a block number.
enum class Key {
  kCreator,
  kMisc,
  kStartSong,
  kFileVersion,
  kPlayerVersion,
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
  kChannelMap,
  kCodeStartAddr,
  kCodeName,
};

// Header keys must come before the first NewSong= line and song keys after it. Block keys carry a
// number after their name, as CodeName3, and also belong to a song.
enum class Scope { kHeader, kSong, kBlock };

// One row of kKeys: the spelling matched in any letter case, the key, its scope, and the inclusive
// range ReadNumber checks.
struct KeyRule {
  std::string_view name;
  Key key;
  Scope scope;
  // What a number may be; 0 for keys that take no number.
  unsigned low = 0;
  unsigned high = 0;
};

// Find walks these rows in order. CodeStartAddr's low bound of 1 refuses a block at address 0.
constexpr std::array<KeyRule, 18> kKeys = {{
    {ini::kCreator, Key::kCreator, Scope::kHeader},
    {ini::kMisc, Key::kMisc, Scope::kHeader},
    {ini::kStartSong, Key::kStartSong, Scope::kHeader, 0, 255},
    {ini::kFileVersion, Key::kFileVersion, Scope::kHeader, 0, 255},
    {ini::kPlayerVersion, Key::kPlayerVersion, Scope::kHeader, 0, 255},
    {ini::kAllCodeLength, Key::kAllCodeLength, Scope::kHeader},
    {ini::kNewSong, Key::kNewSong, Scope::kSong},
    {ini::kSongName, Key::kSongName, Scope::kSong},
    {ini::kStack, Key::kStack, Scope::kSong, 0, 65535},
    {ini::kAReg, Key::kAReg, Scope::kSong, 0, 255},
    {ini::kLowReg, Key::kLowReg, Scope::kSong, 0, 255},
    {ini::kJpAddr, Key::kJpAddr, Scope::kSong, 0, 65535},
    {ini::kIntAddr, Key::kIntAddr, Scope::kSong, 0, 65535},
    {ini::kSongLength, Key::kSongLength, Scope::kSong, 0, 65535},
    {ini::kFadeLength, Key::kFadeLength, Scope::kSong, 0, 65535},
    {ini::kChannelMap, Key::kChannelMap, Scope::kSong, 0, 255},
    {ini::kCodeStartAddr, Key::kCodeStartAddr, Scope::kBlock, 1, 65535},
    {ini::kCodeName, Key::kCodeName, Scope::kBlock},
}};

// The keys every song must have; SongLength and FadeLength may be left out.
constexpr std::array<Key, 6> kRequiredSongKeys = {Key::kSongName, Key::kStack,  Key::kAReg,
                                                  Key::kLowReg,   Key::kJpAddr, Key::kIntAddr};

// StartSong refuses a NewSong= line once this many songs are kept.
constexpr std::size_t kMostSongs = 256;
// Past this a key is no block key: no list of blocks numbered without gaps
// gets there in a file that pointers of 32 KB can reach.
constexpr unsigned long kMostBlockNumber = 1000000;

// Views into the read text, so the text must outlive each Line. from_here runs to the end of the
// whole text, which lets MatchKnown and SkipPast look past this line.
struct Line {
  std::string_view text;  // without its line end
  std::string_view end;   // "\r\n", "\n" or nothing
  int number = 0;
  // Where the line starts in the whole text, and what follows it there.
  std::size_t offset = 0;
  std::string_view from_here;
};

// Hands out the lines of a text one by one, without a copy.
class Lines {
 public:
  // size_ keeps the full length so that a line's offset is size_ minus what is left.
  explicit Lines(std::string_view text) : rest_(text), size_(text.size()) {}

  // Returns false once the text is used up, so a text that ends in LF yields no empty last line.
  // Only a CR right before an LF counts as line end; a lone CR stays in the text. Example:
  // "a\r\nb" gives "a" with end "\r\n", then "b" with no end.
  bool Next(Line& line) {
    if (rest_.empty()) return false;
    line.number = ++number_;
    line.offset = size_ - rest_.size();
    line.from_here = rest_;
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

  // Goes on after the first `bytes` bytes of `line`, which end with a line end.
  void SkipPast(const Line& line, std::size_t bytes) {
    const std::string_view skipped = line.from_here.substr(0, bytes);
    const auto feeds = static_cast<int>(std::count(skipped.begin(), skipped.end(), '\n'));
    number_ = line.number + feeds - (skipped.ends_with('\n') ? 1 : 0);
    rest_ = line.from_here.substr(bytes);
  }

 private:
  std::string_view rest_;
  std::size_t size_;
  int number_ = 0;
};

// Only space and tab are blanks; a CR kept in a line is not trimmed.
bool IsBlank(char byte) { return byte == ' ' || byte == '\t'; }

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// Lengths must match first. The casts to unsigned char keep bytes above 127 valid input for
// tolower.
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
  // "0x" is matched in any case, so "0X1f" is 31 and "$C000" is 49152. from_chars into an unsigned
  // type takes no sign. Any trailing byte, an empty rest, or a value too large for unsigned long
  // gives nothing.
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

// The three keys read by ReadText, which may be quoted and run over lines; WarnIfItCouldRunOn
// stops at the next of them.
bool IsTextKey(Key key) {
  return key == Key::kCreator || key == Key::kMisc || key == Key::kSongName;
}

// One pass over the lines. Header keys fill tune_ directly; song keys fill song_. Block keys fill
// blocks_, which FinishSong checks and moves into the song.
class Reader {
 public:
  // ini_name_ is kept by reference, so the name must outlive Read.
  Reader(std::string_view text, const std::string& ini_name, const KnownTexts* known)
      : lines_(text), ini_name_(ini_name), known_(known) {}

  // Only lines whose trimmed text starts with the comment character are skipped as comments. The
  // last song is kept by the FinishSong after the loop. An empty text has line number 0 and fails
  // without a line; a text of only comments fails at its last line.
  common::Result<TStitchTune> Read() {
    for (Line line; lines_.Next(line);) {
      const std::string_view content = Trimmed(line.text);
      if (content.empty() || content.front() == ini::kCommentStart) continue;
      if (common::Failed failed = ReadLine(line)) return *failed;
    }
    if (common::Failed failed = FinishSong()) return *failed;
    if (tune_.Songs.empty()) {
      const std::string what = "no NewSong= line: an AY file holds 1 to 256 songs";
      if (lines_.Number() == 0) return common::Failure{ini_name_, "is empty: " + what};
      return FailAt(lines_.Number(), what);
    }
    // Example: with 3 songs, StartSong=3 fails with "numbered 0 to 2"; with one song, StartSong=1
    // fails with "numbered 0, the only one".
    if (tune_.StartSong >= tune_.Songs.size()) {
      const std::size_t last = tune_.Songs.size() - 1;
      return FailAt(start_song_line_,
                    "StartSong=" + std::to_string(tune_.StartSong) + ": the songs are numbered 0" +
                        (last > 0 ? " to " + std::to_string(last) : std::string(", the only one")));
    }
    return tune_;
  }

 private:
  common::Failure FailAt(int line, const std::string& what) const {
    return common::Failure{ini_name_, what, line};
  }

  // Splits at the first '=', so a value may itself hold '='. The value is not trimmed here because
  // ReadText and ReadOnwards need its bytes as written.
  common::Failed ReadLine(const Line& line) {
    const std::size_t equals = line.text.find('=');
    if (equals == std::string_view::npos) {
      return FailAt(line.number,
                    "not a KEY=VALUE line: \"" + std::string(Trimmed(line.text)) + "\"");
    }
    const std::string_view key = Trimmed(line.text.substr(0, equals));
    const std::string_view value = line.text.substr(equals + 1);
    // Stays 0 for keys that are not block keys, which is how seen_ stores them.
    int block = 0;
    const KeyRule* rule = Find(key, block);
    if (rule == nullptr) {
      return FailAt(line.number, "unknown key " + Spelled(key) +
                                     " (the keys are in man tunstitch and the README, in any "
                                     "letter case)");
    }
    // NewSong= is handled before the scope and duplicate checks because it opens a new scope and
    // clears seen_.
    if (rule->key == Key::kNewSong) return StartSong(line, key, value);
    if (rule->scope == Scope::kHeader && song_) {
      return FailAt(line.number, Spelled(key) + " belongs before the first NewSong= line");
    }
    if (rule->scope != Scope::kHeader && !song_) {
      return FailAt(line.number, Spelled(key) + " comes before the first NewSong= line");
    }
    // A duplicate is refused before its value is looked at.
    if (common::Failed failed = NoteOnce(line.number, key, rule->key, block)) return failed;
    // A text's own check says why a 0 byte cannot stand in it.
    if (!IsTextKey(rule->key) && value.find('\0') != std::string_view::npos) {
      return FailAt(line.number, Spelled(key) + " holds a 0 byte, which no value may hold");
    }

    switch (rule->key) {
      case Key::kCreator:
        // The line is kept for later failures that concern this text.
        tune_.CreatorLine = line.number;
        return ReadText(line, *rule, key, value, Known(known_ ? known_->author : ""),
                        tune_.Creator);
      case Key::kMisc:
        tune_.MiscLine = line.number;
        return ReadText(line, *rule, key, value, Known(known_ ? known_->misc : ""), tune_.Misc);
      case Key::kSongName:
        return ReadText(line, *rule, key, value, KnownNames(), song_->Name);
      case Key::kChannelMap:
        return ReadChannelMap(line, key, value);
      case Key::kAllCodeLength:
        // The value must be AUTO in any case, and it sets nothing.
        if (!SameLetters(Trimmed(value), ini::kAuto)) {
          return FailAt(line.number, Spelled(key) + std::string(Trimmed(value)) +
                                         ": only AUTO is known (block lengths are the sizes "
                                         "of the BIN files)");
        }
        return std::nullopt;
      case Key::kCodeName: {
        const std::string_view name = Trimmed(value);
        if (name.empty()) return FailAt(line.number, Spelled(key) + " names no BIN file");
        // Creates the block entry if needed; FinishSong later insists on both its address and its
        // name.
        blocks_[block].BinName = name;
        blocks_[block].NameLine = line.number;
        return std::nullopt;
      }
      default:
        // Every key with a number range lands here.
        return ReadNumber(line, key, *rule, value, block);
    }
  }

  // The key's entry in the table, and for a block key its number in `block`.
  static const KeyRule* Find(std::string_view key, int& block) {
    // Whole names are compared for header and song rows. Block rows need their name as a prefix
    // followed by decimal digits with no leading 0: CodeName3 matches, while CodeName, CodeName03
    // and CodeName3x fall through to unknown. The cap on the number keeps the cast to int in
    // range.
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

  // The value must be This in any case. The previous song is finished first, so the count checked
  // includes it: with 256 kept, the next NewSong= fails. Clearing seen_ and blocks_ gives each
  // song its own once-only rule and block numbers.
  common::Failed StartSong(const Line& line, std::string_view key, std::string_view value) {
    if (!SameLetters(Trimmed(value), ini::kThis)) {
      return FailAt(line.number, Spelled(key) + std::string(Trimmed(value)) +
                                     ": a song starts with NewSong=This");
    }
    if (common::Failed failed = FinishSong()) return failed;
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
  common::Failed NoteOnce(int line, std::string_view key, Key which, int block) {
    // emplace keeps the first line when the pair is already there, so where->second names it.
    // CodeName1 and CodeName2 differ by block number and are not duplicates.
    const auto [where, first] = seen_.emplace(std::pair{which, block}, line);
    if (first) return std::nullopt;
    return FailAt(line, Spelled(key) + " is given twice " +
                            (song_ ? "in this song" : std::string("in the header")) +
                            " (first on line " + std::to_string(where->second) + ")");
  }

  // Gives one candidate when known texts were given, none otherwise.
  std::vector<std::string_view> Known(std::string_view text) const {
    if (!known_) return {};
    return {text};
  }

  // The original's song names, the one at this song's place first.
  std::vector<std::string_view> KnownNames() const {
    // The index is the count of songs kept so far, which is this song's place. Names equal to the
    // first are dropped. Example: names {A, B} for song 1 give {B, A}.
    std::vector<std::string_view> names;
    if (!known_) return names;
    const std::size_t index = tune_.Songs.size();
    if (index < known_->names.size()) names.push_back(known_->names[index]);
    for (const std::string_view name : known_->names) {
      if (names.empty() || name != names.front()) names.push_back(name);
    }
    return names;
  }

  // The known text whose line tunsnip would write exactly as `line` and
  // what follows it stand: the first of `candidates` that fits, else the
  // longest. Returns how many bytes its lines take, 0 when none fits.
  static std::size_t MatchKnown(const Line& line, std::string_view key_name,
                                const std::vector<std::string_view>& candidates,
                                std::string& text) {
    // Builds the exact line for each candidate from the table spelling of the key, so a key typed
    // in another case or with blanks never matches. The match must be followed by "\r\n", counted
    // in its size, or by the end of the text. A fitting first candidate wins at once; otherwise
    // the longest fitting one is kept. The text is untouched when none fits.
    std::size_t taken = 0;
    for (std::size_t c = 0; c < candidates.size(); ++c) {
      const std::string_view known = candidates[c];
      const std::string written = ini::KeyLine(key_name, ini::Quoted(known));
      std::string_view rest = line.from_here;
      if (!rest.starts_with(written)) continue;
      rest.remove_prefix(written.size());
      std::size_t size = written.size();
      if (rest.starts_with("\r\n")) {
        size += 2;
      } else if (!rest.empty()) {
        continue;
      }
      if (size > taken) {
        taken = size;
        text = known;
      }
      if (c == 0) break;
    }
    return taken;
  }

  // A quoted text is the bytes between the first and the last double quote;
  // a text that holds a line end goes on over the lines that follow, up to
  // the line that holds its closing quote.
  common::Failed ReadText(const Line& line, const KeyRule& rule, std::string_view key,
                          std::string_view value, const std::vector<std::string_view>& known,
                          std::string& text) {
    // A known match may span several lines; SkipPast moves the reader past all of them.
    if (const std::size_t taken = MatchKnown(line, rule.name, known, text)) {
      lines_.SkipPast(line, taken);
      return std::nullopt;
    }
    const std::string_view shown = Trimmed(value);
    if (shown.empty() || shown.front() != ini::kQuote) {
      // An unquoted value is the trimmed value as written, with nothing unescaped.
      text = shown;
      return NoZeroByte(line, key, text);
    }
    // Quotes inside are kept: the value "a "b" c" gives a "b" c. The search starts in the
    // untrimmed value, but only blanks can precede the first quote.
    const std::string_view rest = value.substr(value.find(ini::kQuote) + 1);
    const std::size_t closing = rest.rfind(ini::kQuote);
    if (closing == std::string_view::npos) {
      if (common::Failed failed = ReadOnwards(line, key, rest, text)) return failed;
      // By now the reader stands on the line that closed the quote, so its number names where the
      // text ends.
      Warn(line.number, Spelled(key) + " runs on to line " + std::to_string(lines_.Number()) +
                            ": its line ends are part of the text");
    } else {
      text = rest.substr(0, closing);
      // Only blanks may follow the closing quote.
      if (!Trimmed(rest.substr(closing + 1)).empty()) {
        return FailAt(line.number, Spelled(key) + " has more after its closing double quote");
      }
      WarnIfItCouldRunOn(line, key);
    }
    return NoZeroByte(line, key, text);
  }

  common::Failed NoZeroByte(const Line& line, std::string_view key, const std::string& text) const {
    if (text.find('\0') == std::string::npos) return std::nullopt;
    return FailAt(line.number, Spelled(key) + " holds a 0 byte, which ends a text in an AY file");
  }

  void Warn(int line, const std::string& what) {
    tune_.Warnings.push_back(common::Notice{ini_name_, "warning: " + what, line});
  }

  // A text whose own line closes it could also be one that holds a line end
  // and runs on to a later line ending in a double quote: tunsnip writes such
  // a text that way. The lines up to the next text tell.
  void WarnIfItCouldRunOn(const Line& line, std::string_view key) {
    // A copy of the reader looks ahead without moving the real one. The scan ends at the next text
    // key line, the first line ending in a quote, or the end of the text. At most one warning is
    // given.
    Lines ahead = lines_;
    for (Line next; ahead.Next(next);) {
      const std::string_view content = Trimmed(next.text);
      const std::size_t equals = content.find('=');
      int block = 0;
      const KeyRule* rule = equals == std::string_view::npos
                                ? nullptr
                                : Find(Trimmed(content.substr(0, equals)), block);
      if (rule != nullptr && IsTextKey(rule->key)) return;
      if (!content.empty() && content.back() == ini::kQuote) {
        Warn(line.number, Spelled(key) + " could also run on to line " +
                              std::to_string(next.number) +
                              ", which ends in a double quote; taken as it stands on its own line");
        return;
      }
      // Only a comment on the very next line is in doubt, since a later one follows lines that the
      // scan already found not to close a quote.
      if (next.number == line.number + 1 && !content.empty() &&
          content.front() == ini::kCommentStart) {
        Warn(next.number, "a comment line right after the " + Spelled(key) +
                              " text could be part of it; taken as a comment");
        return;
      }
    }
  }

  // Four numbers 0 to 255: the player's channels A, B, C and noise.
  common::Failed ReadChannelMap(const Line& line, std::string_view key, std::string_view value) {
    // Each of the first three numbers must be followed by a comma, and the fourth takes the rest.
    // So "0, 1 ,2,3" gives {0,1,2,3}, while "0,1,2,3,4" fails on "3,4". Missing commas and bad
    // numbers share one message.
    std::array<std::uint8_t, 4> map{};
    std::string_view rest = value;
    for (std::size_t c = 0; c < map.size(); ++c) {
      const std::size_t comma = c + 1 < map.size() ? rest.find(',') : rest.size();
      const std::optional<unsigned long> number = comma == std::string_view::npos
                                                      ? std::nullopt
                                                      : ParseNumber(Trimmed(rest.substr(0, comma)));
      if (!number || *number > 255) {
        return FailAt(line.number, Spelled(key) + std::string(Trimmed(value)) +
                                       ": four numbers 0 to 255 separated by commas, as 0,1,2,3");
      }
      map[c] = static_cast<std::uint8_t>(*number);
      // The min keeps the last step, where comma is the size of the rest, from removing past the
      // end.
      rest.remove_prefix(std::min(comma + 1, rest.size()));
    }
    song_->ChannelMap = map;
    return std::nullopt;
  }

  common::Failed ReadOnwards(const Line& line, std::string_view key, std::string_view start,
                             std::string& text) {
    // The text keeps each line's own line end bytes, and following lines are taken untrimmed.
    // Blank and comment lines inside the quote become part of the text. The last quote on the
    // first line that has one closes it. An opening line with no line end finds no more lines and
    // fails.
    text = start;
    text += line.end;
    for (Line more; lines_.Next(more);) {
      const std::size_t closing = more.text.rfind(ini::kQuote);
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

  common::Failed ReadNumber(const Line& line, std::string_view key, const KeyRule& rule,
                            std::string_view value, int block) {
    const std::string_view shown = Trimmed(value);
    std::optional<unsigned long> number = ParseNumber(shown);
    const bool entry_address = rule.key == Key::kJpAddr || rule.key == Key::kIntAddr;
    // DUMMY is accepted only for the two entry addresses and is then range-checked like any
    // number.
    if (entry_address && SameLetters(shown, ini::kDummy)) number = ini::kDummyAddress;
    if (!number) {
      return FailAt(line.number, Spelled(key) + std::string(shown) + ": not a number" +
                                     (entry_address ? " or DUMMY" : "") +
                                     " (decimal, or hexadecimal as 0x8000, #8000 or $8000)");
    }
    // The range is checked before the casts, so an in-range value loses no bits. Example: AReg=256
    // fails with range 0 to 255.
    if (*number < rule.low || *number > rule.high) {
      return FailAt(line.number, Spelled(key) + std::string(shown) + ": out of range " +
                                     std::to_string(rule.low) + " to " + std::to_string(rule.high));
    }
    const auto word = static_cast<std::uint16_t>(*number);
    const auto byte = static_cast<std::uint8_t>(*number);
    switch (rule.key) {
      case Key::kStartSong:
        tune_.StartSong = byte;
        // Kept for Read's final check against the number of songs.
        start_song_line_ = line.number;
        break;
      case Key::kFileVersion:
        tune_.FileVersion = byte;
        break;
      case Key::kPlayerVersion:
        tune_.PlayerVersion = byte;
        break;
      case Key::kStack:
        song_->Stack = word;
        break;
      case Key::kAReg:
        song_->HighRegByte = byte;
        break;
      case Key::kLowReg:
        song_->LowRegByte = byte;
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
        // Text keys, ChannelMap, CodeName, AllCodeLength and NewSong never get here, which leaves
        // CodeStartAddr.
        blocks_[block].Address = word;
        blocks_[block].AddressLine = line.number;
        break;
    }
    return std::nullopt;
  }

  // Checks the song now complete and keeps it.
  common::Failed FinishSong() {
    // Before the first NewSong= there is no song, and nothing is checked.
    if (!song_) return std::nullopt;
    const int index = static_cast<int>(tune_.Songs.size());
    const std::string song_name =
        "song " + std::to_string(index) + " (from line " + std::to_string(song_->Line) + ")";
    for (const Key required : kRequiredSongKeys) {
      // Song keys are stored with block number 0.
      if (seen_.count({required, 0}) == 0) {
        // Every required key has a row in kKeys, so rule points at a row.
        const auto rule = std::find_if(kKeys.begin(), kKeys.end(),
                                       [required](const KeyRule& s) { return s.key == required; });
        return FailAt(song_->Line, song_name + " has no " + Spelled(rule->name) + " line");
      }
    }
    // blocks_ is ordered by number, so counting from 1 finds the first gap. Example: blocks 1, 2
    // and 4 fail at block 4 with "block 3 is missing".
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
  const KnownTexts* known_;
  TStitchTune tune_;
  // Stays 0 until a StartSong= line is read.
  int start_song_line_ = 0;
  // The song being read, from its NewSong line on.
  std::optional<TStitchSong> song_;
  // The keys met in the current scope (block number 0 for the others), with their lines.
  std::map<std::pair<Key, int>, int> seen_;
  // The current song's blocks by number; a block appears at its first CodeName or CodeStartAddr
  // line.
  std::map<int, TStitchBlock> blocks_;
};

}  // namespace

common::Result<TStitchTune> ReadIni(std::string_view text, const std::string& ini_name,
                                    const KnownTexts* known) {
  // The Reader is built and used in one expression. When known is null, no text is matched against
  // known ones.
  return Reader(text, ini_name, known).Read();
}

}  // namespace stitch
