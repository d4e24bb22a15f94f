// libFuzzer target: each input is an INI description, read by tunstitch's
// reader and, when good, laid out with BIN files made up from their names (a
// name holding a number gets that many bytes). The AY file that comes out is
// then loaded by tunsnip's own loader over the in-memory platform, which must
// find exactly what the description says: texts, registers, addresses, every
// block's bytes, and one place per BIN name. Then tunsnip's own export takes
// that file apart, and its INI read with the file as the original must give
// back every text byte for byte: a byte 1 in a text of the input stands for a
// double quote and a line end, which no INI line can hold unambiguously.
// Besides these oracles, the sanitizers watch the reader and the layout.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <set>
#include <string>

#include "ay/ay_image.h"
#include "ay/ay_loader.h"
#include "driver/run.h"
#include "io/file_access.h"
#include "io/memory_files.h"
#include "stitch/ay_layout.h"
#include "stitch/ini_reader.h"
#include "stitch/original.h"

namespace {

void Require(bool condition) {
  if (!condition) std::abort();
}

// Up to 65,535 bytes, as the digits in the name say, else a few from its letters.
std::string MadeUpBin(const std::string& name) {
  std::size_t size = 0;
  bool digits = false;
  for (const char c : name) {
    if (c >= '0' && c <= '9') {
      size = std::min<std::size_t>(size * 10 + static_cast<std::size_t>(c - '0'), 65535);
      digits = true;
    }
  }
  if (!digits) size = name.size() % 7;
  std::string bytes(size, '\0');
  std::uint32_t state = static_cast<std::uint32_t>(std::hash<std::string>{}(name));
  for (char& byte : bytes) {
    state = state * 1664525u + 1013904223u;
    byte = static_cast<char>(state >> 24);
  }
  return bytes;
}

void RequireLoadedAsDescribed(const stitch::TStitchTune& tune,
                              const std::map<std::string, std::string>& bins,
                              const std::string& file) {
  io::memory::UseFolder({{"t.ay", std::vector<std::uint8_t>(file.begin(), file.end())}});
  io::StartRun();
  try {
    Require(ay::LoadAyFile("t.ay") == ay::LoadResult::kLoaded);
  } catch (const io::RunEnded&) {
    Require(false);
  }
  Require(ay::AuthorText() == tune.Creator && ay::MiscText() == tune.Misc);
  Require(ay::AyHeader().FirstSong == tune.StartSong);
  Require(ay::Songs().size() == tune.Songs.size());
  std::map<std::pair<std::int32_t, std::uint16_t>, std::string> names_at;
  for (std::size_t s = 0; s < tune.Songs.size(); ++s) {
    const stitch::TStitchSong& want = tune.Songs[s];
    const ay::TSong& got = ay::Songs()[s];
    Require(*ay::SongNames()[s] == want.Name);
    Require(got.StackAddr == want.Stack && got.InterruptAddr == want.Interrupt);
    Require(got.HighRegByte == want.HighRegByte && got.LowRegByte == want.LowRegByte);
    const std::uint16_t init =
        want.Init == 0 && !want.Blocks.empty() ? want.Blocks.front().Address : want.Init;
    Require(got.InitAddr == init);
    Require(static_cast<std::size_t>(got.BlockCount) == want.Blocks.size());
    for (std::size_t k = 0; k < want.Blocks.size(); ++k) {
      const std::string& bytes = bins.at(want.Blocks[k].BinName);
      const std::int32_t offset = got.Blocks->BlockOffsets[k];
      const std::uint16_t length = got.Blocks->BlockLengths[k];
      Require(got.Blocks->BlockAddrs[k] == want.Blocks[k].Address);
      Require(length == bytes.size() && offset >= 0 &&
              static_cast<std::size_t>(offset) + length <= file.size());
      Require(file.compare(static_cast<std::size_t>(offset), length, bytes) == 0);
      // One place per name, and every name at its own place.
      const auto [where, fresh] =
          names_at.emplace(std::pair{offset, length}, want.Blocks[k].BinName);
      Require(where->second == want.Blocks[k].BinName);
    }
  }
}

void WithQuotesAndLineEnds(std::string& text) {
  for (std::size_t at = text.find('\x01'); at != std::string::npos; at = text.find('\x01', at)) {
    text.replace(at, 1, "\"\r\n");
  }
}

void RequireTextsComeBack(const stitch::TStitchTune& tune, const std::string& file) {
  io::memory::UseFolder({{"t.ay", std::vector<std::uint8_t>(file.begin(), file.end())}});
  io::StartRun();
  try {
    driver::LoadedTune loaded;
    const std::vector<std::string_view> arguments = {"t.ay"};
    Require(driver::RunTunsnip(arguments, loaded) == driver::RunOutcome::kDone);
    Require(io::FinishRun() == 0);
  } catch (const io::RunEnded&) {
    Require(false);
  }
  const std::vector<std::uint8_t>& ini = io::memory::CurrentFolder().at("t.INI");
  const std::optional<ay::TAyImage> original = ay::ReadAyImage(file);
  Require(original.has_value());
  const stitch::KnownTexts known = stitch::KnownTextsOf(*original);
  common::Result<stitch::TStitchTune> again =
      stitch::ReadIni(std::string(ini.begin(), ini.end()), "t.INI", &known);
  Require(again.ok() && again.value().Warnings.empty());
  Require(again.value().Creator == tune.Creator && again.value().Misc == tune.Misc);
  Require(again.value().Songs.size() == tune.Songs.size());
  for (std::size_t s = 0; s < tune.Songs.size(); ++s) {
    Require(again.value().Songs[s].Name == tune.Songs[s].Name);
    Require(again.value().Songs[s].Blocks.size() == tune.Songs[s].Blocks.size());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  common::Result<stitch::TStitchTune> tune = stitch::ReadIni(text, "t.INI");
  if (!tune.ok()) {
    // A refusal names the file, and its line where it has one.
    const common::Failure& failure = tune.failure();
    Require(failure.file == "t.INI" && failure.line >= 0 && !failure.what.empty());
    return 0;
  }
  WithQuotesAndLineEnds(tune.value().Creator);
  WithQuotesAndLineEnds(tune.value().Misc);
  for (stitch::TStitchSong& song : tune.value().Songs) WithQuotesAndLineEnds(song.Name);
  std::map<std::string, std::string> bins;
  for (const stitch::TStitchSong& song : tune.value().Songs) {
    for (const stitch::TStitchBlock& block : song.Blocks) {
      bins.emplace(block.BinName, MadeUpBin(block.BinName));
    }
  }
  common::Result<std::string> file = stitch::LayOutAyFile(tune.value(), bins, "t.INI");
  if (file.ok()) {
    RequireLoadedAsDescribed(tune.value(), bins, file.value());
    RequireTextsComeBack(tune.value(), file.value());
  }
  return 0;
}
