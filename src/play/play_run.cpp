/*
 * Carries out one tunplay request. It reads the tune, either from an AY file or by laying out an
 * INI description in memory, and checks the bytes as an AY image. It then picks the song and its
 * duration, opens a sink, and renders the song block by block into it. The sink is the sound
 * output, standard output, or a WAV file that is committed only at Finish. A WAV header carries
 * the full sample count, so the duration is settled before anything is opened. Notices gathered
 * while reading reach the caller even when reading fails.
 */
#include "play/play_run.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <memory>
#include <span>
#include <string>

#include "ay/ay_image.h"
#include "common/command_line.h"
#include "common/output_place.h"
#include "common/printable_text.h"
#include "io/interruption.h"
#include "io/terminal.h"
#include "io/whole_files.h"
#include "play/song_length.h"
#include "play/song_machine.h"
#include "play/song_render.h"
#include "play/sound_output.h"
#include "play/wav_header.h"
#include "stitch/stitch_inputs.h"

namespace play {
namespace {

// No AY file comes near this; it keeps a name that leads to a device from
// filling the memory.
constexpr std::size_t kMostAyBytes = std::size_t{64} << 20;

// Keeps the bytes together with the image read from them, because SongMachine is given both.
struct Tune {
  std::string bytes;
  ay::TAyImage image;
  std::vector<std::string> inputs;  // every file it was read from
};

// Compares the last four characters without regard to case: "tune.INI" matches, while "ini" is too
// short to match.
bool NamesAnIni(const std::string& name) {
  if (name.size() < 4) return false;
  std::string extension = name.substr(name.size() - 4);
  for (char& letter : extension)
    letter = static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
  return extension == ".ini";
}

common::Result<Tune> ReadTune(const PlayRequest& request, std::vector<common::Notice>& notices) {
  Tune tune;
  const std::string& name = request.file;
  tune.inputs.push_back(name);
  if (NamesAnIni(name)) {
    // The fourth field carries standard output's name only when the WAV goes there; otherwise it
    // is empty.
    common::Result<stitch::Description> description = stitch::ReadStitchInputs(
        {name, stitch::OriginalChoice::kBeside, "",
         request.output == common::kStandardOutput ? std::string(common::kStandardOutput) : ""},
        notices);
    if (!description.ok()) return description.failure();
    // Each BIN and the original named by the description count as inputs, so RefuseOutput never
    // lets the WAV overwrite any of them.
    for (const auto& [bin, bytes] : description.value().bins) tune.inputs.push_back(bin);
    if (description.value().original_name)
      tune.inputs.push_back(*description.value().original_name);
    common::Result<std::string> built = stitch::LayOutDescription(description.value());
    if (!built.ok()) return built.failure();
    tune.bytes = std::move(built.value());
  } else {
    if (request.output == common::kStandardOutput && io::IsStandardOutput(name)) {
      return common::Failure{name, "is where standard output goes; nothing written"};
    }
    // The cap stops a name that leads to a device or an endless stream at 64 MiB instead of
    // reading on.
    if (const auto error = io::ReadWholeFile(name, tune.bytes, kMostAyBytes)) {
      if (io::SaysTooLarge(*error)) {
        return common::Failure{name, "holds more than 64 MiB; no AY file is that large"};
      }
      return common::Failure{name, "cannot read: " + error->text};
    }
  }
  // When no image is read, the leading bytes pick the message: a missing ZXAY tag, a type other
  // than EMUL, or else a damaged layout.
  std::optional<ay::TAyImage> image = ay::ReadAyImage(tune.bytes);
  if (!image) {
    const std::string_view bytes = tune.bytes;
    // substr clamps, so a file shorter than four bytes simply fails this test. Reaching the next
    // test means at least four bytes are present, so substr(4, 4) cannot throw.
    if (bytes.substr(0, 4) != "ZXAY") {
      return common::Failure{name,
                             "is not an AY file (it does not begin with ZXAY); an INI "
                             "description is played when its name ends in .INI"};
    }
    if (bytes.substr(4, 4) != "EMUL") {
      return common::Failure{name, "is an AY file, but not of the Z80-emulation kind (EMUL)"};
    }
    return common::Failure{name, "is damaged: a pointer or a block leads outside the file"};
  }
  tune.image = std::move(*image);
  return tune;
}

// Where the samples go: a WAV file, standard output, or the sound output.
class Sink {
 public:
  virtual ~Sink() = default;
  // Write is called once per block of interleaved samples. RunTunplay calls Finish once, and only
  // after every block went through.
  virtual common::Failed Write(std::span<const std::int16_t> samples) = 0;
  virtual common::Failed Finish() = 0;
};

class WavFile : public Sink {
 public:
  WavFile(std::string name, bool replace) : name_(std::move(name)), replace_(replace) {}
  // Must come before any Write, since the header has to lead the file.
  common::Failed Open(const std::string& header) {
    if (const auto error = file_.Open(name_)) return Failed(*error);
    return Write(header);
  }
  common::Failed Write(std::span<const std::int16_t> samples) override {
    return Write(WavSampleBytes(samples));
  }
  // When replacement was not asked and the commit reports an existing file, the message becomes
  // the exists failure. Every other error is reported as a write failure.
  common::Failed Finish() override {
    const auto error = file_.Commit(replace_);
    if (!error) return std::nullopt;
    // Made by another program while this one worked: still not replaced.
    if (!replace_ && io::SaysItExists(*error)) return common::ExistsFailure(name_);
    return Failed(*error);
  }

