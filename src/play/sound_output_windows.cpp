// The waveOut API: a few buffers queued, each written when the device hands
// it back (an event says so).
#include <windows.h>
// After windows.h, whose types it uses.
#include <mmsystem.h>

#include <array>
#include <cstdlib>
#include <string>
#include <vector>

#include "play/sound_output.h"

namespace play {
namespace {

// Blocks queued at once: Write waits only when the buffer it is about to reuse is still playing.
constexpr std::size_t kBuffers = 4;

// An MMRESULT as the system's text for it.
std::string Said(MMRESULT result) {
  char text[MAXERRORLENGTH] = {};
  waveOutGetErrorTextA(result, text, sizeof text);
  return text;
}

class WaveOutput : public SoundOutput {
 public:
  WaveOutput(HWAVEOUT out, HANDLE done) : out_(out), done_(done) {}
  // waveOutReset hands back every queued buffer, so each prepared header can be unprepared before
  // the device is closed.
  ~WaveOutput() override {
    waveOutReset(out_);
    for (WAVEHDR& header : headers_) {
      if ((header.dwFlags & WHDR_PREPARED) != 0)
        waveOutUnprepareHeader(out_, &header, sizeof header);
    }
    waveOutClose(out_);
    CloseHandle(done_);
  }

  common::Failed Write(std::span<const std::int16_t> samples) override {
    WAVEHDR& header = headers_[next_];
    // The device may still be reading this buffer, which the assign below overwrites, so it waits
    // first.
    WaitFor(header);
    if ((header.dwFlags & WHDR_PREPARED) != 0) waveOutUnprepareHeader(out_, &header, sizeof header);
    std::vector<std::int16_t>& buffer = buffers_[next_];
    // Copied, because the device reads it after Write has returned.
    buffer.assign(samples.begin(), samples.end());
    // Cleared, so that no flag from its last round, such as WHDR_DONE, remains.
    header = WAVEHDR{};
    header.lpData = reinterpret_cast<LPSTR>(buffer.data());
    header.dwBufferLength = static_cast<DWORD>(buffer.size() * sizeof(std::int16_t));
    MMRESULT result = waveOutPrepareHeader(out_, &header, sizeof header);
    if (result == MMSYSERR_NOERROR) result = waveOutWrite(out_, &header, sizeof header);
    if (result != MMSYSERR_NOERROR) return common::Failure{"", "sound output: " + Said(result)};
    next_ = (next_ + 1) % kBuffers;
    return std::nullopt;
  }

  common::Failed Finish() override {
    // A header never prepared, or already done, passes at once.
    for (WAVEHDR& header : headers_) WaitFor(header);
    return std::nullopt;
  }

  void Stop() override { waveOutReset(out_); }

 private:
  // The event is auto-reset and signalled for whichever buffer finished, so the flags are tested
  // again after each wake; the 100 ms limit rechecks even when a signal was used up by an earlier
  // wait.
  void WaitFor(const WAVEHDR& header) {
    while ((header.dwFlags & WHDR_PREPARED) != 0 && (header.dwFlags & WHDR_DONE) == 0) {
      WaitForSingleObject(done_, 100);
    }
  }

  HWAVEOUT out_;
  HANDLE done_;
  std::array<WAVEHDR, kBuffers> headers_{};
  std::array<std::vector<std::int16_t>, kBuffers> buffers_;
  std::size_t next_ = 0;
};

}  // namespace

common::Result<std::unique_ptr<SoundOutput>> OpenSoundOutput(const std::string& device, int rate,
                                                             int channels) {
  UINT id = WAVE_MAPPER;
  if (!device.empty()) {
    char* end = nullptr;
    // A decimal number and nothing after it: '1' opens device 1, '1a' is refused.
    const unsigned long number = std::strtoul(device.c_str(), &end, 10);
    if (*end != '\0') {
      return common::Failure{
          "", "--device takes a sound device's number on Windows, not '" + device + "'"};
    }
    id = static_cast<UINT>(number);
  }
  WAVEFORMATEX format{};
  format.wFormatTag = WAVE_FORMAT_PCM;
  format.nChannels = static_cast<WORD>(channels);
  format.nSamplesPerSec = static_cast<DWORD>(rate);
  format.wBitsPerSample = 16;
  // Bytes per frame: 4 in stereo, so 176,400 bytes a second at 44,100 Hz.
  format.nBlockAlign = static_cast<WORD>(2 * channels);
  format.nAvgBytesPerSec = format.nSamplesPerSec * format.nBlockAlign;
  // The event waveOutOpen signals under CALLBACK_EVENT; closed below if the open fails, since
  // nothing owns it yet.
  HANDLE done = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  HWAVEOUT out = nullptr;
  const MMRESULT result =
      waveOutOpen(&out, id, &format, reinterpret_cast<DWORD_PTR>(done), 0, CALLBACK_EVENT);
  if (result != MMSYSERR_NOERROR) {
    CloseHandle(done);
    return common::Failure{"", "no sound output: " + Said(result) +
                                   "; write the song to a WAV file with -o OUT.wav instead"};
  }
  return std::unique_ptr<SoundOutput>(new WaveOutput(out, done));
}

}  // namespace play
