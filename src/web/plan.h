// The folders tunsnip-batch would give the files of a drop, by its own rules:
// the drop's paths searched as the batch searches an archive on disk.
#pragma once

#include <string>
#include <vector>

#include "batch/input_search.h"

namespace web {

struct BatchPlan {
  // The output folder's name: "parts", or the first "parts~N" that is no
  // PATH of the drop.
  std::string out_folder;
  std::vector<batch::BatchInput> inputs;
};

// `paths` are the dropped files' paths below the drop ("tune.ay",
// "archive/Games/Dizzy.ay"); their first parts are the batch's PATHs, in the
// order they first appear. Every path is a file, so none is unreadable.
BatchPlan PlanBatch(const std::vector<std::string>& paths);

}  // namespace web
