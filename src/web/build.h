// tunstitch's build, run on the page: the INI, its BIN files and the
// original as they lie beside each other after tunsnip, built as the command
// line builds them there.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/failure.h"
#include "web/take_apart.h"

namespace web {

struct BuildRequest {
  OutputFile ini;
  std::vector<OutputFile> bins;
  // The AY file the INI was taken from, beside it.
  OutputFile original;
};

struct Built {
  // The AY file, when the build went through.
  std::optional<std::string> ay;
  common::Failed failure;
  std::vector<common::Notice> notices;
};

Built Build(const BuildRequest& request);

}  // namespace web
