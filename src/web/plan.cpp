/*
 * Turns a drop's file paths into the batch's plan: the paths' first parts become the PATHs, the
 * output folder is named around them, and the batch's own search finds the inputs.
 */
#include "web/plan.h"

#include <algorithm>

namespace web {

BatchPlan PlanBatch(const std::vector<std::string>& paths) {
  std::vector<std::string> tops;
  for (const std::string& path : paths) {
    // A path with no "/" is its own top, as npos takes the whole path.
    const std::string top = path.substr(0, path.find('/'));
    if (std::find(tops.begin(), tops.end(), top) == tops.end()) tops.push_back(top);
  }
  BatchPlan plan{batch::FirstFreeName("parts", tops), {}};
  batch::SearchInputs(
      tops, batch::ListedTree(paths),
      {[&plan](batch::BatchInput input) { plan.inputs.push_back(std::move(input)); },
       [](const common::Failure&) {}});
  return plan;
}

}  // namespace web
