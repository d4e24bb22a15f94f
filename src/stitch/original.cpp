/*
 * Finds the AY file a tunsnip INI description was taken from, pairs each described song with one
 * of that file's songs, and fills the values the INI left unset from it. OriginalBeside turns the
 * INI's first line into a path in the INI's own folder, and KnownTextsOf hands the original's
 * texts to the INI reader. MatchSongs sets each TStitchSong's OriginalSong. TakeFromOriginal reads
 * that index, so it must run after MatchSongs. TakenFromOriginal and FallenBack phrase the notices
 * that say which values came from the original and which fell back to a new file's.
 */
#include "stitch/original.h"

#include <functional>
#include <vector>

#include "ini/ini_vocabulary.h"

namespace stitch {
namespace {

// Folder names end in "/" or, as a Windows user writes them, "\".
std::size_t NameStart(std::string_view path) {
  // Either separator counts, so a mixed path still splits at its last separator: "a/b\\c.ay" has
  // its last separator at 3 and its name starting at 4. A path with neither separator is all name.
  const std::size_t separator = path.find_last_of("/\\");
  return separator == std::string_view::npos ? 0 : separator + 1;
}

// Only fields the INI left unset are filled. The two lengths go through SwapWord, as the image
// keeps its words, while the channel map is copied as it stands.
void Take(TStitchSong& song, const ay::TImageSong& original) {
  if (!song.ChannelMap) song.ChannelMap = original.Data.ChannelMap;
  if (!song.SongLength) song.SongLength = ay::SwapWord(original.Data.SongLength);
  if (!song.FadeLength) song.FadeLength = ay::SwapWord(original.Data.FadeLength);
}

// Where the song starts, runs and keeps its stack, and where its blocks load.
bool SameShape(const TStitchSong& song, const ay::TImageSong& original) {
  // The original's init address is first put through InitAddressOf, with its block count and first
  // block's address (0 when it has no blocks). The block counts are compared before the loop
  // below, so that loop and SameBytes may index original.Blocks by the song's block index.
  if (song.Stack != ay::SwapWord(original.Points.StackAddr) ||
      song.Init != ay::InitAddressOf(ay::SwapWord(original.Points.InitAddr), original.Blocks.size(),
                                     original.Blocks.empty() ? 0 : original.Blocks[0].Address) ||
      song.Interrupt != ay::SwapWord(original.Points.InterruptAddr) ||
      song.HighRegByte != original.Data.HighRegByte ||
      song.LowRegByte != original.Data.LowRegByte || song.Blocks.size() != original.Blocks.size()) {
    return false;
  }
  for (std::size_t b = 0; b < song.Blocks.size(); ++b) {
    if (song.Blocks[b].Address != original.Blocks[b].Address) return false;
  }
  return true;
}

bool SameBytes(const TStitchSong& song, const ay::TImageSong& original,
               std::string_view original_bytes, const std::map<std::string, std::string>& bins) {
  // This relies on SameShape having found the block counts equal. A block whose BIN name is not in
  // `bins` fails the match, and so does one whose bytes differ from the original file's slice at
  // that block's offset and length.
  for (std::size_t b = 0; b < song.Blocks.size(); ++b) {
    const ay::TImageBlock& block = original.Blocks[b];
    const auto bin = bins.find(song.Blocks[b].BinName);
    if (bin == bins.end() ||
        bin->second !=
            original_bytes.substr(static_cast<std::size_t>(block.Offset), block.Length)) {
      return false;
    }
  }
  return true;
}

// {"a", "b", "c"} gives "a, b and c"; one word gives itself, and no words give an empty string.
std::string Join(const std::vector<std::string>& words) {
  std::string joined;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (i > 0) joined += i + 1 == words.size() ? " and " : ", ";
    joined += words[i];
  }
  return joined;
}

}  // namespace

// Only the last path part of the first line's argument is kept, so the original is looked for
// beside the INI wherever it once lay. For example, an INI named "tunes/x.ini" whose argument is
// "old\\x.ay" gives "tunes/x.ay". The result is empty without tunsnip's first line, or when the
// argument ends in a separator.
std::string OriginalBeside(std::string_view ini_text, const std::string& ini_name) {
  if (!ini_text.starts_with(ini::kFirstLine)) return {};
  std::string_view argument = ini_text.substr(ini::kFirstLine.size());
  argument = argument.substr(0, argument.find_first_of("\r\n"));
  const std::string_view name = argument.substr(NameStart(argument));
  if (name.empty()) return {};
  return ini_name.substr(0, NameStart(ini_name)) + std::string(name);
}

// The song names follow the original's song order.
KnownTexts KnownTextsOf(const ay::TAyImage& original) {
  KnownTexts known{original.Author, original.Misc, {}};
  for (const ay::TImageSong& song : original.Songs) known.names.push_back(song.Name);
  return known;
}

