// A whole batch: the search, the runs side by side, the report in input order.
#pragma once

#include "batch/batch_options.h"

namespace batch {

// tunsnip-batch's exit statuses.
inline constexpr int kAllDone = 0;
inline constexpr int kIncomplete = 1;
inline constexpr int kWrongCommandLine = 2;

// Returns the exit status: kAllDone when every input was taken apart
// completely and nothing of the batch's own failed, else kIncomplete.
int RunBatch(const BatchOptions& options);

}  // namespace batch
