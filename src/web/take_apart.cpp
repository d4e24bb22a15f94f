#include "web/take_apart.h"

#include <utility>

#include "ay/song_model.h"
#include "export/block_extraction.h"
#include "io/memory_files.h"

namespace web {
namespace {

std::vector<SongView> SongsOfTheRun() {
  std::vector<SongView> songs;
  const std::vector<ay::TSong>& model = ay::Songs();
  for (std::size_t k = 0; k < model.size(); ++k) {
    const ay::TSong& song = model[k];
    SongView view{*ay::SongNames()[k],
                  song.HighRegByte,
                  song.LowRegByte,
                  song.StackAddr,
                  song.InitAddr,
                  song.InterruptAddr,
                  {}};
    const ay::TBlockList& blocks = *song.Blocks;
    for (std::size_t b = 0; b < blocks.BlockAddrs.size(); ++b) {
      PlacedBlock placed{blocks.BlockAddrs[b], blocks.BlockLengths[b], {}};
      exporter::FindWrittenBlock(blocks.BlockOffsets[b], blocks.BlockLengths[b], placed.bin);
      view.blocks.push_back(std::move(placed));
    }
    songs.push_back(std::move(view));
  }
  return songs;
}

}  // namespace

TakenApart TakeApart(const batch::BatchInput& input, const std::string& bytes) {
  TakenApart taken;
  taken.record.input = input;
  io::memory::UseFolder({{input.name, std::vector<std::uint8_t>(bytes.begin(), bytes.end())}});
  batch::RunTunsnipAt(io::RunPlace{".", input.name, input.name, {}}, taken.record);
  if (taken.record.outcome == batch::Outcome::kDone) {
    taken.author = ay::AuthorText();
    taken.misc = ay::MiscText();
    taken.songs = SongsOfTheRun();
  }
  for (auto& [name, file] : io::memory::TakeFolder()) {
    if (name != input.name) taken.files.push_back({name, std::string(file.begin(), file.end())});
  }
  return taken;
}

std::string LinuxWords(std::uint32_t code) {
  const std::string_view words = io::memory::LinuxWords(code);
  return words.empty() ? "error " + std::to_string(code) : std::string(words);
}

}  // namespace web
