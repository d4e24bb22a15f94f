// How tunplay sounds next to libgme, the player the field uses (Debian's
// libgme-dev, linked into the tests only): each voice of the first song of
// a tenth of the corpus (picked by a hash of the files' names, not by
// hand) played alone by both for 12 s, and in every 20 ms frame the sound a
// listener hears of it (silence, a noise, a note) compared. Of the frames
// where either one plays a note, the other must play the same note (within
// half a semitone) in at least 97 of 100.
#include <gme/gme.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "ay/ay_image.h"
#include "play/fft.h"
#include "play/heard_sound.h"
#include "play/song_machine.h"
#include "play/song_programs.h"

namespace {

namespace fs = std::filesystem;

constexpr int kRate = 44100;
constexpr int kFrame = kRate / 50;
constexpr int kSeconds = 12;
constexpr std::size_t kSamples = static_cast<std::size_t>(kRate) * kSeconds;
// libgme's voices in the order tunplay counts them: the chip's A, B, C, then
// the beeper.
constexpr int kGmeVoices = 4;

using Voices = std::array<std::vector<double>, play::kVoices>;

// A tenth of the corpus, the same every run: FNV-1a of each name.
std::vector<fs::path> PickedFiles() {
  std::vector<fs::path> files;
  if (!fs::is_directory(TUNSNIP_CORPUS_DIR)) return files;
  for (const auto& entry : fs::directory_iterator(TUNSNIP_CORPUS_DIR)) {
    std::uint32_t hash = 2166136261U;
    for (const char c : entry.path().filename().string()) {
      hash = (hash ^ static_cast<unsigned char>(c)) * 16777619U;
    }
    if (hash % 10 == 7) files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

Voices OursAlone(const ay::TAyImage& image, const std::string& bytes) {
  Voices voices;
  for (std::size_t voice = 0; voice < play::kVoices; ++voice) {
    play::SoundOptions options;
    options.rate = kRate;
    options.stereo = play::Stereo::kMono;
    options.muted.fill(true);
    options.muted[voice] = false;
    play::SongMachine machine(image, bytes, 0, options);
    std::vector<std::int16_t> samples(kSamples);
    machine.Render(samples);
    voices[voice].assign(samples.begin(), samples.end());
  }
  return voices;
}

// Empty when libgme cannot play the file.
std::optional<Voices> TheirsAlone(const std::string& bytes) {
  Voices voices;
  for (int voice = 0; voice < kGmeVoices; ++voice) {
    Music_Emu* emu = nullptr;
    if (gme_open_data(bytes.data(), static_cast<long>(bytes.size()), &emu, kRate) != nullptr) {
      return std::nullopt;
    }
    // The whole time heard, as tunplay plays it: no silence skipped at the
    // start, no end at one, no fade.
    gme_ignore_silence(emu, 1);
    if (gme_voice_count(emu) < kGmeVoices || gme_start_track(emu, 0) != nullptr) {
      gme_delete(emu);
      return std::nullopt;
    }
    gme_set_fade(emu, 3600 * 1000);
    gme_mute_voices(emu, ~(1 << voice));
    std::vector<short> stereo(2 * kSamples);
    gme_play(emu, static_cast<int>(stereo.size()), stereo.data());
    gme_delete(emu);
    std::vector<double>& mono = voices[static_cast<std::size_t>(voice)];
    mono.resize(kSamples);
    for (std::size_t k = 0; k < kSamples; ++k) mono[k] = (stereo[2 * k] + stereo[2 * k + 1]) / 2.0;
  }
  return voices;
}

std::vector<double> Mix(const Voices& voices) {
  std::vector<double> mix(kSamples, 0.0);
  for (const auto& voice : voices) {
    for (std::size_t k = 0; k < kSamples; ++k) mix[k] += voice[k];
  }
  return mix;
}

// How many samples later `theirs` plays what `ours` does: the peak of the
// two mixes' cross-correlation over their first 6 s. Both start the song at
// the same moment, and differ at most by where the first interrupt falls:
// within a frame. (A wider search finds a repeat of the tune's rhythm as
// often as the true lag.)
long Lag(const std::vector<double>& ours, const std::vector<double>& theirs) {
  constexpr std::size_t kSpan = 1 << 17;
  constexpr long kMost = kFrame;
  std::vector<std::complex<double>> a(2 * kSpan);
  std::vector<std::complex<double>> b(2 * kSpan);
  for (std::size_t k = 0; k < kSpan; ++k) {
    a[k] = ours[k];
    b[k] = theirs[k];
  }
  sound::Fft(a);
  sound::Fft(b);
  for (std::size_t k = 0; k < a.size(); ++k) a[k] = std::conj(a[k]) * b[k];
  sound::InverseFft(a);
  long best = 0;
  for (long lag = -kMost; lag <= kMost; ++lag) {
    const auto at = [&a](long shift) {
      const long wrapped = shift < 0 ? shift + static_cast<long>(a.size()) : shift;
      return a[static_cast<std::size_t>(wrapped)].real();
    };
    if (at(lag) > at(best)) best = lag;
  }
  return best;
}

// Each player's silence: below half the loudness (RMS, its DC taken away)
// of a steady tone at the chip's quietest volume step, as that player
// renders it (the two scale their levels differently).
struct Quiet {
  double ours;
  double theirs;
};

Quiet Calibrate() {
  const std::pair<int, int> writes[] = {{0, 200}, {1, 0}, {7, 0x3E}, {8, 1}};
  const std::string file = songs::SteadyChip(writes);
  const auto image = ay::ReadAyImage(file);
  const auto rms = [](const std::vector<double>& samples) {
    // The second second, the first one's settling over.
    const std::span<const double> steady(samples.data() + kRate, kRate);
    double mean = 0;
    for (const double value : steady) mean += value;
    mean /= kRate;
    double power = 0;
    for (const double value : steady) power += (value - mean) * (value - mean);
    return std::sqrt(power / kRate);
  };
  const std::optional<Voices> theirs = TheirsAlone(file);
  if (!image || !theirs) return {0, 0};
  return {rms(OursAlone(*image, file)[0]) / 2, rms((*theirs)[0]) / 2};
}

struct Tally {
  long sounding = 0;  // frames where either player plays a note
  long same = 0;
  double Share() const {
    return sounding == 0 ? 1 : static_cast<double>(same) / static_cast<double>(sounding);
  }
};

struct Agreement {
  std::array<Tally, play::kVoices> voices{};
  long frames = 0;
  Tally All() const {
    Tally all;
    for (const Tally& voice : voices) {
      all.sounding += voice.sounding;
      all.same += voice.same;
    }
    return all;
  }
  void Add(const Agreement& other) {
    for (std::size_t voice = 0; voice < play::kVoices; ++voice) {
      voices[voice].sounding += other.voices[voice].sounding;
      voices[voice].same += other.voices[voice].same;
    }
    frames += other.frames;
  }
};

Agreement Compare(const Voices& ours, const Voices& theirs, const Quiet& quiet) {
  const long lag = Lag(Mix(ours), Mix(theirs));
  Agreement agreement;
  for (std::size_t voice = 0; voice < play::kVoices; ++voice) {
    // Both from the same point of the song on.
    const std::size_t skip_ours = lag < 0 ? static_cast<std::size_t>(-lag) : 0;
    const std::size_t skip_theirs = lag > 0 ? static_cast<std::size_t>(lag) : 0;
    const std::size_t length = kSamples - std::max(skip_ours, skip_theirs);
    const auto mine = sound::HeardFrames(std::span(ours[voice]).subspan(skip_ours, length), kRate,
                                         kFrame, quiet.ours);
    const auto other = sound::HeardFrames(std::span(theirs[voice]).subspan(skip_theirs, length),
                                          kRate, kFrame, quiet.theirs);
    for (std::size_t f = 0; f < mine.size(); ++f) {
      ++agreement.frames;
      // Silence and noise alike are no note: a click or a hiss the one
      // player leaves a frame longer than the other changes no tune.
      if (mine[f].heard != sound::Heard::kNote && other[f].heard != sound::Heard::kNote) continue;
      ++agreement.voices[voice].sounding;
      // As the ear takes it: a note that starts or ends up to a frame
      // (20 ms) earlier in the one is the same note.
      bool same = false;
      for (std::size_t g = f > 0 ? f - 1 : 0; g <= std::min(f + 1, other.size() - 1); ++g) {
        same |= sound::SoundsTheSame(mine[f], other[g]);
      }
      if (same) ++agreement.voices[voice].same;
    }
  }
  return agreement;
}

TEST(SoundVsGme, TheSameNotesInAtLeast97FramesOf100) {
  const std::vector<fs::path> files = PickedFiles();
  if (files.empty()) GTEST_SKIP() << "no AY corpus at " << TUNSNIP_CORPUS_DIR;
  const Quiet quiet = Calibrate();
  ASSERT_GT(quiet.ours, 0);
  ASSERT_GT(quiet.theirs, 0);
  Agreement total;
  for (const fs::path& path : files) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    const std::optional<ay::TAyImage> image = ay::ReadAyImage(bytes);
    if (!image) continue;
    const std::optional<Voices> theirs = TheirsAlone(bytes);
    if (!theirs) continue;
    const Agreement file = Compare(OursAlone(*image, bytes), *theirs, quiet);
    const Tally all = file.All();
    std::printf("%-40s %5ld of %5ld frames with a note the same (%.1f%%)\n",
                path.filename().c_str(), all.same, all.sounding, 100 * all.Share());
    total.Add(file);
  }
  static constexpr const char* kNames[] = {"A", "B", "C", "beeper"};
  for (std::size_t voice = 0; voice < play::kVoices; ++voice) {
    const Tally& tally = total.voices[voice];
    std::printf("voice %-6s %6ld of %6ld frames with a note the same (%.2f%%)\n", kNames[voice],
                tally.same, tally.sounding, 100 * tally.Share());
  }
  const Tally all = total.All();
  RecordProperty("frames_with_a_note", std::to_string(all.sounding));
  RecordProperty("same_share", std::to_string(all.Share()));
  std::printf("all voices   %6ld of %6ld frames with a note the same (%.2f%%)\n", all.same,
              all.sounding, 100 * all.Share());
  // A comparison that heard no notes would prove nothing.
  EXPECT_GT(all.sounding, total.frames / 10);
  EXPECT_GE(all.Share(), 0.97);
}

}  // namespace
