#include "web/build.h"

#include <unistd.h>

#include <charconv>

#include "io/folders.h"
#include "io/whole_files.h"
#include "stitch/stitch_run.h"

namespace web {
namespace {

// The line a failure in `ini_name` names ("tune.INI:12"), or 0.
int LineOf(const common::Failure& failure, const std::string& ini_name) {
  const std::string& where = failure.where;
  if (where.size() <= ini_name.size() + 1 || !where.starts_with(ini_name + ":")) return 0;
  int line = 0;
  const char* first = where.data() + ini_name.size() + 1;
  const auto [end, error] = std::from_chars(first, where.data() + where.size(), line);
  return error == std::errc() && end == where.data() + where.size() ? line : 0;
}

}  // namespace

Built Build(const BuildRequest& request) {
  // A fresh folder for each build, so that no file of an earlier one is read.
  static int builds = 0;
  const std::string folder = "/build/" + std::to_string(++builds);
  std::string failed_at;
  io::MakeFolders("/", folder.substr(1), false, failed_at);
  Built built;
  for (const OutputFile* file : {&request.ini, &request.original}) {
    io::WriteWholeFile(io::JoinPath(folder, file->name), file->bytes, true);
  }
  for (const OutputFile& bin : request.bins) {
    io::WriteWholeFile(io::JoinPath(folder, bin.name), bin.bytes, true);
  }
  const std::string back = io::CurrentFolder();
  chdir(folder.c_str());
  // Beside the folder, where no name of the tune's files can be.
  const std::string output = folder + ".ay";
  built.failure = stitch::RunTunstitch(
      stitch::StitchRequest{request.ini.name, stitch::OriginalChoice::kBeside, "", output, true},
      built.notices);
  chdir(back.c_str());
  if (built.failure) {
    built.line = LineOf(*built.failure, request.ini.name);
  } else {
    std::string bytes;
    io::ReadWholeFile(output, bytes);
    built.ay = std::move(bytes);
  }
  return built;
}

}  // namespace web
