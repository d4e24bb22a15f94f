// What the whole-file access says the same way on every system.
#include "io/whole_files.h"

namespace io {

std::optional<SystemError> WriteWholeFile(const std::string& name, std::string_view bytes,
                                          bool replace) {
  FileBeside file;
  if (auto failed = file.Open(name)) return failed;
  if (auto failed = file.Write(bytes)) return failed;
  return file.Commit(replace);
}

}  // namespace io