 private:
  common::Failed Write(const std::string& bytes) {
    if (const auto error = file_.Write(bytes)) return Failed(*error);
    return std::nullopt;
  }
  common::Failed Failed(const io::SystemError& error) const {
    return common::Failure{name_, "cannot write: " + error.text};
  }
  std::string name_;
  bool replace_;
  io::FileBeside file_;
};

class StandardOutput : public Sink {
 public:
  common::Failed Write(std::span<const std::int16_t> samples) override {
    return Write(WavSampleBytes(samples));
  }
  // Public so that RunTunplay can send the WAV header before the first block.
  common::Failed Write(const std::string& bytes) {
    if (const auto error = io::WriteStandardOutput(bytes)) {
      return common::Failure{"-", "cannot write: " + error->text};
    }
    return std::nullopt;
  }
  // There is nothing to commit, because each block has already been written out.
  common::Failed Finish() override { return std::nullopt; }
};

class Speaker : public Sink {
 public:
  explicit Speaker(std::unique_ptr<SoundOutput> output) : output_(std::move(output)) {}
  // On an interruption RunTunplay returns without calling Finish, so the destructor calls Stop on
  // the output instead.
  ~Speaker() override {
    if (io::InterruptionStatus() != 0) output_->Stop();
  }
  common::Failed Write(std::span<const std::int16_t> samples) override {
    return output_->Write(samples);
  }
  common::Failed Finish() override { return output_->Finish(); }

 private:
  std::unique_ptr<SoundOutput> output_;
};

// The output is standard output (not a terminal), a new name, or (with -f)
// a regular file that is none of the files the song was read from.
common::Failed RefuseOutput(const PlayRequest& request, const Tune& tune) {
  const std::string& output = request.output;
  // Only a regular file needs the checks below; any other accepted place returns at once.
  common::Result<common::OutputPlace> place = common::PlaceOfOutput("tunplay", "WAV file", output);
  if (!place.ok()) return place.failure();
  if (place.value() != common::OutputPlace::kRegularFile) return std::nullopt;
  for (const std::string& input : tune.inputs) {
    // IsSameFile compares files, not spellings, so a different path to the same input is still
    // caught.
    if (io::IsSameFile(output, input)) {
      return common::Failure{output,
                             "is " + common::Printable(input) +
                                 ", which the song is read from; an input is never replaced"};
    }
  }
  // Reaching this point means a regular file already exists at the output name; it is replaced
  // only when replace is set (-f).
  if (!request.replace) return common::ExistsFailure(output);
  return std::nullopt;
}

// Shows whole seconds, truncated, as minutes:seconds. For example, 13,230,000 samples at 44,100 Hz
// are 300 s, shown as "5:00"; minutes are never carried into hours.
std::string Clock(std::uint64_t samples, int rate) {
  const std::uint64_t seconds = samples / static_cast<std::uint64_t>(rate);
  char text[32];
  std::snprintf(text, sizeof text, "%llu:%02llu", static_cast<unsigned long long>(seconds / 60),
                static_cast<unsigned long long>(seconds % 60));
  return text;
}

// The line a person watching sees while a song plays, redrawn in place.
class StatusLine {
 public:
  // Shown is true only when playing through the sound output and standard error is a terminal.
  StatusLine(bool shown, std::string head, std::uint64_t total, int rate)
      : shown_(shown), head_(std::move(head)), total_(total), rate_(rate) {}
  void Show(std::uint64_t done) {
    if (!shown_) return;
    // The leading "\r" returns to the start of the line, so each Show overwrites the one before
    // it.
    const std::string line =
        "\r" + head_ + "  " + Clock(done, rate_) + " / " + Clock(total_, rate_) + " ";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
  }
  ~StatusLine() {
    // Ends the redrawn line so that later output starts on a line of its own.
    if (shown_) std::fputc('\n', stderr);
  }

