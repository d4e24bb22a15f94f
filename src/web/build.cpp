#include "web/build.h"

#include "io/whole_files.h"
#include "stitch/stitch_run.h"
#include "web/scratch_folder.h"

namespace web {
namespace {

// The INI file's line a failure names, if it names one: what the editor marks.
int LineOf(const common::Failure& failure, const std::string& ini_name) {
  return failure.file == ini_name ? failure.line : 0;
}

}  // namespace

Built Build(const BuildRequest& request) {
  Built built;
  common::Result<ScratchFolder> folder = ScratchFolder::Make("build");
  if (!folder.ok()) {
    built.failure = folder.failure();
    return built;
  }
  for (const OutputFile* file : {&request.ini, &request.original}) {
    if ((built.failure = folder.value().Write(file->name, file->bytes))) return built;
  }
  for (const OutputFile& bin : request.bins) {
    if ((built.failure = folder.value().Write(bin.name, bin.bytes))) return built;
  }
  // Beside the folder, where no name of the tune's files can be.
  const std::string output = folder.value().path() + ".ay";
  const common::Failed entered = folder.value().RunIn([&] {
    built.failure = stitch::RunTunstitch(
        stitch::StitchRequest{request.ini.name, stitch::OriginalChoice::kBeside, "", output, true},
        built.notices);
  });
  if (!built.failure) built.failure = entered;
  if (built.failure) {
    built.line = LineOf(*built.failure, request.ini.name);
    return built;
  }
  std::string bytes;
  if (const auto failed = io::ReadWholeFile(output, bytes)) {
    built.failure = common::Failure{output, "cannot read: " + failed->text};
    return built;
  }
  built.ay = std::move(bytes);
  return built;
}

}  // namespace web
