// The folders tunsnip-batch would give the files of a drop, by its own rules:
// the names are laid out in a scratch folder of the page's file system, empty,
// and searched as the batch searches an archive.
#pragma once

#include <string>
#include <vector>

#include "batch/input_search.h"
#include "common/failure.h"

namespace web {

struct BatchPlan {
  // The output folder's name: "parts", or the first "parts~N" that is no
  // PATH of the drop.
  std::string out_folder;
  std::vector<batch::BatchInput> inputs;
};

// `paths` are the dropped files' paths below the drop ("tune.ay",
// "archive/Games/Dizzy.ay"); their first parts are the batch's PATHs, in the
// order they first appear. Fails, naming the file, where the scratch folder
// cannot be laid out or searched.
common::Result<BatchPlan> PlanBatch(const std::vector<std::string>& paths);

}  // namespace web
