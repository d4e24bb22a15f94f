// tunplay's run: the file read (an AY file, or an INI description whose BIN
// files are built in memory as tunstitch builds them), one song rendered to
// the sound output or to a WAV file.
#pragma once

#include <functional>

#include "common/failure.h"
#include "play/play_request.h"

namespace play {

// Plays or writes the song. Stops between blocks of a twentieth of a second
// when an interruption is noted (the caller exits with its status); a WAV
// file is then not written at all. What a user should know of a build that
// went through is told before the song starts.
common::Failed RunTunplay(const PlayRequest& request,
                          const std::function<void(const common::Notice&)>& tell);

}  // namespace play
