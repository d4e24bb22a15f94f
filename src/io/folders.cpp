/*
 * Joins folder and name into one path, makes each missing level of a nested path from the top
 * down, and takes a path's last part; MakeFolders joins each growing prefix to the base with
 * JoinPath.
 */
#include "io/folders.h"

namespace io {

std::string JoinPath(std::string_view folder, std::string_view name) {
  if (folder.empty() || folder == ".") return std::string(name);
  std::string path(folder);
  if (path.back() != kFolderSeparator && path.back() != '/') path += kFolderSeparator;
  path += name;
  return path;
}

std::optional<SystemError> MakeFolders(std::string_view base, std::string_view path,
                                       bool through_links, std::string& failed_at) {
  for (std::size_t end = 0; end != std::string_view::npos;) {
    // Each pass takes one more level: for "a/b", end becomes 1 for "a", then npos for "a/b", which
    // ends the loop. Starting at end + 1 means a leading separator never forms an empty level.
    end = path.find_first_of(std::string("/") + kFolderSeparator, end + 1);
    failed_at = JoinPath(base, path.substr(0, end));
    EntryKind kind = EntryKind::kMissing;
    if (through_links && !KindOf(failed_at, kind) && kind == EntryKind::kFolder) continue;
    if (auto failed = MakeFolder(failed_at)) return failed;
  }
  failed_at.clear();
  return std::nullopt;
}

std::string_view LastPart(std::string_view path) {
#ifdef _WIN32
  const std::size_t separator = path.find_last_of("/\\:");
#else
  const std::size_t separator = path.rfind('/');
#endif
  return separator == std::string_view::npos ? path : path.substr(separator + 1);
}

}  // namespace io
