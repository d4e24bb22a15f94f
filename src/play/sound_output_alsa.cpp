// ALSA's PCM playback, blocking, at about a tenth of a second of latency:
// short enough that Ctrl-C stops the sound at once.
#include <alsa/asoundlib.h>

#include "play/sound_output.h"

namespace play {
namespace {

// The buffer length asked of ALSA, in microseconds; a Write blocks once about this much sound
// waits to be played.
constexpr unsigned kLatencyMicroseconds = 100000;

// ALSA prints its own lines for a device it cannot open; tunplay says why
// in one line of its own instead.
void Quiet(const char*, int, const char*, int, const char*, ...) {}

class AlsaOutput : public SoundOutput {
 public:
  // Owns the opened PCM handle from here on; the destructor closes it.
  AlsaOutput(snd_pcm_t* pcm, int channels, std::string name)
      : pcm_(pcm), channels_(channels), name_(std::move(name)) {}
  ~AlsaOutput() override { snd_pcm_close(pcm_); }

  common::Failed Write(std::span<const std::int16_t> samples) override {
    const std::int16_t* at = samples.data();
    // ALSA counts frames, not samples: 4410 stereo samples are 2205 frames.
    auto frames =
        static_cast<snd_pcm_sframes_t>(samples.size() / static_cast<std::size_t>(channels_));
    while (frames > 0) {
      // writei may take fewer frames than asked, so the loop moves on by what it took.
      snd_pcm_sframes_t written = snd_pcm_writei(pcm_, at, static_cast<snd_pcm_uframes_t>(frames));
      // An underrun or suspension comes back negative; snd_pcm_recover, told to stay silent, tries
      // to restart the stream, and on 0 the loop writes the same frames again.
      if (written < 0) written = snd_pcm_recover(pcm_, static_cast<int>(written), 1);
      if (written < 0) return Failed(static_cast<int>(written));
      at += written * channels_;
      frames -= written;
    }
    return std::nullopt;
  }

  common::Failed Finish() override {
    const int error = snd_pcm_drain(pcm_);
    return error < 0 ? Failed(error) : std::nullopt;
  }

  void Stop() override { snd_pcm_drop(pcm_); }

 private:
  common::Failed Failed(int error) const {
    return common::Failure{"", "sound output " + name_ + ": " + snd_strerror(error)};
  }

  snd_pcm_t* pcm_;
  int channels_;
  std::string name_;
};

}  // namespace

common::Result<std::unique_ptr<SoundOutput>> OpenSoundOutput(const std::string& device, int rate,
                                                             int channels) {
  const std::string name = device.empty() ? "default" : device;
  // Set before the open and for the whole process: ALSA's own messages go nowhere from then on.
  snd_lib_error_set_handler(Quiet);
  snd_pcm_t* pcm = nullptr;
  int error = snd_pcm_open(&pcm, name.c_str(), SND_PCM_STREAM_PLAYBACK, 0);
  if (error >= 0) {
    // 16-bit little-endian interleaved samples; the 1 lets ALSA resample when the device lacks the
    // rate.
    error = snd_pcm_set_params(pcm, SND_PCM_FORMAT_S16_LE, SND_PCM_ACCESS_RW_INTERLEAVED,
                               static_cast<unsigned>(channels), static_cast<unsigned>(rate), 1,
                               kLatencyMicroseconds);
    // A handle that opened but refused the format is closed here, since nothing else owns it.
    if (error < 0) snd_pcm_close(pcm);
  }
  if (error < 0) {
    return common::Failure{"", "no sound output: ALSA device " + name + ": " + snd_strerror(error) +
                                   "; write the song to a WAV file with -o OUT.wav instead"};
  }
  return std::unique_ptr<SoundOutput>(new AlsaOutput(pcm, channels, name));
}

}  // namespace play
