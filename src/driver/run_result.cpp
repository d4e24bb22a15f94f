/*
 * Runs tunsnip once at a place and gathers what it left into a RunResult: the status from
 * FinishRun or from the RunEnded a failure throws, then the tally and, for a complete run, the
 * texts and songs read from this thread's run state.
 */
#include "driver/run_result.h"

#include <string_view>

#include "ay/song_model.h"
#include "export/block_extraction.h"

namespace driver {
namespace {

// The loaded songs, each block with the BIN file it went to.
std::vector<SongFound> SongsFound() {
  std::vector<SongFound> songs;
  const std::vector<ay::TSong>& model = ay::Songs();
  for (std::size_t k = 0; k < model.size(); ++k) {
    const ay::TSong& song = model[k];
    // Song k's name is the k-th entry of the name list.
    SongFound& found = songs.emplace_back(SongFound{*ay::SongNames()[k],
                                                    song.HighRegByte,
                                                    song.LowRegByte,
                                                    song.StackAddr,
                                                    song.InitAddr,
                                                    song.InterruptAddr,
                                                    {}});
    const ay::TBlockList& blocks = *song.Blocks;
    for (std::size_t b = 0; b < blocks.BlockAddrs.size(); ++b) {
      PlacedBlock& placed =
          found.blocks.emplace_back(PlacedBlock{blocks.BlockAddrs[b], blocks.BlockLengths[b], {}});
      // A block never written leaves bin empty, since the name is then left as it was.
      exporter::FindWrittenBlock(blocks.BlockOffsets[b], blocks.BlockLengths[b], placed.bin);
    }
  }
  return songs;
}

}  // namespace

RunResult RunAt(const io::RunPlace& place, bool with_songs) {
  RunResult result;
  // An unopened folder returns at once with only that error number set.
  if ((result.unopened = io::StartRunAt(place, result.console))) return result;
  try {
    const std::string_view argument = place.input_name;
    result.outcome = RunTunsnip({&argument, 1}, result.loaded);
    result.status = static_cast<std::uint32_t>(io::FinishRun());
  } catch (const io::RunEnded& ended) {
    result.status = ended.status;
  }
  result.written = io::Tally();
  if (with_songs && result.outcome == RunOutcome::kDone) {
    result.author = ay::AuthorText();
    result.misc = ay::MiscText();
    result.songs = SongsFound();
  }
  return result;
}

}  // namespace driver
