// The AY file a description was taken from. tunsnip's INI lines leave out
// what a player reads besides the song model (versions, channel maps, song
// and fade lengths); tunstitch takes them from the original instead.
#pragma once

#include <map>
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

// Sets each song's OriginalSong to the original's song it is. A song is the
// original's song with the same entry points, stack, registers and block
// addresses and the same bytes in those blocks (`bins` by BIN name,
// `original_bytes` the original's file); among several, the one of the same
// name, then one no other song took. A song left over is the one of the same
// name and the same entry points, stack, registers and block addresses whose
// bytes were edited. Position and name alone never match: songs reordered,
// dropped, added from another file or listed twice each find their own.
// Returns how many songs matched.
std::size_t MatchSongs(TStitchTune& tune, const ay::TAyImage& original,
                       std::string_view original_bytes,
                       const std::map<std::string, std::string>& bins);

// Every value the INI left unset is then the original's: versions, and each
// matched song's channel map, song and fade length.
void TakeFromOriginal(TStitchTune& tune, const ay::TAyImage& original);

// What the notice of an original taken says after "taken as the original: ":
// which songs matched which, and which matched none.
std::string TakenFromOriginal(const TStitchTune& tune);

// The values a new file gave the tune where neither the INI nor an original
// set them, and the keys that would set them; empty when there are none.
std::string FallenBack(const TStitchTune& tune);

}  // namespace stitch
