// Folders are searched one at a time, depth first: what the search holds is
// one folder's entries per level, however many files the tree has.
#include "batch/input_search.h"

#include <algorithm>
#include <set>

#include "driver/output_names.h"
#include "io/folders.h"
#include "io/whole_files.h"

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
  std::string name;
  std::string wanted;
  bool got_wanted = false;
};

class Search {
 public:
  Search(const std::string& out_folder, const SearchEvents& events)
      : out_folder_(out_folder), events_(events) {}

  void SearchPath(const std::string& path) {
    io::EntryKind kind = io::EntryKind::kMissing;
    if (const auto failed = io::KindOf(path, kind)) {
      events_.unreadable(BatchFailure{path, "cannot tell what it is: " + failed->text});
      return;
    }
    if (kind == io::EntryKind::kFolder) {
      SearchFolder(path, "", top_);
      return;
    }
    const std::string name(io::LastPart(path));
    Planned input{name, FolderNameFor(name)};
    input.got_wanted = top_.Take(input.wanted);
    Report(path, "", input, top_);
  }

 private:
  void SearchFolder(const std::string& path, const std::string& out, TakenNames& taken) {
    std::vector<io::FolderEntry> entries;
    if (const auto failed = io::ListFolder(path, entries)) {
      events_.unreadable(BatchFailure{path, "cannot read the folder: " + failed->text});
      return;
    }
    std::sort(entries.begin(), entries.end(),
              [](const io::FolderEntry& a, const io::FolderEntry& b) { return a.name < b.name; });
    std::vector<Planned> files;
    std::vector<Planned> subfolders;
    for (io::FolderEntry& entry : entries) {
      if (entry.kind == io::EntryKind::kFile && IsAyName(entry.name)) {
        files.push_back(Planned{entry.name, FolderNameFor(entry.name)});
      } else if (entry.kind == io::EntryKind::kFolder &&
                 !io::IsSameFile(io::JoinPath(path, entry.name), out_folder_)) {
        subfolders.push_back(Planned{entry.name, entry.name});
      }
    }
    entries = {};
    // Every wanted name is taken before any "~2": a renamed input never takes
    // the name another would have had.
    for (Planned& subfolder : subfolders) subfolder.got_wanted = taken.Take(subfolder.wanted);
    for (Planned& file : files) file.got_wanted = taken.Take(file.wanted);
    for (const Planned& file : files) Report(io::JoinPath(path, file.name), out, file, taken);
    for (const Planned& subfolder : subfolders) {
      const std::string out_name =
          subfolder.got_wanted ? subfolder.wanted : taken.TakeFree(subfolder.wanted);
      TakenNames inside;
      SearchFolder(io::JoinPath(path, subfolder.name), io::JoinPath(out, out_name), inside);
    }
  }

  void Report(std::string path, const std::string& out, const Planned& input, TakenNames& taken) {
    BatchInput found{std::move(path), input.name, "", ""};
    if (input.got_wanted) {
      found.folder = io::JoinPath(out, input.wanted);
    } else {
      found.folder = io::JoinPath(out, taken.TakeFree(input.wanted));
      found.wanted_folder = io::JoinPath(out, input.wanted);
    }
    events_.found(std::move(found));
  }

  const std::string& out_folder_;
  const SearchEvents& events_;
  // Every PATH lands in the output folder itself; they share its names.
  TakenNames top_;
};

}  // namespace

void SearchInputs(const std::vector<std::string>& paths, const std::string& out_folder,
                  const SearchEvents& events) {
  Search search(out_folder, events);
  for (const std::string& path : paths) search.SearchPath(path);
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
