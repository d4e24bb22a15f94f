// Folders are searched one at a time, depth first: what the search holds is
// one folder's entries per level, however many files the tree has.
#include "batch/input_search.h"

#include <algorithm>
#include <optional>
#include <set>

#include "driver/output_names.h"
#include "io/folders.h"
#include "io/system_error.h"

namespace batch {
namespace {

// The names taken in one output folder, as the file system tells names apart.
class TakenNames {
 public:
  bool Take(const std::string& name) { return taken_.insert(io::FolderKey(name)).second; }

  // `wanted` with the first free "~2", "~3", ... after it.
  std::string TakeFree(const std::string& wanted) {
    for (int number = 2;; ++number) {
      std::string candidate = wanted + "~" + std::to_string(number);
      if (Take(candidate)) return candidate;
    }
  }

 private:
  std::set<std::string> taken_;
};

struct Planned {
  std::string path;
  std::string name;
  std::string wanted;
  bool got_wanted = false;
  // A subfolder known to hold no AY file: nothing to search, no name to take.
  bool holds_none = false;
};

// One folder's AY files and subfolders, by name.
struct FolderPlan {
  std::vector<Planned> files;
  std::vector<Planned> subfolders;
};

class Search {
 public:
  Search(const NameTree& tree, const SearchEvents& events) : tree_(tree), events_(events) {}

  void SearchPaths(const std::vector<std::string>& paths) {
    // Every PATH lands in the output folder itself: the files a PATH names
    // and the entries of the folders it names share its names.
    std::vector<std::optional<FolderPlan>> folders;
    std::vector<Planned> files;
    for (const std::string& path : paths) {
      io::EntryKind kind = io::EntryKind::kMissing;
      const auto failed = tree_.KindOf(path, kind);
      if (failed || kind == io::EntryKind::kMissing) {
        events_.unreadable(common::Failure{path, failed ? "cannot tell what it is: " + failed->text
                                                        : io::NothingThereError().text});
        folders.emplace_back();
        files.emplace_back();
      } else if (kind == io::EntryKind::kFolder) {
        folders.push_back(Plan(path));
        files.emplace_back();
      } else {
        const std::string name(io::LastPart(path));
        folders.emplace_back();
        files.push_back(Planned{path, name, FolderNameFor(name)});
      }
    }
    std::vector<Planned*> all_files;
    std::vector<Planned*> all_subfolders;
    for (std::size_t p = 0; p < paths.size(); ++p) {
      if (folders[p]) {
        for (Planned& file : folders[p]->files) all_files.push_back(&file);
        for (Planned& subfolder : folders[p]->subfolders) all_subfolders.push_back(&subfolder);
      } else if (!files[p].path.empty()) {
        all_files.push_back(&files[p]);
      }
    }
    TakeWanted(all_files, all_subfolders, top_);
    for (std::size_t p = 0; p < paths.size() && !events_.stopped(); ++p) {
      if (folders[p]) {
        ReportPlan(*folders[p], "", top_);
      } else if (!files[p].path.empty()) {
        Report(files[p], "", top_);
      }
    }
  }

 private:
  FolderPlan Plan(const std::string& path) {
    FolderPlan plan;
    std::vector<io::FolderEntry> entries;
    if (const auto failed = tree_.List(path, entries)) {
      events_.unreadable(common::Failure{path, "cannot read the folder: " + failed->text});
      return plan;
    }
    std::sort(entries.begin(), entries.end(),
              [](const io::FolderEntry& a, const io::FolderEntry& b) { return a.name < b.name; });
    for (io::FolderEntry& entry : entries) {
      const std::string entry_path = io::JoinPath(path, entry.name);
      if (entry.kind == io::EntryKind::kFile && IsAyName(entry.name)) {
        plan.files.push_back(Planned{entry_path, entry.name, FolderNameFor(entry.name)});
      } else if (entry.kind == io::EntryKind::kFolder && !tree_.IsOutFolder(entry_path)) {
        plan.subfolders.push_back(Planned{entry_path, entry.name, entry.name});
      }
    }
    return plan;
  }

