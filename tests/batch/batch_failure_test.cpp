// A file that fails inside a batch: the same files, status and console as
// tunsnip alone gives it, and the files after it are taken apart as usual.
#include <gtest/gtest.h>

#include <functional>

#include "batch/batch_scenes.h"

namespace fixture {
namespace {

namespace fs = std::filesystem;

Bytes BytesOf(std::string_view text) { return Bytes(text.begin(), text.end()); }

// Builds a one-song tune with one block at 0x8000 filled from Counting(40, first), so first.ay and
// last.ay are given different arguments.
Bytes SmallTune(std::uint8_t first) {
  return LayOutAy({.author = "A",
                   .misc = "M",
                   .songs = {{.name = "S", .blocks = {{.address = 0x8000, .chunk = "c"}}}},
                   .chunks = {{"c", Counting(40, first)}}})
      .Build();
}

// One bad input: its name in the batch, how to make its bytes, the outcome its report record must
// show, and the setup a lone run needs to fail the same way.
struct FailureCase {
  std::string label;
  std::string name;
  // Absent: no such file.
  std::function<std::optional<Bytes>()> input;
  std::string outcome;
  AloneSetup setup;
};

std::vector<FailureCase> Cases() {
  return {
      {"another kind", "text.ay", [] { return BytesOf("plain text, twenty bytes or more"); },
       "not-ay"},
      {"another AY type", "amad.ay",
       [] {
         Bytes bytes = LayOutAy(SampleTune()).Build();
         // Changing byte 4 alone must give not-emul, not not-ay.
         bytes[4] = 'A';
         return bytes;
       },
       "not-emul"},
      {"short file", "short.ay",
       [] {
         Bytes bytes = LayOutAy(SampleTune()).Build();
         // Cut to twelve bytes, the file is still expected to count as failed rather than not-ay.
         bytes.resize(12);
         return bytes;
       },
       "failed"},
      {"negative pointer", "neg.ay",
       [] {
         ByteLayout layout = LayOutAy(SampleTune());
         // A block pointer of -30000 leads before the file's first byte.
         layout.Set("BlockDataRef1.2", -30000);
         return layout.Build();
       },
       "failed"},
      {"folder in the way",
       "way.ay",
       [] { return LayOutAy(SampleTune()).Build(); },
       "failed",
       {.folder_in_the_way = "way_0_1.BIN"}},
      {"file size limit",
       "big.ay",
       [] {
         // One block of 6000 bytes is set against the 4096-byte file size limit given below.
         return LayOutAy(
                    {.songs = {{.name = "big", .blocks = {{.address = 0x4000, .chunk = "big"}}}},
                     .chunks = {{"big", Counting(6000)}}})
             .Build();
       },
       "failed",
       {.file_size_limit = 4096}},
  };
}

TEST(BatchFailure, EachFailsAsAloneAndTheOthersAreDone) {
  for (const FailureCase& c : Cases()) {
    SCOPED_TRACE(c.label);
    const std::optional<Bytes> bad = c.input();
    ScratchFolder folder;
    folder.Write("in/first.ay", SmallTune(1));
    if (bad) folder.Write("in/" + c.name, *bad);
    folder.Write("in/last.ay", SmallTune(2));
    if (!c.setup.folder_in_the_way.empty()) {
      // The stem is the name up to its first dot: way.ay gives out/way, and way_0_1.BIN is made
      // there as a folder where a file of that name would go.
      const std::string stem = c.name.substr(0, c.name.find('.'));
      fs::create_directories(folder.work() / "out" / stem / c.setup.folder_in_the_way);
    }
    RunSetup setup;
    setup.file_size_limit = c.setup.file_size_limit;
    const BatchRun batch =
        RunBatch(folder, {"-j2", "in/first.ay", "in/" + c.name, "in/last.ay"}, setup);
    // The batch ends with status 1 because of the bad input, yet first.ay and last.ay, on either
    // side of it, must still be done.
    EXPECT_EQ(batch.run.status, 1);
    ASSERT_EQ(batch.records.size(), 3u);
    EXPECT_EQ(batch.records[1].at("outcome"), c.outcome);
    // Only record 1, the bad input's, is compared with a lone run that has the same setup.
    ExpectAsAlone(folder, batch.records[1], RunAlone(c.name, bad, c.setup));
    for (const std::size_t good : {0u, 2u}) {
      EXPECT_EQ(batch.records[good].at("outcome"), "done");
      const std::string name = good == 0 ? "first.ay" : "last.ay";
      ExpectAsAlone(folder, batch.records[good], RunAlone(name, SmallTune(good == 0 ? 1 : 2)));
    }
    if (bad) {
      EXPECT_EQ(folder.Files().at("in/" + c.name), AsText(*bad)) << "input changed";
    }
  }
}

}  // namespace
}  // namespace fixture
