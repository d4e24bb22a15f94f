// A fresh folder of the page's own file system, where the files of one plan
// or one build are laid out as they would lie on disk, and the code that
// names files relative to the current folder runs.
#pragma once

#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "common/failure.h"

namespace web {

class ScratchFolder {
 public:
  // Makes "/`use`/N", N new each time, so that nothing of an earlier plan or
  // build is seen.
  static common::Result<ScratchFolder> Make(std::string_view use);

  const std::string& path() const { return path_; }

  // Writes `bytes` as the file `name` below the folder, making the folders
  // on the way.
  common::Failed Write(const std::string& name, std::string_view bytes);

  // Makes `name` below the folder an empty file, once however often it is
  // asked for, making the folders on the way: a name without content, as a
  // plan needs thousands of.
  common::Failed Place(const std::string& name);

  // Runs `work` with this folder as the current one, then goes back.
  common::Failed RunIn(const std::function<void()>& work) const;

 private:
  explicit ScratchFolder(std::string path) : path_(std::move(path)) {}

  // Makes the folders that lead to `name`, each folder once.
  common::Failed MakeFoldersFor(const std::string& name);

  std::string path_;
  // What was made below the folder: its folders, and the files Place made.
  std::set<std::string> made_;
};

}  // namespace web
