/*
 * Lays files out below a fresh numbered folder of the page's file system. Make picks and makes the
 * folder. Write and Place first make the folders that lead to a name, recording each in made_ so
 * it is made only once, then write or create the file. RunIn makes the folder current for the work
 * and then returns to the folder that was current before.
 */
#include "web/scratch_folder.h"

#include <utility>

#include "io/folders.h"
#include "io/whole_files.h"

namespace web {
namespace {

common::Failed MakeFolders(std::string_view base, std::string_view path) {
  std::string failed_at;
  if (const auto failed = io::MakeFolders(base, path, false, failed_at)) {
    return common::Failure{failed_at, "cannot make the folder: " + failed->text};
  }
  return std::nullopt;
}

common::Failed Enter(const std::string& folder) {
  if (const auto failed = io::ChangeFolder(folder)) {
    return common::Failure{folder, "cannot enter the folder: " + failed->text};
  }
  return std::nullopt;
}

}  // namespace

common::Result<ScratchFolder> ScratchFolder::Make(std::string_view use) {
  // Counts across the module's whole run, so each call gets "/use/1", "/use/2" and so on, never
  // reused; a failed Make still uses up its number.
  static int made = 0;
  const std::string below_root = std::string(use) + "/" + std::to_string(++made);
  if (auto failed = MakeFolders("/", below_root)) return *std::move(failed);
  return ScratchFolder("/" + below_root);
}

common::Failed ScratchFolder::MakeFoldersFor(const std::string& name) {
  const std::size_t last = name.rfind('/');
  // A name with no "/" lies directly in the folder, which Make already made.
  if (last == std::string::npos) return std::nullopt;
  const std::string folders = name.substr(0, last);
  if (made_.count(folders)) return std::nullopt;
  if (auto failed = MakeFolders(path_, folders)) return failed;
  made_.insert(folders);
  return std::nullopt;
}

common::Failed ScratchFolder::Write(const std::string& name, std::string_view bytes) {
  if (auto failed = MakeFoldersFor(name)) return failed;
  // Written from inside the folder, under the very name a program here opens
  // it by: emscripten's file system makes text of a name's bytes, and bytes
  // that are no UTF-8 become the same text only from the same name.
  common::Failed written;
  const common::Failed entered = RunIn([&] {
    if (const auto failed = io::WriteWholeFile(name, bytes, true)) {
      written = common::Failure{io::JoinPath(path_, name), "cannot write: " + failed->text};
    }
  });
  // If entering the folder fails, the work never ran; if returning fails, that failure is reported
  // in place of the write's own result.
  if (entered) return entered;
  return written;
}

common::Failed ScratchFolder::Place(const std::string& name) {
  if (made_.count(name)) return std::nullopt;
  if (auto failed = MakeFoldersFor(name)) return failed;
  const std::string file = io::JoinPath(path_, name);
  if (const auto failed = io::MakeEmptyFile(file)) {
    return common::Failure{file, "cannot make the file: " + failed->text};
  }
  made_.insert(name);
  return std::nullopt;
}

common::Failed ScratchFolder::RunIn(const std::function<void()>& work) const {
  const std::string back = io::CurrentFolder();
  if (auto failed = Enter(path_)) return failed;
  // Any failure inside the work is reported only through what the work itself captures; RunIn
  // reports only entering and leaving.
  work();
  return Enter(back);
}

}  // namespace web
