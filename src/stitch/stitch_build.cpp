// The order of a build: the description, every BIN file and the original are
// found good before anything is laid out.
#include "stitch/stitch_build.h"

#include "stitch/ay_layout.h"
#include "stitch/ini_reader.h"
#include "stitch/original.h"

namespace stitch {
namespace {

constexpr std::string_view kNotAnOriginal =
    "not a ZXAY/EMUL file that tunsnip takes apart completely";

// An original the user named must be one; one beside the INI that is not is
// passed by with a notice.
common::Failed NotTheOriginal(const BuildInput& input, const std::string& name,
                              const std::string& why, std::vector<common::Notice>& notices) {
  if (input.choice == OriginalChoice::kNamed) {
    return common::Failure{name, "cannot be the original: " + why};
  }
  notices.push_back({name, "not taken as the original: " + why});
  return std::nullopt;
}

common::Result<std::map<std::string, std::string>> ReadBins(const BuildInput& input,
                                                            const TStitchTune& tune) {
  std::map<std::string, std::string> bins;
  for (const TStitchSong& song : tune.Songs) {
    for (const TStitchBlock& block : song.Blocks) {
      if (bins.count(block.BinName)) continue;
      common::Result<std::string> bytes = input.read_bin(block.BinName);
      if (!bytes.ok()) {
        if (!bytes.failure().file.empty()) return bytes.failure();
        return common::Failure{input.ini_name, bytes.failure().what, block.NameLine};
      }
      bins.emplace(block.BinName, std::move(bytes.value()));
    }
  }
  return bins;
}

// The lines, and the BIN files they name, as the original's texts settle them.
common::Failed ReadTune(const BuildInput& input, const KnownTexts* known,
                        Description& description) {
  common::Result<TStitchTune> tune = ReadIni(input.ini_text, input.ini_name, known);
  if (!tune.ok()) return tune.failure();
  common::Result<std::map<std::string, std::string>> bins = ReadBins(input, tune.value());
  if (!bins.ok()) return bins.failure();
  description.tune = std::move(tune.value());
  description.bins = std::move(bins.value());
  return std::nullopt;
}

// The original's image, when the caller's file is an AY file that tunsnip
// takes apart completely; otherwise it is passed by with a notice, or refused
// when the user named it.
common::Failed TakeOriginalImage(const BuildInput& input, Description& description,
                                 std::vector<common::Notice>& notices) {
  if (!input.original) return std::nullopt;
  const OriginalFile& file = *input.original;
  if (!file.bytes.ok()) return NotTheOriginal(input, file.name, file.bytes.failure().what, notices);
  std::optional<ay::TAyImage> image = ay::ReadAyImage(file.bytes.value());
  if (!image) return NotTheOriginal(input, file.name, std::string(kNotAnOriginal), notices);
  description.original = std::move(*image);
  description.original_name = file.name;
  return std::nullopt;
}

}  // namespace

common::Result<Description> ReadDescription(const BuildInput& input,
                                            std::vector<common::Notice>& notices) {
  Description description{input.ini_name, input.choice, {}, {}, {}, {}};
  if (common::Failed failed = TakeOriginalImage(input, description, notices)) return *failed;
  if (!description.original_name) {
    if (common::Failed failed = ReadTune(input, nullptr, description)) return *failed;
  } else {
    const KnownTexts known = KnownTextsOf(description.original);
    if (common::Failed failed = ReadTune(input, &known, description)) return *failed;
    if (MatchSongs(description.tune, description.original, input.original->bytes.value(),
                   description.bins) == 0) {
      if (common::Failed failed =
              NotTheOriginal(input, *description.original_name,
                             "none of its songs is one of " + input.ini_name +
                                 "'s (by blocks, entry points, stack and registers)",
                             notices)) {
        return *failed;
      }
      description.original_name.reset();
      description.original = {};
      // Its texts settle nothing either: read as they stand, the lines may name other BIN files.
      if (common::Failed failed = ReadTune(input, nullptr, description)) return *failed;
    }
  }
  const TStitchTune& tune = description.tune;
  notices.insert(notices.end(), tune.Warnings.begin(), tune.Warnings.end());
  if (description.original_name) {
    TakeFromOriginal(description.tune, description.original);
    notices.push_back({*description.original_name,
                       "taken as the original: " + TakenFromOriginal(description.tune)});
  }
  return description;
}

common::Result<std::string> LayOutDescription(const Description& description) {
  return LayOutAyFile(description.tune, description.bins, description.ini_name,
                      description.original_name ? &description.original : nullptr);
}

std::optional<common::Notice> FallenBackNotice(const Description& description) {
  if (description.original_name || description.choice == OriginalChoice::kNone) return {};
  const std::string fallen = FallenBack(description.tune);
  if (fallen.empty()) return {};
  return common::Notice{{description.ini_name, "no original: " + fallen}};
}

common::Result<std::string> BuildAyFile(const BuildInput& input,
                                        std::vector<common::Notice>& notices) {
  common::Result<Description> description = ReadDescription(input, notices);
  if (!description.ok()) return description.failure();
  common::Result<std::string> file = LayOutDescription(description.value());
  if (!file.ok()) return file;
  if (std::optional<common::Notice> fallen = FallenBackNotice(description.value())) {
    notices.push_back(std::move(*fallen));
  }
  return file;
}

}  // namespace stitch
