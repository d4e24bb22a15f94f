// Reads and checks the AY file and builds the song model.
#pragma once

#include <memory>
#include <string_view>

#include "ay/song_model.h"
#include "io/per_thread.h"

namespace ay {

enum class LoadResult { kLoaded, kNotAy, kNotEmul };

// Opens `path`, checks magic and type, and reads texts, song names and songs;
// no block data. kLoaded: the model is complete and AyFile() stays open.
// Otherwise the file is not of our kind, one console line says which way, and
// it is closed again. Any failing file or console operation ends the run.
LoadResult LoadAyFile(std::string_view path);

// Closes AyFile(). Ends the run on failure.
void CloseAyFile();

}  // namespace ay