std::size_t MatchSongs(TStitchTune& tune, const ay::TAyImage& original,
                       std::string_view original_bytes,
                       const std::map<std::string, std::string>& bins) {
  using Test = std::function<bool(const TStitchSong&, const ay::TImageSong&)>;
  // SameShape runs first, so SameBytes only ever sees equal block counts.
  const Test same_song = [&](const TStitchSong& song, const ay::TImageSong& was) {
    return SameShape(song, was) && SameBytes(song, was, original_bytes, bins);
  };
  const Test same_name = [](const TStitchSong& song, const ay::TImageSong& was) {
    return song.Name == was.Name;
  };
  // The tests grow weaker pass by pass: same name and same song, then same song, then same name
  // and shape with edited bytes. A song matched in an earlier pass is skipped in the later ones.
  const std::vector<Test> passes = {
      [&](const TStitchSong& song, const ay::TImageSong& was) {
        return same_name(song, was) && same_song(song, was);
      },
      same_song,
      [&](const TStitchSong& song, const ay::TImageSong& was) {
        return same_name(song, was) && SameShape(song, was);
      },
  };
  // The reset lets a repeated call start fresh instead of keeping earlier matches.
  for (TStitchSong& song : tune.Songs) song.OriginalSong.reset();
  // `taken` is shared across all passes, so a later pass still prefers originals that no earlier
  // pass claimed.
  std::vector<bool> taken(original.Songs.size(), false);
  std::size_t matched = 0;
  for (const Test& matches : passes) {
    for (TStitchSong& song : tune.Songs) {
      if (song.OriginalSong) continue;
      // A song the INI lists twice is that song twice: it may be taken again,
      // but only when no other song fits.
      std::optional<std::size_t> again;
      // The first untaken fit in original order wins; failing that, the first fit already taken is
      // remembered. If two INI songs both fit only original song 2, the first takes 2, and the
      // second finds it taken and takes 2 again.
      for (std::size_t o = 0; o < original.Songs.size(); ++o) {
        if (!matches(song, original.Songs[o])) continue;
        if (!taken[o]) {
          song.OriginalSong = o;
          break;
        }
        if (!again) again = o;
      }
      if (!song.OriginalSong) song.OriginalSong = again;
      if (!song.OriginalSong) continue;
      taken[*song.OriginalSong] = true;
      ++matched;
    }
  }
  // This counts INI songs, not distinct originals, so the duplicate above counts twice.
  return matched;
}

void TakeFromOriginal(TStitchTune& tune, const ay::TAyImage& original) {
  // The versions are taken even when no song matched, as long as the INI left them unset.
  if (!tune.FileVersion) tune.FileVersion = original.Header.FileVersion;
  if (!tune.PlayerVersion) tune.PlayerVersion = original.Header.PlayerVersion;
  for (TStitchSong& song : tune.Songs) {
    if (song.OriginalSong) Take(song, original.Songs[*song.OriginalSong]);
  }
}

// `s` is the INI song's index and the counterpart is an original's index. INI songs 0 and 1
// matching originals 1 and 0 give "...2 of 2 songs; song 0 is its song 1 and song 1 is its song
// 0".
std::string TakenFromOriginal(const TStitchTune& tune) {
  std::vector<std::string> moved;
  std::vector<std::string> none;
  std::size_t matched = 0;
  for (std::size_t s = 0; s < tune.Songs.size(); ++s) {
    const std::optional<std::size_t> counterpart = tune.Songs[s].OriginalSong;
    if (!counterpart) {
      none.push_back(std::to_string(s));
      continue;
    }
    ++matched;
    if (*counterpart != s) {
      moved.push_back("song " + std::to_string(s) + " is its song " + std::to_string(*counterpart));
    }
  }
  std::string said = "versions, and the channel map, song and fade length of " +
                     std::to_string(matched) + " of " + std::to_string(tune.Songs.size()) +
                     " songs";
  if (moved.empty() && none.empty()) return said + ", each in its place";
  if (!moved.empty()) said += "; " + Join(moved);
  if (!none.empty()) {
    // With songs 2 and 3 unmatched, this adds "; songs 2 and 3 are none of its songs and take a
    // new file's values".
    said +=
        "; song" + std::string(none.size() > 1 ? "s " : " ") + Join(none) +
        (none.size() > 1 ? " are none of its songs and take" : " is none of its songs and takes") +
        " a new file's values";
  }
  return said;
}

// Each value group joins the notice once, with only its unset keys, each followed by "=". A song
// key is listed once however many songs leave it unset.
std::string FallenBack(const TStitchTune& tune) {
  std::vector<std::string> values;
  std::vector<std::string> keys;
  // Each key's value fell back where it is unset.
  const auto fell = [&](std::string_view value,
                        std::vector<std::pair<std::string_view, bool>> keys_unset) {
    bool fallen = false;
    for (const auto& [key, unset] : keys_unset) {
      if (unset) keys.push_back(std::string(key) + "=");
      fallen = fallen || unset;
    }
    if (fallen) values.emplace_back(value);
  };
  const auto any_song = [&tune](auto unset) {
    for (const TStitchSong& song : tune.Songs) {
      if (unset(song)) return true;
    }
    return false;
  };
  fell("versions",
       {{ini::kFileVersion, !tune.FileVersion}, {ini::kPlayerVersion, !tune.PlayerVersion}});
  fell("channel maps",
       {{ini::kChannelMap, any_song([](const TStitchSong& song) { return !song.ChannelMap; })}});
  fell("song lengths",
       {{ini::kSongLength, any_song([](const TStitchSong& song) { return !song.SongLength; })}});
  fell("fade lengths",
       {{ini::kFadeLength, any_song([](const TStitchSong& song) { return !song.FadeLength; })}});
  // An empty result tells FallenBackNotice that nothing fell back.
  if (values.empty()) return {};
  return Join(values) + " take a new file's values; to keep the original's, name it with " +
         "--original FILE, or set " + Join(keys);
}

}  // namespace stitch
