// The least a batch run can cost: the system requests alone. For each line of
// PLAN it reads the input whole, makes its folder below OUTDIR, and creates
// each output with as many bytes as the batch wrote there, then closes it;
// nothing is parsed and nothing decided. The batch's time over this one's is
// what its own work costs.
//
// PLAN: one line an input, fields split by tabs: the input's path, its folder
// below OUTDIR, then each output's name and size.
//
// Usage: kernel_floor PLAN OUTDIR
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

bool ReadWhole(const std::string& path, std::string& bytes) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd == -1) return false;
  struct stat status {};
  const bool sized = fstat(fd, &status) == 0;
  bytes.resize(sized ? static_cast<std::size_t>(status.st_size) : 0);
  std::size_t got = 0;
  while (sized && got < bytes.size()) {
    const ssize_t n = read(fd, bytes.data() + got, bytes.size() - got);
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  return close(fd) == 0 && sized && got == bytes.size();
}

// Makes each missing level of `folder` below `base`.
bool MakeFolders(const std::string& base, const std::string& folder) {
  for (std::size_t end = folder.find('/');; end = folder.find('/', end + 1)) {
    const std::string path = base + "/" + folder.substr(0, end);
    if (mkdir(path.c_str(), 0777) != 0 && errno != EEXIST) return false;
    if (end == std::string::npos) return true;
  }
}

bool Create(const std::string& path, const char* bytes, std::size_t size) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd == -1) return false;
  const bool written = size == 0 || write(fd, bytes, size) == static_cast<ssize_t>(size);
  return close(fd) == 0 && written;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: kernel_floor PLAN OUTDIR\n", stderr);
    return 2;
  }
  std::ifstream plan(argv[1]);
  const std::string out = argv[2];
  if (mkdir(out.c_str(), 0777) != 0 && errno != EEXIST) return 1;
  std::string line;
  std::string input;
  // What the outputs are written from: only their sizes matter to the system.
  std::string filler(1 << 16, 'x');
  while (std::getline(plan, line)) {
    std::istringstream fields(line);
    std::string path, folder, name, size;
    std::getline(fields, path, '\t');
    std::getline(fields, folder, '\t');
    if (!ReadWhole(path, input) || !MakeFolders(out, folder)) return 1;
    while (std::getline(fields, name, '\t') && std::getline(fields, size, '\t')) {
      const std::size_t count = std::stoul(size);
      if (count > filler.size()) filler.resize(count, 'x');
      if (!Create(out + "/" + folder + "/" + name, filler.data(), count)) return 1;
    }
  }
  return 0;
}
