#include "stitch/original.h"

#include "ini/ini_vocabulary.h"

namespace stitch {
namespace {

// Folder names end in "/" or, as a Windows user writes them, "\".
std::size_t NameStart(std::string_view path) {
  const std::size_t separator = path.find_last_of("/\\");
  return separator == std::string_view::npos ? 0 : separator + 1;
}

void Take(TStitchSong& song, const ay::TImageSong& original) {
  if (!song.ChannelMap) song.ChannelMap = original.Data.ChannelMap;
  if (!song.SongLength) song.SongLength = ay::SwapWord(original.Data.SongLength);
  if (!song.FadeLength) song.FadeLength = ay::SwapWord(original.Data.FadeLength);
}

}  // namespace

std::string OriginalBeside(std::string_view ini_text, const std::string& ini_name) {
  if (!ini_text.starts_with(ini::kFirstLine)) return {};
  std::string_view argument = ini_text.substr(ini::kFirstLine.size());
  argument = argument.substr(0, argument.find_first_of("\r\n"));
  const std::string_view name = argument.substr(NameStart(argument));
  if (name.empty()) return {};
  return ini_name.substr(0, NameStart(ini_name)) + std::string(name);
}

KnownTexts KnownTextsOf(const ay::TAyImage& original) {
  KnownTexts known{original.Author, original.Misc, {}};
  for (const ay::TImageSong& song : original.Songs) known.names.push_back(song.Name);
  return known;
}

SongMatch TakeFromOriginal(TStitchTune& tune, const ay::TAyImage& original) {
  if (!tune.FileVersion) tune.FileVersion = original.Header.FileVersion;
  if (!tune.PlayerVersion) tune.PlayerVersion = original.Header.PlayerVersion;
  SongMatch match;
  match.by_position = tune.Songs.size() == original.Songs.size();
  std::vector<bool> taken(original.Songs.size(), false);
  for (std::size_t s = 0; s < tune.Songs.size(); ++s) {
    TStitchSong& song = tune.Songs[s];
    std::size_t found = original.Songs.size();
    if (match.by_position) {
      found = s;
    } else {
      for (std::size_t o = 0; o < original.Songs.size() && found == original.Songs.size(); ++o) {
        if (!taken[o] && original.Songs[o].Name == song.Name) found = o;
      }
    }
    if (found == original.Songs.size()) continue;
    taken[found] = true;
    song.OriginalSong = static_cast<int>(found);
    Take(song, original.Songs[found]);
    ++match.matched;
  }
  return match;
}

}  // namespace stitch
