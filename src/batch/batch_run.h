// A whole batch: the search, the runs side by side, the report in input order.
#pragma once

#include "batch/batch_options.h"

namespace batch {

// Returns the exit status: common::kDone when every input was taken apart
// completely and nothing of the batch's own failed; the status of an
// interruption (130, 143); else common::kFailed.
int RunBatch(const BatchOptions& options);

}  // namespace batch
