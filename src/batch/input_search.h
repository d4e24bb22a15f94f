// Finds the AY files of a batch and gives each an output folder of its own.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "batch/name_tree.h"
#include "common/failure.h"

namespace batch {

struct BatchInput {
  // Where the file is read: the PATH it was found under, then its path below it.
  std::string path;
  // Its own name, tunsnip's argument for it.
  std::string name;
  // Its output folder, relative to the batch's output folder.
  std::string folder;
  // The folder it would have had when another input took that one; else empty.
  std::string wanted_folder;
};

struct SearchEvents {
  std::function<void(BatchInput)> found;
  std::function<void(const common::Failure&)> unreadable;
  // Asked before each input: true ends the search.
  std::function<bool()> stopped = [] { return false; };
};

// Reports the inputs of `paths` in `tree` in order: the PATHs as given; in a folder, its
// AY files by name, then its subfolders by name. A PATH that is not a folder
// is an input whatever its name; one that leads nowhere is unreadable. The
// output folder itself is not searched.
//
// Folder names: a file's name without its extension; a subfolder's own name.
// Where two want one name, a subfolder keeps it before a file (unless it holds
// no AY file at all, as the folders of an earlier batch in the same place do),
// otherwise the first by name; the others get the first "~2", "~3", ... that
// no input wants. The PATHs share the output folder itself, and every name
// wanted there is taken before any "~N".
void SearchInputs(const std::vector<std::string>& paths, const NameTree& tree,
                  const SearchEvents& events);

// `wanted`, or the first of "wanted~2", "wanted~3", ... that is none of
// `taken`, as the search names folders.
std::string FirstFreeName(const std::string& wanted, const std::vector<std::string>& taken);

// The file's name without its extension, as tunsnip cuts it; the whole name
// when that is no plain folder name ("..ay" would give "."), and the cut name
// with a "_" after it when not even that is (a device name on Windows, with
// any extension).
std::string FolderNameFor(std::string_view file_name);

// True for a name that ends in ".ay", in any letter case.
bool IsAyName(std::string_view name);

}  // namespace batch
