// The AY file a description was taken from. tunsnip's INI lines leave out
// what a player reads besides the song model (versions, channel maps, song
// and fade lengths); tunstitch takes them from the original instead.
#pragma once

#include <string>
#include <string_view>

#include "ay/ay_image.h"
#include "stitch/ini_reader.h"
#include "stitch/stitch_tune.h"

namespace stitch {

// Where the original of the INI file `ini_name` lies when it is beside it:
// the file that the INI's first line names, in the INI file's own folder.
// Empty when the first line is not tunsnip's.
std::string OriginalBeside(std::string_view ini_text, const std::string& ini_name);

// The original's texts, for the reader to recognise them as tunsnip wrote them.
KnownTexts KnownTextsOf(const ay::TAyImage& original);

struct SongMatch {
  std::size_t matched = 0;
  bool by_position = false;
};

// Matches the tune's songs with the original's: by position when there are
// as many, else each with the first unmatched song of the same name. Every
// value the INI left unset is then the original's: versions, and each
// matched song's channel map, song and fade length.
SongMatch TakeFromOriginal(TStitchTune& tune, const ay::TAyImage& original);

}  // namespace stitch
