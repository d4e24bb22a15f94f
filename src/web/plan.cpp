#include "web/plan.h"

#include <algorithm>

#include "web/scratch_folder.h"

namespace web {
namespace {

std::string FirstPart(const std::string& path) { return path.substr(0, path.find('/')); }

}  // namespace

common::Result<BatchPlan> PlanBatch(const std::vector<std::string>& paths) {
  common::Result<ScratchFolder> folder = ScratchFolder::Make("plan");
  if (!folder.ok()) return folder.failure();
  std::vector<std::string> tops;
  for (const std::string& path : paths) {
    const std::string top = FirstPart(path);
    if (std::find(tops.begin(), tops.end(), top) == tops.end()) tops.push_back(top);
    // Only the name counts: the file stays empty.
    if (auto failed = folder.value().Place(path)) return *std::move(failed);
  }
  BatchPlan plan{"parts", {}};
  for (int n = 2; std::find(tops.begin(), tops.end(), plan.out_folder) != tops.end(); ++n) {
    plan.out_folder = "parts~" + std::to_string(n);
  }
  common::Failed unreadable;
  const common::Failed entered = folder.value().RunIn([&] {
    batch::SearchInputs(
        tops, plan.out_folder,
        {[&plan](batch::BatchInput input) { plan.inputs.push_back(std::move(input)); },
         [&unreadable](const common::Failure& failure) {
           if (!unreadable) unreadable = failure;
         }});
  });
  if (entered) return *entered;
  if (unreadable) return *unreadable;
  return plan;
}

}  // namespace web
