// tunstitch's build, run on the page: the INI, its BIN files and the
// original are laid out in a scratch folder of the page's file system, as
// they lie after tunsnip, and built there as the command line builds them.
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
  // The failure's line of the INI file, or 0 when it names none.
  int line = 0;
  std::vector<common::Notice> notices;
};

Built Build(const BuildRequest& request);

}  // namespace web
