// The build's files: every input read before the build, the output refused
// before the layout, and nothing written until the AY file is complete.
#include "stitch/stitch_run.h"

#include "common/command_line.h"
#include "common/output_place.h"
#include "io/whole_files.h"
#include "stitch/stitch_inputs.h"

namespace stitch {
namespace {

// The output is standard output, a new name, or (with -f) a regular file
// that is none of the files it is made from.
common::Failed RefuseOutput(const StitchRequest& request, const std::string& output,
                            const std::map<std::string, std::string>& bins) {
  const std::string& ini_name = request.ini_name;
  common::Result<common::OutputPlace> place = common::PlaceOfOutput("tunstitch", "AY file", output);
  if (!place.ok()) return place.failure();
  if (place.value() != common::OutputPlace::kRegularFile) return std::nullopt;
  if (io::IsSameFile(output, ini_name)) {
    return common::Failure{output, "is the INI file itself; it is never replaced"};
  }
  for (const auto& [bin, bytes] : bins) {
    if (io::IsSameFile(output, bin)) {
      return common::Failure{
          output, "is the BIN file " + bin + " of " + ini_name + "; an input is never replaced"};
    }
  }
  if (!request.replace) return common::ExistsFailure(output);
  return std::nullopt;
}

common::Failed Write(const StitchRequest& request, const std::string& output,
                     const std::string& file) {
  const auto error = output == common::kStandardOutput
                         ? io::WriteStandardOutput(file)
                         : io::WriteWholeFile(output, file, request.replace);
  if (!error) return std::nullopt;
  // Made by another program while this one worked: still not replaced.
  if (!request.replace && io::SaysItExists(*error)) return common::ExistsFailure(output);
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
  common::Result<Description> description =
      ReadStitchInputs({ini_name, request.original, request.original_name, output}, notices);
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
