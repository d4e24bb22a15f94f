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

common::Result<std::map<std::string, std::string>> ReadBins(const TStitchTune& tune,
                                                            const std::string& ini_name) {
  std::map<std::string, std::string> bins;
  for (const TStitchSong& song : tune.Songs) {
    for (const TStitchBlock& block : song.Blocks) {
      if (bins.count(block.BinName)) continue;
      std::string bytes;
      if (const auto error = io::ReadWholeFile(block.BinName, bytes, ay::kMostBlockBytes)) {
        return common::Failure{ini_name + ":" + std::to_string(block.NameLine),
                               "cannot read " + block.BinName + " (looked for in " +
                                   io::CurrentFolder() + "): " + error->text};
      }
      if (bytes.size() > ay::kMostBlockBytes) {
        return common::Failure{ini_name + ":" + std::to_string(block.NameLine),
                               block.BinName + " holds more than " +
                                   std::to_string(ay::kMostBlockBytes) +
                                   " bytes, the most a block holds"};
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

// The original the request asks for, if there is one to take.
common::Result<std::optional<ay::TAyImage>> ReadOriginal(const StitchRequest& request,
                                                         std::string_view ini_text,
                                                         std::string& original_name,
                                                         std::vector<common::Failure>& notices) {
  if (request.original == OriginalChoice::kNone) return std::optional<ay::TAyImage>();
  const bool named = request.original == OriginalChoice::kNamed;
  original_name = named ? request.original_name : OriginalBeside(ini_text, request.ini_name);
  if (original_name.empty() || (!named && !io::Exists(original_name))) {
    return std::optional<ay::TAyImage>();
  }
  std::string bytes;
  std::string why;
  if (const auto error = io::ReadWholeFile(original_name, bytes, kMostOriginalBytes)) {
    why = "cannot read: " + error->text;
  } else if (bytes.size() > kMostOriginalBytes) {
    why = "holds more than " + std::to_string(kMostOriginalBytes >> 20) + " MiB";
  } else if (std::optional<ay::TAyImage> image = ay::ReadAyImage(bytes)) {
    return image;
  } else {
    why = kNotAnOriginal;
  }
  if (named) return common::Failure{original_name, "cannot be the original: " + why};
  notices.push_back({original_name, "not taken as the original: " + why});
  return std::optional<ay::TAyImage>();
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

common::Failed RunTunstitch(const StitchRequest& request, std::vector<common::Failure>& notices) {
  const std::string& ini_name = request.ini_name;
  const std::string output =
      request.output_name.empty() ? DefaultOutputName(ini_name) : request.output_name;
  std::string text;
  if (const auto error = io::ReadWholeFile(ini_name, text, kMostIniBytes)) {
    return common::Failure{ini_name, "cannot read: " + error->text};
  }
  if (text.size() > kMostIniBytes) {
    return common::Failure{ini_name, "holds more than 1 GiB; no INI description is that large"};
  }
  std::string original_name;
  common::Result<std::optional<ay::TAyImage>> original =
      ReadOriginal(request, text, original_name, notices);
  if (!original.ok()) return original.failure();
  const std::optional<ay::TAyImage>& image = original.value();
  const KnownTexts known = image ? KnownTextsOf(*image) : KnownTexts{};
  common::Result<TStitchTune> tune = ReadIni(text, ini_name, image ? &known : nullptr);
  if (!tune.ok()) return tune.failure();
  for (const common::Failure& warning : tune.value().Warnings) notices.push_back(warning);
  if (image) {
    const SongMatch match = TakeFromOriginal(tune.value(), *image);
    notices.push_back({original_name,
                       "taken as the original: versions, and the channel map, song and fade "
                       "length of " +
                           std::to_string(match.matched) + " of " +
                           std::to_string(tune.value().Songs.size()) + " songs (matched by " +
                           (match.by_position ? "position" : "name") + ")"});
  }
  common::Result<std::map<std::string, std::string>> bins = ReadBins(tune.value(), ini_name);
  if (!bins.ok()) return bins.failure();
  if (common::Failed refused = RefuseOutput(request, output, bins.value())) return refused;
  common::Result<std::string> file =
      LayOutAyFile(tune.value(), bins.value(), ini_name, image ? &*image : nullptr);
  if (!file.ok()) return file.failure();
  return Write(request, output, file.value());
}

}  // namespace stitch
