// A build with no sound library: every song goes to a WAV file.
#include "play/sound_output.h"

namespace play {

common::Result<std::unique_ptr<SoundOutput>> OpenSoundOutput(const std::string&, int, int) {
  return common::Failure{
      "",
      "no sound output: this tunplay was built without one; write the song to a WAV file "
      "with -o OUT.wav instead"};
}

}  // namespace play
