#include "web/build.h"

#include <map>

#include "stitch/original.h"
#include "stitch/stitch_build.h"

namespace web {

Built Build(const BuildRequest& request) {
  // The files as they lie beside each other after tunsnip, a later one of a
  // name in the place of an earlier.
  std::map<std::string, std::string> files;
  for (const OutputFile* file : {&request.ini, &request.original}) files[file->name] = file->bytes;
  for (const OutputFile& bin : request.bins) files[bin.name] = bin.bytes;
  const auto read = [&files](const std::string& name) -> common::Result<std::string> {
    const auto found = files.find(name);
    if (found == files.end()) return common::Failure{"", "cannot read " + name + ": no such file"};
    return found->second;
  };
  std::optional<stitch::OriginalFile> original;
  const std::string beside = stitch::OriginalBeside(request.ini.bytes, request.ini.name);
  if (files.count(beside)) original = stitch::OriginalFile{beside, files.at(beside)};
  Built built;
  common::Result<std::string> ay = stitch::BuildAyFile(
      {request.ini.name, request.ini.bytes, stitch::OriginalChoice::kBeside, original, read},
      built.notices);
  if (ay.ok()) {
    built.ay = std::move(ay.value());
  } else {
    built.failure = ay.failure();
  }
  return built;
}

}  // namespace web
