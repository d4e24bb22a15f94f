// The order of a build: nothing is written until the description, every BIN
// file and the layout have been found good.
#include "stitch/stitch_run.h"

#include <map>

#include "ay/ay_format.h"
#include "io/terminal.h"
#include "io/whole_files.h"
#include "stitch/ay_layout.h"
#include "stitch/ini_reader.h"
#include "stitch/original.h"

namespace stitch {
namespace {

// No description, and no AY file it could be taken from, comes near these;
// they only keep a name that leads to a device from filling the memory.
constexpr std::size_t kMostIniBytes = std::size_t{1} << 30;
constexpr std::size_t kMostOriginalBytes = std::size_t{64} << 20;

// With the AY file going to standard output, a file the build reads must not
// be where standard output goes: the shell emptied it (>), or the AY file
// would be appended to it (>>).
common::Failed RefuseStandardOutput(const std::string& output, const std::string& name) {
  if (output != kStandardOutput || !io::IsStandardOutput(name)) return std::nullopt;
  return common::Failure{name,
                         "is where standard output goes, and the build reads it: nothing "
                         "written (name the AY file with -o instead)"};
}

common::Result<std::map<std::string, std::string>> ReadBins(const std::string& ini_name,
                                                            const std::string& output,
                                                            const TStitchTune& tune) {
  std::map<std::string, std::string> bins;
  for (const TStitchSong& song : tune.Songs) {
    for (const TStitchBlock& block : song.Blocks) {
      if (bins.count(block.BinName)) continue;
      if (common::Failed refused = RefuseStandardOutput(output, block.BinName)) return *refused;
      std::string bytes;
      if (const auto error = io::ReadWholeFile(block.BinName, bytes, ay::kMostBlockBytes)) {
        if (io::SaysTooLarge(*error)) {
          return common::Failure{ini_name,
                                 block.BinName + " holds more than " +
                                     std::to_string(ay::kMostBlockBytes) +
                                     " bytes, the most a block holds",
                                 block.NameLine};
        }
        return common::Failure{ini_name,
                               "cannot read " + block.BinName + " (looked for in " +
                                   io::CurrentFolder() + "): " + error->text,
                               block.NameLine};
      }
      bins.emplace(block.BinName, std::move(bytes));
    }
  }
  return bins;
}

// The output is standard output, a new name, or (with -f) a regular file
// that is none of the files it is made from.
common::Failed RefuseOutput(const StitchRequest& request, const std::string& output,
                            const std::map<std::string, std::string>& bins) {
  const std::string& ini_name = request.ini_name;
  if (output == kStandardOutput) {
    if (!io::StandardOutputGoesToTerminal()) return std::nullopt;
    return common::Failure{"-",
                           "standard output is a terminal; redirect it, or name a file with -o"};
  }
  switch (io::KindAt(output)) {
    case io::EntryKind::kMissing:
      return std::nullopt;
    case io::EntryKind::kFolder:
      return common::Failure{output, "is a folder; -o names the AY file itself"};
    case io::EntryKind::kOther:
      return common::Failure{
          output, "is a link, a device or a FIFO; tunstitch replaces only a regular file"};
    case io::EntryKind::kFile:
      break;
  }
  if (io::IsSameFile(output, ini_name)) {
    return common::Failure{output, "is the INI file itself; it is never replaced"};
  }
  for (const auto& [bin, bytes] : bins) {
    if (io::IsSameFile(output, bin)) {
      return common::Failure{
          output, "is the BIN file " + bin + " of " + ini_name + "; an input is never replaced"};
    }
  }
  if (!request.replace) return common::Failure{output, "exists; give -f to replace it"};
  return std::nullopt;
}

common::Failed Write(const StitchRequest& request, const std::string& output,
                     const std::string& file) {
  const auto error = output == kStandardOutput ? io::WriteStandardOutput(file)
                                               : io::WriteWholeFile(output, file, request.replace);
  if (!error) return std::nullopt;
  // Made by another program while this one worked: still not replaced.
  if (!request.replace && io::SaysItExists(*error)) {
    return common::Failure{output, "exists; give -f to replace it"};
  }
  return common::Failure{output, "cannot write: " + error->text};
}

constexpr std::string_view kNotAnOriginal =
    "not a ZXAY/EMUL file that tunsnip takes apart completely";

struct Original {
  std::string name;
  std::string bytes;
  ay::TAyImage image;
};

// An original the request names must be one; one beside the INI that is not
// is passed by with a notice.
common::Failed NotTheOriginal(const StitchRequest& request, const std::string& name,
                              const std::string& why, std::vector<common::Notice>& notices) {
  if (request.original == OriginalChoice::kNamed) {
    return common::Failure{name, "cannot be the original: " + why};
  }
  notices.push_back({name, "not taken as the original: " + why});
  return std::nullopt;
}

// The original the request asks for, if there is one to take.
common::Result<std::optional<Original>> ReadOriginal(const StitchRequest& request,
                                                     const std::string& output,
                                                     std::string_view ini_text,
                                                     std::vector<common::Notice>& notices) {
  if (request.original == OriginalChoice::kNone) return std::optional<Original>();
  const bool named = request.original == OriginalChoice::kNamed;
  Original original;
  original.name = named ? request.original_name : OriginalBeside(ini_text, request.ini_name);
  if (original.name.empty() || (!named && !io::Exists(original.name))) {
    return std::optional<Original>();
  }
  if (common::Failed refused = RefuseStandardOutput(output, original.name)) return *refused;
  std::string why;
  if (const auto error = io::ReadWholeFile(original.name, original.bytes, kMostOriginalBytes)) {
    why = io::SaysTooLarge(*error)
              ? "holds more than " + std::to_string(kMostOriginalBytes >> 20) + " MiB"
              : "cannot read: " + error->text;
  } else if (std::optional<ay::TAyImage> image = ay::ReadAyImage(original.bytes)) {
    original.image = std::move(*image);
    return std::optional<Original>(std::move(original));
  } else {
    why = kNotAnOriginal;
  }
  if (common::Failed failed = NotTheOriginal(request, original.name, why, notices)) return *failed;
  return std::optional<Original>();
}

// The description read, and matched with the original if that is one: an AY
// file none of whose songs is one of the description's is not its original.
common::Result<TStitchTune> ReadTune(const StitchRequest& request, const std::string& output,
                                     std::string_view text, std::optional<Original>& original,
                                     std::map<std::string, std::string>& bins,
                                     std::vector<common::Notice>& notices) {
  // The lines, and the BIN files they name, as the original's texts settle them.
  const auto read = [&](const KnownTexts* known) -> common::Result<TStitchTune> {
    common::Result<TStitchTune> tune = ReadIni(text, request.ini_name, known);
    if (!tune.ok()) return tune;
    common::Result<std::map<std::string, std::string>> read_bins =
        ReadBins(request.ini_name, output, tune.value());
    if (!read_bins.ok()) return read_bins.failure();
    bins = std::move(read_bins.value());
    return tune;
  };
  if (!original) return read(nullptr);
  const KnownTexts known = KnownTextsOf(original->image);
  common::Result<TStitchTune> tune = read(&known);
  if (!tune.ok() || MatchSongs(tune.value(), original->image, original->bytes, bins) > 0) {
    return tune;
  }
  if (common::Failed failed =
          NotTheOriginal(request, original->name,
                         "none of its songs is one of " + request.ini_name +
                             "'s (by blocks, entry points, stack and registers)",
                         notices)) {
    return *failed;
  }
  original.reset();
  // Its texts settle nothing either: read as they stand, the lines may name other BIN files.
  return read(nullptr);
}

}  // namespace

std::string DefaultOutputName(const std::string& ini_name) {
  // The extension is what follows the last "." of the file name itself; with
  // no folder part, npos + 1 makes the name start at 0.
  const std::size_t name_start = ini_name.find_last_of("/\\") + 1;
  const std::size_t dot = ini_name.rfind('.');
  const bool has_extension = dot != std::string::npos && dot > name_start;
  return (has_extension ? ini_name.substr(0, dot) : ini_name) + ".ay";
}

common::Failed RunTunstitch(const StitchRequest& request, std::vector<common::Notice>& notices) {
  const std::string& ini_name = request.ini_name;
  const std::string output =
      request.output_name.empty() ? DefaultOutputName(ini_name) : request.output_name;
  if (common::Failed refused = RefuseStandardOutput(output, ini_name)) return refused;
  std::string text;
  if (const auto error = io::ReadWholeFile(ini_name, text, kMostIniBytes)) {
    if (io::SaysTooLarge(*error)) {
      return common::Failure{ini_name, "holds more than 1 GiB; no INI description is that large"};
    }
    return common::Failure{ini_name, "cannot read: " + error->text};
  }
  common::Result<std::optional<Original>> read_original =
      ReadOriginal(request, output, text, notices);
  if (!read_original.ok()) return read_original.failure();
  std::optional<Original>& original = read_original.value();
  std::map<std::string, std::string> bins;
  common::Result<TStitchTune> tune = ReadTune(request, output, text, original, bins, notices);
  if (!tune.ok()) return tune.failure();
  notices.insert(notices.end(), tune.value().Warnings.begin(), tune.value().Warnings.end());
  if (original) {
    TakeFromOriginal(tune.value(), original->image);
    notices.push_back(
        {original->name, "taken as the original: " + TakenFromOriginal(tune.value())});
  }
  if (common::Failed refused = RefuseOutput(request, output, bins)) return refused;
  common::Result<std::string> file =
      LayOutAyFile(tune.value(), bins, ini_name, original ? &original->image : nullptr);
  if (!file.ok()) return file.failure();
  if (common::Failed failed = Write(request, output, file.value())) return failed;
  // What the built file holds where neither the INI nor an original said.
  if (!original && request.original != OriginalChoice::kNone) {
    const std::string fallen = FallenBack(tune.value());
    if (!fallen.empty()) notices.push_back({ini_name, "no original: " + fallen});
  }
  return std::nullopt;
}

}  // namespace stitch