 private:
  bool shown_;
  std::string head_;
  std::uint64_t total_;
  int rate_;
};

}  // namespace

common::Failed RunTunplay(const PlayRequest& request,
                          const std::function<void(const common::Notice&)>& tell) {
  std::vector<common::Notice> notices;
  common::Result<Tune> read = ReadTune(request, notices);
  for (const common::Notice& notice : notices) tell(notice);
  if (!read.ok()) return read.failure();
  const Tune& tune = read.value();
  const ay::TAyImage& image = tune.image;
  const int last = image.Header.LastSongIndex;
  // A requested song is used as given, while the file's first song is clamped to the last. A
  // header with FirstSong 5 and last 2 plays song 2.
  const int song = request.song.value_or(std::min<int>(image.Header.FirstSong, last));
  // Only a --song value can exceed last, since the default is clamped.
  if (song > last) {
    return common::Failure{request.file, "has songs 0 to " + std::to_string(last) + "; --song " +
                                             std::to_string(song) + " is none of them"};
  }
  const SoundOptions& sound = request.sound;
  const int channels = Channels(sound);
  const Duration duration = SongDuration(image.Songs[static_cast<std::size_t>(song)].Data,
                                         request.length_milliseconds, sound.rate);

  std::unique_ptr<Sink> sink;
  if (request.output.empty()) {
    common::Result<std::unique_ptr<SoundOutput>> output =
        OpenSoundOutput(request.device, sound.rate, channels);
    if (!output.ok()) return output.failure();
    sink = std::make_unique<Speaker>(std::move(output.value()));
  } else {
    // Checked before RefuseOutput and before anything is opened, so a request that is too long
    // leaves no file behind.
    if (duration.samples > MostWavSamples(channels)) {
      return common::Failure{
          request.output,
          "a WAV file holds at most " +
              std::to_string(MostWavSamples(channels) / static_cast<std::uint64_t>(sound.rate)) +
              " seconds at this rate; ask for less with --length"};
    }
    if (common::Failed refused = RefuseOutput(request, tune)) return refused;
    // The sample count is known up front, so the header is complete before the first sample.
    const std::string header = WavHeader(channels, sound.rate, duration.samples);
    if (request.output == common::kStandardOutput) {
      auto out = std::make_unique<StandardOutput>();
      if (common::Failed failed = out->Write(header)) return failed;
      sink = std::move(out);
    } else {
      auto out = std::make_unique<WavFile>(request.output, request.replace);
      if (common::Failed failed = out->Open(header)) return failed;
      sink = std::move(out);
    }
  }

  const std::string& title = image.Songs[static_cast<std::size_t>(song)].Name;
  StatusLine status(request.output.empty() && io::StandardErrorIsTerminal(),
                    "song " + std::to_string(song) + " (songs 0-" + std::to_string(last) + ")" +
                        (title.empty() ? "" : ": " + common::Printable(title)),
                    duration.samples, sound.rate);
  // Built only after the sink is open, so no rendering happens for a request that fails.
  SongMachine machine(image, tune.bytes, song, sound);
  common::Failed failed;
  // Returning false from the callback ends rendering. The interruption is checked before each
  // block, so nothing is written after it is noted.
  const bool whole = RenderSong(machine, duration, sound,
                                [&](std::span<const std::int16_t> block, std::uint64_t done) {
                                  if (io::InterruptionStatus() != 0) return false;
                                  failed = sink->Write(block);
                                  status.Show(done);
                                  return !failed;
                                });
  // An interruption leaves failed empty but whole false, so no failure is returned and Finish is
  // skipped; a WAV file is then never committed.
  if (failed || !whole) return failed;
  return sink->Finish();
}

}  // namespace play
