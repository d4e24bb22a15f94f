// tunsnip's loader and the reader of an AY file in memory follow the same
// pointers: over every real file, each that the reader takes whole the
// loader loads, with the same header, texts, songs and blocks, field by field.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "ay/ay_image.h"
#include "ay/ay_loader.h"
#include "ay/byte_order.h"
#include "io/memory_files.h"

namespace ay {
namespace {

namespace fs = std::filesystem;

// What the loader makes of `bytes`, as the file `name`; false when it does not load it.
bool Load(const std::string& name, const std::string& bytes) {
  io::memory::UseFolder({{name, std::vector<std::uint8_t>(bytes.begin(), bytes.end())}});
  std::string console;
  if (io::StartRunAt(io::RunPlace{".", name, name, {}}, console)) return false;
  try {
    return LoadAyFile(name) == LoadResult::kLoaded;
  } catch (const io::RunEnded&) {
    return false;
  }
}

void ExpectSame(const TAyImage& image, const std::string& file) {
  SCOPED_TRACE(file);
  EXPECT_EQ(EncodeHeader(AyHeader()), EncodeHeader(image.Header));
  EXPECT_EQ(AuthorText(), image.Author);
  EXPECT_EQ(MiscText(), image.Misc);
  ASSERT_EQ(Songs().size(), image.Songs.size());
  for (std::size_t s = 0; s < image.Songs.size(); ++s) {
    SCOPED_TRACE("song " + std::to_string(s));
    const TSong& loaded = Songs()[s];
    const TImageSong& read = image.Songs[s];
    EXPECT_EQ(*SongNames()[s], read.Name);
    EXPECT_EQ(loaded.HighRegByte, read.Data.HighRegByte);
    EXPECT_EQ(loaded.LowRegByte, read.Data.LowRegByte);
    EXPECT_EQ(loaded.StackAddr, SwapWord(read.Points.StackAddr));
    EXPECT_EQ(loaded.InterruptAddr, SwapWord(read.Points.InterruptAddr));
    EXPECT_EQ(loaded.InitAddr,
              InitAddressOf(SwapWord(read.Points.InitAddr), read.Blocks.size(),
                            read.Blocks.empty() ? 0 : read.Blocks.front().Address));
    ASSERT_EQ(static_cast<std::size_t>(loaded.BlockCount), read.Blocks.size());
    for (std::size_t k = 0; k < read.Blocks.size(); ++k) {
      EXPECT_EQ(loaded.Blocks->BlockAddrs[k], read.Blocks[k].Address) << "block " << k;
      EXPECT_EQ(loaded.Blocks->BlockLengths[k], read.Blocks[k].Length) << "block " << k;
      EXPECT_EQ(loaded.Blocks->BlockOffsets[k], read.Blocks[k].Offset) << "block " << k;
    }
  }
}

TEST(TwoReaders, AgreeOnEveryRealFile) {
  const fs::path corpus = TUNSNIP_CORPUS_DIR;
  if (!fs::is_directory(corpus)) GTEST_SKIP() << "no AY corpus at " << corpus;
  io::StartRunsInProcess();
  std::size_t compared = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(corpus)) {
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    const std::optional<TAyImage> image = ReadAyImage(bytes);
    if (!image) continue;
    const std::string name = entry.path().filename().string();
    ASSERT_TRUE(Load(name, bytes)) << name << ": read whole, yet not loaded";
    ExpectSame(*image, name);
    ++compared;
  }
  // Nearly every file of the corpus is one tunsnip takes apart.
  EXPECT_GT(compared, 900u);
}

}  // namespace
}  // namespace ay
