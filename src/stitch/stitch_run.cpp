// The build's files: every input read (and refused where standard output
// leads to it) before the build, the output refused before the layout, and
// nothing written until the AY file is complete.
#include "stitch/stitch_run.h"

#include "ay/ay_format.h"
#include "io/terminal.h"
#include "io/whole_files.h"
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

// A BIN file that cannot be read is said against the INI line that names it;
// one refused is said of itself.
common::Result<std::string> ReadBin(const std::string& output, const std::string& name) {
  if (common::Failed refused = RefuseStandardOutput(output, name)) return *refused;
  std::string bytes;
  if (const auto error = io::ReadWholeFile(name, bytes, ay::kMostBlockBytes)) {
    if (io::SaysTooLarge(*error)) {
      return common::Failure{"", name + " holds more than " + std::to_string(ay::kMostBlockBytes) +
                                     " bytes, the most a block holds"};
    }
    return common::Failure{
        "", "cannot read " + name + " (looked for in " + io::CurrentFolder() + "): " + error->text};
  }
  return bytes;
}

// The original the request asks for, if there is one: its bytes, or why not.
common::Result<std::optional<OriginalFile>> ReadOriginal(const StitchRequest& request,
                                                         const std::string& output,
                                                         std::string_view ini_text) {
  if (request.original == OriginalChoice::kNone) return std::optional<OriginalFile>();
  const bool named = request.original == OriginalChoice::kNamed;
  const std::string name =
      named ? request.original_name : OriginalBeside(ini_text, request.ini_name);
  if (name.empty() || (!named && !io::Exists(name))) return std::optional<OriginalFile>();
  if (common::Failed refused = RefuseStandardOutput(output, name)) return *refused;
  std::string bytes;
  if (const auto error = io::ReadWholeFile(name, bytes, kMostOriginalBytes)) {
    return std::optional<OriginalFile>(OriginalFile{
        name, common::Failure{
                  "", io::SaysTooLarge(*error)
                          ? "holds more than " + std::to_string(kMostOriginalBytes >> 20) + " MiB"
                          : "cannot read: " + error->text}});
  }
  return std::optional<OriginalFile>(OriginalFile{name, std::move(bytes)});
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
  common::Result<std::optional<OriginalFile>> original = ReadOriginal(request, output, text);
  if (!original.ok()) return original.failure();
  const BuildInput input{ini_name, text, request.original, std::move(original.value()),
                         [&output](const std::string& name) { return ReadBin(output, name); }};
  common::Result<Description> description = ReadDescription(input, notices);
  if (!description.ok()) return description.failure();
  if (common::Failed refused = RefuseOutput(request, output, description.value().bins)) {
    return refused;
  }
  common::Result<std::string> file = LayOutDescription(description.value());
  if (!file.ok()) return file.failure();
  if (common::Failed failed = Write(request, output, file.value())) return failed;
  if (std::optional<common::Notice> fallen = FallenBackNotice(description.value())) {
    notices.push_back(std::move(*fallen));
  }
  return std::nullopt;
}

}  // namespace stitch
