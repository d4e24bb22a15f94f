#include "io/folders.h"

namespace io {

std::string JoinPath(std::string_view folder, std::string_view name) {
  if (folder.empty() || folder == ".") return std::string(name);
  std::string path(folder);
  if (path.back() != kFolderSeparator && path.back() != '/') path += kFolderSeparator;
  path += name;
  return path;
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