  // Every wanted name is taken before any "~2": a renamed input never takes
  // the name another would have had.
  void TakeWanted(const std::vector<Planned*>& files, const std::vector<Planned*>& subfolders,
                  TakenNames& taken) {
    std::set<std::string> file_names;
    for (const Planned* file : files) file_names.insert(io::FolderKey(file->wanted));
    for (Planned* subfolder : subfolders) {
      // A folder without AY files, such as an earlier batch's output here,
      // gets no folder and leaves its name to the file.
      if (file_names.count(io::FolderKey(subfolder->wanted)) && !HoldsAyFiles(subfolder->path)) {
        subfolder->holds_none = true;
        continue;
      }
      subfolder->got_wanted = taken.Take(subfolder->wanted);
    }
    for (Planned* file : files) file->got_wanted = taken.Take(file->wanted);
  }

  bool HoldsAyFiles(const std::string& path) const {
    std::vector<io::FolderEntry> entries;
    if (tree_.List(path, entries)) return true;  // cannot tell: keep its name
    for (const io::FolderEntry& entry : entries) {
      if (entry.kind == io::EntryKind::kFile && IsAyName(entry.name)) return true;
    }
    for (const io::FolderEntry& entry : entries) {
      const std::string below = io::JoinPath(path, entry.name);
      if (entry.kind == io::EntryKind::kFolder && !tree_.IsOutFolder(below) && HoldsAyFiles(below)) {
        return true;
      }
    }
    return false;
  }

  void SearchFolder(const std::string& path, const std::string& out) {
    FolderPlan plan = Plan(path);
    std::vector<Planned*> files;
    std::vector<Planned*> subfolders;
    for (Planned& file : plan.files) files.push_back(&file);
    for (Planned& subfolder : plan.subfolders) subfolders.push_back(&subfolder);
    TakenNames taken;
    TakeWanted(files, subfolders, taken);
    ReportPlan(plan, out, taken);
  }

  void ReportPlan(const FolderPlan& plan, const std::string& out, TakenNames& taken) {
    for (const Planned& file : plan.files) {
      if (events_.stopped()) return;
      Report(file, out, taken);
    }
    for (const Planned& subfolder : plan.subfolders) {
      if (events_.stopped()) return;
      if (subfolder.holds_none) continue;
      const std::string out_name =
          subfolder.got_wanted ? subfolder.wanted : taken.TakeFree(subfolder.wanted);
      SearchFolder(subfolder.path, io::JoinPath(out, out_name));
    }
  }

  void Report(const Planned& input, const std::string& out, TakenNames& taken) {
    BatchInput found{input.path, input.name, "", ""};
    if (input.got_wanted) {
      found.folder = io::JoinPath(out, input.wanted);
    } else {
      found.folder = io::JoinPath(out, taken.TakeFree(input.wanted));
      found.wanted_folder = io::JoinPath(out, input.wanted);
    }
    events_.found(std::move(found));
  }

  const NameTree& tree_;
  const SearchEvents& events_;
  TakenNames top_;
};

}  // namespace

void SearchInputs(const std::vector<std::string>& paths, const NameTree& tree,
                  const SearchEvents& events) {
  Search(tree, events).SearchPaths(paths);
}

std::string FirstFreeName(const std::string& wanted, const std::vector<std::string>& taken) {
  TakenNames names;
  for (const std::string& name : taken) names.Take(name);
  return names.Take(wanted) ? wanted : names.TakeFree(wanted);
}

std::string FolderNameFor(std::string_view file_name) {
  const std::string stem =
      driver::HasUsableDot(file_name) ? driver::BaseNameOf(file_name) : std::string(file_name);
  if (io::IsPlainFolderName(stem)) return stem;
  if (io::IsPlainFolderName(file_name)) return std::string(file_name);
  return stem + "_";
}

bool IsAyName(std::string_view name) {
  if (name.size() < 3) return false;
  const std::string_view end = name.substr(name.size() - 3);
  return end[0] == '.' && (end[1] == 'a' || end[1] == 'A') && (end[2] == 'y' || end[2] == 'Y');
}

}  // namespace batch
