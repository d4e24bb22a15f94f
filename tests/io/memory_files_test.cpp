// tunsnip's core over the in-memory file system (the web page's and the fuzz
// targets'), against the real program on disk: the same files, console and
// exit status, with Linux's words for the status.
#include "io/memory_files.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <map>
#include <string>
#include <string_view>

#include "batch/file_run.h"
#include "support/ay_fixture.h"
#include "support/scratch_run.h"

namespace {

using fixture::Bytes;

struct InMemory {
  batch::InputRecord record;
  std::map<std::string, std::string> files;
};

InMemory TakeApartInMemory(const std::string& name, const Bytes& bytes) {
  InMemory run;
  run.record.input = batch::BatchInput{name, name, ".", ""};
  io::memory::UseFolder({{name, std::vector<std::uint8_t>(bytes.begin(), bytes.end())}});
  const io::RunPlace place{".", name, name, {}};
  batch::RecordRun(driver::RunAt(place, false), place, run.record);
  for (const auto& [file, content] : io::memory::TakeFolder()) {
    if (file != name) run.files[file] = std::string(content.begin(), content.end());
  }
  return run;
}

Bytes TwoSongs() {
  return fixture::LayOutAy({.author = "A",
                            .misc = "M",
                            .songs = {{.name = "one",
                                       .stack = 0xFF00,
                                       .init = 0x8000,
                                       .interrupt = 0x8010,
                                       .blocks = {{0x8000, "player"}, {0x9000, "notes1"}}},
                                      {.name = "two",
                                       .stack = 0xFF00,
                                       .init = 0x8000,
                                       .interrupt = 0x8010,
                                       .blocks = {{0x8000, "player"}, {0x9000, "notes2"}}}},
                            .chunks = {{"player", fixture::Counting(40)},
                                       {"notes1", fixture::Counting(9, 100)},
                                       {"notes2", fixture::Counting(7, 200)}}})
      .Build();
}

Bytes Text(std::string_view text) { return Bytes(text.begin(), text.end()); }

// A header whose song table pointer leads 1000 bytes before the file.
Bytes PointerBeforeTheStart() {
  Bytes bytes = Text("ZXAYEMUL");
  bytes.resize(24);
  bytes[18] = 0xFC;  // -1000, big-endian
  bytes[19] = 0x18;
  return bytes;
}

// `bytes` without its last `count` bytes.
Bytes Cut(Bytes bytes, std::size_t count) {
  bytes.resize(bytes.size() - count);
  return bytes;
}

struct Case {
  const char* what;
  std::string name;
  Bytes bytes;
};

// What ctest lists beside each case's name: its words, the same every build.
void PrintTo(const Case& c, std::ostream* out) { *out << c.what; }

class InMemoryAsOnDisk : public testing::TestWithParam<Case> {};

TEST_P(InMemoryAsOnDisk, SameFilesConsoleAndStatus) {
  const Case& c = GetParam();
  const InMemory memory = TakeApartInMemory(c.name, c.bytes);
  fixture::ScratchFolder disk;
  disk.Write(c.name, c.bytes);
  const fixture::RunResult native = disk.Run(c.name);
  std::map<std::string, std::string> native_files = disk.Files();
  native_files.erase(c.name);

  EXPECT_EQ(memory.record.status, static_cast<std::uint32_t>(native.status));
  EXPECT_EQ(memory.files, native_files);
  // The place of a failure line is this build's own: the text before it must agree.
  const std::string console = memory.record.console;
  EXPECT_EQ(console.substr(0, console.find(" at ")),
            native.console.substr(0, native.console.find(" at ")));
  if (native.status != 0 && native.status < 100) {
    EXPECT_EQ(io::memory::LinuxWords(memory.record.status), std::strerror(native.status));
  }
}

// The run's result holds the tune as the INI describes it: each song's
// values, and each block with the BIN file its bytes went to.
TEST(RunResult, HoldsTheSongsWithTheirBinFiles) {
  const Bytes bytes = TwoSongs();
  io::memory::UseFolder({{"tune.ay", bytes}});
  const driver::RunResult run = driver::RunAt(io::RunPlace{".", "tune.ay", "tune.ay", {}}, true);
  const std::map<std::string, std::vector<std::uint8_t>> files = io::memory::TakeFolder();
  ASSERT_EQ(run.outcome, driver::RunOutcome::kDone);
  EXPECT_EQ(run.status, 0u);
  EXPECT_EQ(run.author, "A");
  EXPECT_EQ(run.misc, "M");
  EXPECT_EQ(run.written.byte_files_created, 3);
  ASSERT_EQ(run.songs.size(), 2u);
  EXPECT_EQ(run.songs[1].name, "two");
  EXPECT_EQ(run.songs[1].stack, 0xFF00);
  EXPECT_EQ(run.songs[1].init, 0x8000);
  EXPECT_EQ(run.songs[1].interrupt, 0x8010);
  for (std::size_t s = 0; s < 2; ++s) {
    ASSERT_EQ(run.songs[s].blocks.size(), 2u);
    EXPECT_EQ(run.songs[s].blocks[0].address, 0x8000);
    EXPECT_EQ(run.songs[s].blocks[1].address, 0x9000);
    for (std::size_t k = 0; k < 2; ++k) {
      const driver::PlacedBlock& block = run.songs[s].blocks[k];
      ASSERT_TRUE(files.count(block.bin)) << block.bin;
      EXPECT_EQ(files.at(block.bin).size(), block.length);
    }
  }
  // The shared player is one file, the notes two others.
  EXPECT_EQ(run.songs[0].blocks[0].bin, run.songs[1].blocks[0].bin);
  EXPECT_NE(run.songs[0].blocks[1].bin, run.songs[1].blocks[1].bin);
  // Without asking, no songs: the batch's runs do without them.
  io::memory::UseFolder({{"tune.ay", bytes}});
  EXPECT_TRUE(driver::RunAt(io::RunPlace{".", "tune.ay", "tune.ay", {}}, false).songs.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Files, InMemoryAsOnDisk,
    testing::Values(Case{"complete", "tune.ay", TwoSongs()},
                    Case{"not AY", "notes.ay", Text("just a note\n")},
                    Case{"too short", "short.ay", Text({"ZXAYEMUL\0\0", 10})},
                    Case{"a pointer before the start", "before.ay", PointerBeforeTheStart()},
                    // Reads that reach past the end.
                    Case{"cut inside its last block", "cut.ay", Cut(TwoSongs(), 3)},
                    Case{"cut inside its block lists", "lists.ay", Cut(TwoSongs(), 64)},
                    // The INI would replace the input itself.
                    Case{"an input named as its INI", "tune.INI", TwoSongs()}),
    [](const testing::TestParamInfo<Case>& param) {
      std::string name = param.param.what;
      for (char& c : name) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      return name;
    });

}  // namespace
