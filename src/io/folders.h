// Folders, for a program that searches them and makes folders of its own:
// listing, making, and the rules for names that the file system keeps apart.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "io/system_error.h"

namespace io {

#ifdef _WIN32
inline constexpr char kFolderSeparator = '\\';
#else
inline constexpr char kFolderSeparator = '/';
#endif

enum class EntryKind { kFolder, kFile, kOther, kMissing };

struct FolderEntry {
  std::string name;
  EntryKind kind = EntryKind::kOther;
};

// The entries of the folder `path` but "." and "..". A link to a regular file
// counts as a file; a link to a folder is not followed and counts as other,
// so that a search cannot loop.
std::optional<SystemError> ListFolder(const std::string& path, std::vector<FolderEntry>& entries);

// What `path` leads to, links followed, into `kind`; kMissing when nothing
// does. The error when the system cannot tell.
std::optional<SystemError> KindOf(const std::string& path, EntryKind& kind);

// Makes the folder `path` unless it is one already. Something else in its
// place, a link to a folder included, is refused.
std::optional<SystemError> MakeFolder(const std::string& path);

// True when the file `path` would lie in `folder` or in a folder below it,
// links and other names of the same folders included. False when `folder`
// does not exist.
bool FolderHolds(const std::string& folder, const std::string& path);

// Makes each folder of `path` below `base` that is missing, from the top
// down. With `through_links`, a level that is a link to a folder (the user's
// own way to it) is passed; without, it is refused as MakeFolder refuses it.
// On failure `failed_at` names the level.
std::optional<SystemError> MakeFolders(std::string_view base, std::string_view path,
                                       bool through_links, std::string& failed_at);

// `folder` and `name` with one separator between them; "." as `folder` adds nothing.
std::string JoinPath(std::string_view folder, std::string_view name);

// The last part of `path`: what follows its last separator.
std::string_view LastPart(std::string_view path);

// Whether `name` can stand as a folder of its own: not empty, not "." or
// "..", no separator and, on Windows, none of the names the system keeps for
// devices or trims (a trailing dot or blank).
bool IsPlainFolderName(std::string_view name);

// Equal for two names that lead to the same entry of one folder: the name
// itself, or without letter case on Windows.
std::string FolderKey(std::string_view name);

}  // namespace io
