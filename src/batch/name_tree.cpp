/*
 * Gives the batch's search two sources of names behind one interface. DiskTree hands each question
 * to the io layer on the real disk. ListedTree builds an in-memory map of folders from a list of
 * file paths and answers from that alone. Its constructor splits every path on the folder
 * separator, records each leading part as a folder in its parent's map and the last part as a
 * file. Lookups split a path at its last separator into the parent's key and the entry's name.
 */
#include "batch/name_tree.h"

#include "io/whole_files.h"

namespace batch {

std::optional<io::SystemError> DiskTree::KindOf(const std::string& path,
                                                io::EntryKind& kind) const {
  return io::KindOf(path, kind);
}

std::optional<io::SystemError> DiskTree::List(const std::string& path,
                                              std::vector<io::FolderEntry>& entries) const {
  return io::ListFolder(path, entries);
}

bool DiskTree::IsOutFolder(const std::string& path) const {
  // Compared by file identity, so a different spelling of the output folder's path still matches.
  return io::IsSameFile(path, out_folder_);
}

ListedTree::ListedTree(const std::vector<std::string>& paths) {
  for (const std::string& path : paths) {
    std::string folder;
    for (std::size_t start = 0;;) {
      // For "archive/Games/Dizzy.ay" this records "archive" as a folder under "", "Games" as a
      // folder under the key built for "archive", and "Dizzy.ay" as a file under the key for
      // "Games".
      const std::size_t end = path.find(io::kFolderSeparator, start);
      // On the last part, end is npos and end - start wraps around, but substr clamps the length,
      // so name is the rest of the path.
      const std::string name = path.substr(start, end - start);
      if (end == std::string::npos) {
        // emplace never overwrites, so a name another path already made a folder stays a folder.
        folders_[folder].emplace(name, io::EntryKind::kFile);
        break;
      }
      // Plain assignment overwrites an earlier file entry, so a name that is both a file and a
      // folder on the way to another file ends up a folder, whatever the order of the paths.
      folders_[folder][name] = io::EntryKind::kFolder;
      // The top folder's key is "", but its children are joined onto "." to build their own keys.
      folder = io::JoinPath(folder.empty() ? "." : folder, name);
      folders_[folder];
      start = end + 1;
    }
  }
}

std::optional<io::SystemError> ListedTree::KindOf(const std::string& path,
                                                  io::EntryKind& kind) const {
  // Set before any lookup, so an unknown parent folder or an unknown name both read as missing,
  // with no error.
  kind = io::EntryKind::kMissing;
  const std::size_t last = path.rfind(io::kFolderSeparator);
  // With no separator in the path, last is npos and last + 1 wraps around to 0, so the whole path
  // is looked up as a name in the top folder "".
  const auto folder = folders_.find(last == std::string::npos ? "" : path.substr(0, last));
  if (folder == folders_.end()) return std::nullopt;
  const auto entry = folder->second.find(path.substr(last + 1));
  if (entry != folder->second.end()) kind = entry->second;
  return std::nullopt;
}

std::optional<io::SystemError> ListedTree::List(const std::string& path,
                                                std::vector<io::FolderEntry>& entries) const {
  const auto folder = folders_.find(path);
  // A folder that was never recorded is reported as an error, not as an empty folder.
  if (folder == folders_.end()) return io::NothingThereError();
  entries.clear();
  // The inner map is ordered, so the entries come out sorted by name.
  for (const auto& [name, kind] : folder->second) entries.push_back({name, kind});
  return std::nullopt;
}

}  // namespace batch
