#include "stitch/stitch_inputs.h"

#include "ay/ay_format.h"
#include "common/command_line.h"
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
  if (output != common::kStandardOutput || !io::IsStandardOutput(name)) return std::nullopt;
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
common::Result<std::optional<OriginalFile>> ReadOriginal(const StitchInputs& request,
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

}  // namespace

common::Result<Description> ReadStitchInputs(const StitchInputs& inputs,
                                             std::vector<common::Notice>& notices) {
  const std::string& ini_name = inputs.ini_name;
  if (common::Failed refused = RefuseStandardOutput(inputs.output, ini_name)) return *refused;
  std::string text;
  if (const auto error = io::ReadWholeFile(ini_name, text, kMostIniBytes)) {
    if (io::SaysTooLarge(*error)) {
      return common::Failure{ini_name, "holds more than 1 GiB; no INI description is that large"};
    }
    return common::Failure{ini_name, "cannot read: " + error->text};
  }
  common::Result<std::optional<OriginalFile>> original = ReadOriginal(inputs, inputs.output, text);
  if (!original.ok()) return original.failure();
  const std::string& output = inputs.output;
  const BuildInput input{ini_name, text, inputs.original, std::move(original.value()),
                         [&output](const std::string& name) { return ReadBin(output, name); }};
  return ReadDescription(input, notices);
}

}  // namespace stitch
