// The batch's search over a list of paths (a page's drop) names folders as
// over the same files on disk: clashes, "~N" and folders without AY files.
#include "batch/name_tree.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "batch/input_search.h"

namespace batch {
namespace {

namespace fs = std::filesystem;

// Flattens each callback of the search into one line in the order it arrives, so that two trees
// compare as whole lists. The wanted folder shows empty when the search kept it.
std::vector<std::string> Found(const std::vector<std::string>& paths, const NameTree& tree) {
  std::vector<std::string> found;
  SearchInputs(
      paths, tree,
      {[&found](BatchInput input) {
         found.push_back(input.path + " -> " + input.folder + " (" + input.wanted_folder + ")");
       },
       [&found](const common::Failure& failure) { found.push_back("! " + failure.file); }});
  return found;
}

TEST(ListedTree, NamesFoldersAsTheSameFilesOnDisk) {
  const std::vector<std::string> files = {"arc/tune.ay",   "arc/tune/x.ay",    "arc/Tune.AY",
                                          "arc/b.ay",      "arc/b/readme.txt", "arc/c~2.ay",
                                          "arc/c.ay",      "arc/c/deep/c.ay",  "single.ay",
                                          "other/tune.ay", "other/notes.txt",  "single/y.ay"};
  // The process id in the name keeps concurrent runs apart.
  const fs::path root = fs::temp_directory_path() / ("tunsnip-tree-" + std::to_string(getpid()));
  for (const std::string& file : files) {
    fs::create_directories((root / file).parent_path());
    std::ofstream(root / file) << "x";
  }
  const std::vector<std::string> tops = {"arc", "single.ay", "other", "single", "missing"};
  const fs::path was = fs::current_path();
  // The tops are relative paths, so the disk search runs with root as the current folder; the old
  // folder comes back before root is removed.
  fs::current_path(root);
  const std::vector<std::string> on_disk = Found(tops, DiskTree("parts"));
  fs::current_path(was);
  fs::remove_all(root);

  // ListedTree sees only the path list, yet must match the disk line for line, including "!
  // missing" for a top that is neither a file nor a folder.
  const std::vector<std::string> listed = Found(tops, ListedTree(files));
  EXPECT_EQ(listed, on_disk);
  // The clashes this tree was made for; the PATHs share the output folder.
  EXPECT_EQ(listed, (std::vector<std::string>{
                        "! missing",
                        "arc/Tune.AY -> Tune ()",
                        "arc/b.ay -> b ()",
                        "arc/c.ay -> c~3 (c)",
                        "arc/c~2.ay -> c~2 ()",
                        "arc/tune.ay -> tune~2 (tune)",
                        "arc/c/deep/c.ay -> c/deep/c ()",
                        "arc/tune/x.ay -> tune/x ()",
                        "single.ay -> single ()",
                        "other/tune.ay -> tune~3 (tune)",
                        "single/y.ay -> y ()",
                    }));
}

TEST(FirstFreeName, TheWantedNameOrTheFirstFreeNumber) {
  EXPECT_EQ(FirstFreeName("parts", {"tune.ay", "arc"}), "parts");
  // Numbers start at ~2 and the first absent one wins: parts~2 is taken, so the result is parts~3,
  // even though parts~4 exists.
  EXPECT_EQ(FirstFreeName("parts", {"parts", "parts~2", "parts~4"}), "parts~3");
}

}  // namespace
}  // namespace batch
