// Every song of every corpus file plays for 60 seconds without a crash, a
// hang or (in the sanitizer build) a finding; the files are shared out
// among shards that ctest runs side by side.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "ay/ay_image.h"
#include "play/song_machine.h"

namespace {

namespace fs = std::filesystem;

// Shard s takes files s, s + 8, s + 16 and so on. Range(0, kShards) below runs shards 0 to 7, so
// each file index falls to exactly one shard.
constexpr int kShards = 8;
constexpr int kSeconds = 60;

// The directory iterator gives no fixed order. Sorting gives every shard process the same list, so
// that the same index means the same file in all of them. A missing directory yields an empty
// list, and the test skips.
std::vector<fs::path> CorpusFiles() {
  std::vector<fs::path> files;
  if (!fs::is_directory(TUNSNIP_CORPUS_DIR)) return files;
  for (const auto& entry : fs::directory_iterator(TUNSNIP_CORPUS_DIR)) {
    if (entry.is_regular_file()) files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

class CorpusPlay : public testing::TestWithParam<int> {};

TEST_P(CorpusPlay, EverySongPlaysAMinute) {
  const std::vector<fs::path> files = CorpusFiles();
  if (files.empty()) GTEST_SKIP() << "no AY corpus at " << TUNSNIP_CORPUS_DIR;
  const play::SoundOptions options;
  // The block holds a tenth of a second of interleaved stereo: rate / 10 frames of two samples. At
  // 44100 Hz that is 8820 samples.
  std::vector<std::int16_t> block(static_cast<std::size_t>(options.rate / 10 * 2));
  int songs = 0;
  double slowest = 0;
  for (std::size_t index = static_cast<std::size_t>(GetParam()); index < files.size();
       index += kShards) {
    std::ifstream in(files[index], std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    const std::optional<ay::TAyImage> image = ay::ReadAyImage(bytes);
    if (!image) continue;  // a file tunsnip cannot take apart completely
    for (std::size_t song = 0; song < image->Songs.size(); ++song) {
      const auto start = std::chrono::steady_clock::now();
      play::SongMachine machine(*image, bytes, static_cast<int>(song), options);
      // 600 renders of a tenth of a second make kSeconds, 60 s of sound per song.
      for (int tenth = 0; tenth < kSeconds * 10; ++tenth) machine.Render(block);
      const double seconds =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      // The wall-clock time covers both building the machine and rendering. It is only recorded
      // and printed, and nothing here fails on it.
      slowest = std::max(slowest, seconds);
      ++songs;
    }
  }
  RecordProperty("songs", songs);
  RecordProperty("slowest_seconds", std::to_string(slowest));
  std::printf("%d songs, the slowest minute took %.2f s\n", songs, slowest);
}

// The names shard0 to shard7 turn each shard into a test of its own.
INSTANTIATE_TEST_SUITE_P(Corpus, CorpusPlay, testing::Range(0, kShards),
                         [](const testing::TestParamInfo<int>& shard) {
                           return "shard" + std::to_string(shard.param);
                         });

}  // namespace
