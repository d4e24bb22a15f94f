// Where the batch's search finds names: the disk, or the paths of files
// given in a list (a page's drop). The search over either gives the same
// folders to the same names.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "io/folders.h"
#include "io/system_error.h"

namespace batch {

class NameTree {
 public:
  virtual ~NameTree() = default;

  // What `path` leads to; the error when that cannot be told.
  virtual std::optional<io::SystemError> KindOf(const std::string& path,
                                                io::EntryKind& kind) const = 0;

  // The entries of the folder `path`, in no particular order.
  virtual std::optional<io::SystemError> List(const std::string& path,
                                              std::vector<io::FolderEntry>& entries) const = 0;

  // True for the batch's own output folder, which is never searched.
  virtual bool IsOutFolder(const std::string& path) const = 0;
};

// The files and folders below the current folder; the output folder is
// known by its identity, whatever name leads to it.
class DiskTree : public NameTree {
 public:
  explicit DiskTree(std::string out_folder) : out_folder_(std::move(out_folder)) {}

  std::optional<io::SystemError> KindOf(const std::string& path,
                                        io::EntryKind& kind) const override;
  std::optional<io::SystemError> List(const std::string& path,
                                      std::vector<io::FolderEntry>& entries) const override;
  bool IsOutFolder(const std::string& path) const override;

 private:
  std::string out_folder_;
};

// The files `paths` name ("tune.ay", "archive/Games/Dizzy.ay") and the
// folders that lead to them, and nothing else: no output folder among them.
class ListedTree : public NameTree {
 public:
  explicit ListedTree(const std::vector<std::string>& paths);

  std::optional<io::SystemError> KindOf(const std::string& path,
                                        io::EntryKind& kind) const override;
  std::optional<io::SystemError> List(const std::string& path,
                                      std::vector<io::FolderEntry>& entries) const override;
  bool IsOutFolder(const std::string&) const override { return false; }

 private:
  // Each folder's entries by name ("" is the top); a file is no key.
  std::map<std::string, std::map<std::string, io::EntryKind>> folders_;
};

}  // namespace batch
