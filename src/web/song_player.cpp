// What the page's player worker calls: one song of an AY file's bytes,
// rendered by tunplay's core a block at a time while it plays, or whole as
// the WAV file tunplay writes for the same file and options.
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ay/ay_image.h"
#include "play/song_length.h"
#include "play/song_machine.h"
#include "play/song_memory.h"
#include "play/song_render.h"
#include "play/wav_header.h"
#include "play/z80_listing.h"

namespace {

using emscripten::val;

// A JavaScript Uint8Array's bytes, copied into the module.
std::string BytesOf(const val& array) {
  std::string bytes(array["length"].as<std::size_t>(), '\0');
  val(emscripten::typed_memory_view(bytes.size(), reinterpret_cast<std::uint8_t*>(bytes.data())))
      .call<void>("set", array);
  return bytes;
}

play::SoundOptions Options(int rate) {
  play::SoundOptions options;
  options.rate = rate;
  return options;
}

const ay::TSongData* SongData(const std::optional<ay::TAyImage>& image, int song) {
  if (!image || song < 0 || song >= static_cast<int>(image->Songs.size())) return nullptr;
  return &image->Songs[static_cast<std::size_t>(song)].Data;
}

// One song playing: stereo (A left, B centre, C right) at the page's rate,
// for the length and fade its file sets.
class SongPlayer {
 public:
  SongPlayer(const val& bytes, int song, int rate)
      : bytes_(BytesOf(bytes)), image_(ay::ReadAyImage(bytes_)), options_(Options(rate)) {
    const ay::TSongData* data = SongData(image_, song);
    if (data == nullptr) return;
    duration_ = play::SongDuration(*data, std::nullopt, rate);
    machine_ = std::make_unique<play::SongMachine>(*image_, bytes_, song, options_);
  }

  bool playable() const { return machine_ != nullptr; }
  double totalFrames() const { return static_cast<double>(duration_.samples); }

  // The next frames (at most `frames`; none at the end) as stereo floats.
  val render(int frames) {
    const std::uint64_t left = duration_.samples - done_;
    const auto count =
        static_cast<std::size_t>(std::min<std::uint64_t>(left, static_cast<std::uint64_t>(frames)));
    std::vector<std::int16_t> samples(count * 2);
    machine_->Render(samples);
    play::ApplyFade(samples, 2, done_, duration_);
    done_ += count;
    floats_.resize(samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i) floats_[i] = samples[i] / 32768.0F;
    return val(emscripten::typed_memory_view(floats_.size(), floats_.data())).call<val>("slice");
  }

  // Voices A, B, C and the beeper, as the page's toggles have them.
  void setMuted(bool a, bool b, bool c, bool beeper) { machine_->SetMuted({a, b, c, beeper}); }

  // Each voice's highest level since the last call, from 0 to 1.
  val peaks() {
    val list = val::array();
    for (const int peak : machine_->TakePeaks()) {
      list.call<void>("push", static_cast<double>(peak) / play::kFullLevel);
    }
    return list;
  }

 private:
  std::string bytes_;
  std::optional<ay::TAyImage> image_;
  play::SoundOptions options_;
  play::Duration duration_;
  std::unique_ptr<play::SongMachine> machine_;
  std::uint64_t done_ = 0;
  std::vector<float> floats_;
};

// The bytes `tunplay --song SONG --rate RATE -o OUT.wav` writes: the song's
// length and fade, stereo. Empty when the bytes hold no such song.
val WavFile(const val& array, int song, int rate) {
  const std::string bytes = BytesOf(array);
  const std::optional<ay::TAyImage> image = ay::ReadAyImage(bytes);
  const ay::TSongData* data = SongData(image, song);
  if (data == nullptr) return val::null();
  const play::SoundOptions options = Options(rate);
  const play::Duration duration = play::SongDuration(*data, std::nullopt, rate);
  if (duration.samples > play::MostWavSamples(2)) return val::null();
  std::string wav = play::WavHeader(2, rate, duration.samples);
  wav.reserve(wav.size() + static_cast<std::size_t>(duration.samples) * 4);
  play::SongMachine machine(*image, bytes, song, options);
  play::RenderSong(machine, duration, options,
                   [&wav](std::span<const std::int16_t> block, std::uint64_t) {
                     wav += play::WavSampleBytes(block);
                     return true;
                   });
  return val(emscripten::typed_memory_view(wav.size(),
                                           reinterpret_cast<const std::uint8_t*>(wav.data())))
      .call<val>("slice");
}

// The song's code as its machine holds it at the start: what its init and
// interrupt routines reach through calls and jumps, as text.
std::string CodeListing(const val& array, int song) {
  const std::string bytes = BytesOf(array);
  const std::optional<ay::TAyImage> image = ay::ReadAyImage(bytes);
  if (SongData(image, song) == nullptr) return "";
  const ay::TImageSong& chosen = image->Songs[static_cast<std::size_t>(song)];
  const play::Z80Memory memory = play::SongMemory(*image, bytes, song);
  std::vector<play::Z80Label> labels = {{play::InitAddress(chosen), "init"}};
  if (const std::uint16_t interrupt = ay::SwapWord(chosen.Points.InterruptAddr)) {
    labels.push_back({interrupt, "interrupt"});
  }
  std::vector<std::uint16_t> entries;
  for (const play::Z80Label& label : labels) entries.push_back(label.address);
  return play::ListingText(memory, play::CodeFrom(memory, entries), labels);
}

}  // namespace

EMSCRIPTEN_BINDINGS(tunplay) {
  emscripten::class_<SongPlayer>("SongPlayer")
      .constructor<val, int, int>()
      .function("playable", &SongPlayer::playable)
      .function("totalFrames", &SongPlayer::totalFrames)
      .function("render", &SongPlayer::render)
      .function("setMuted", &SongPlayer::setMuted)
      .function("peaks", &SongPlayer::peaks);
  emscripten::function("wavFile", &WavFile);
  emscripten::function("codeListing", &CodeListing);
}
