#include "web/plan.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "io/folders.h"
#include "io/whole_files.h"  // CurrentFolder

namespace web {
namespace {

// Each plan gets a fresh folder: nothing of an earlier drop can change it.
std::string FreshFolder() {
  static int plans = 0;
  const std::string folder = "/plan/" + std::to_string(++plans);
  std::string failed_at;
  io::MakeFolders("/", folder.substr(1), false, failed_at);
  return folder;
}

std::string FirstPart(const std::string& path) { return path.substr(0, path.find('/')); }

}  // namespace

BatchPlan PlanBatch(const std::vector<std::string>& paths) {
  const std::string folder = FreshFolder();
  std::vector<std::string> tops;
  for (const std::string& path : paths) {
    const std::string top = FirstPart(path);
    if (std::find(tops.begin(), tops.end(), top) == tops.end()) tops.push_back(top);
    const std::size_t last = path.rfind('/');
    std::string failed_at;
    if (last != std::string::npos) io::MakeFolders(folder, path.substr(0, last), false, failed_at);
    // Only the name counts: an empty file, made the cheapest way.
    if (std::FILE* made = std::fopen(io::JoinPath(folder, path).c_str(), "wb")) std::fclose(made);
  }
  BatchPlan plan{"parts", {}};
  for (int n = 2; std::find(tops.begin(), tops.end(), plan.out_folder) != tops.end(); ++n) {
    plan.out_folder = "parts~" + std::to_string(n);
  }
  const std::string back = io::CurrentFolder();
  chdir(folder.c_str());
  batch::SearchInputs(
      tops, plan.out_folder,
      {[&plan](batch::BatchInput input) { plan.inputs.push_back(std::move(input)); },
       [](const common::Failure&) {}});
  chdir(back.c_str());
  return plan;
}

}  // namespace web
