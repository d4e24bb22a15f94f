// POSIX hands the arguments over already split.
#include "driver/command_line.h"

namespace driver {

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  if (argc < 1) return {};
  return std::vector<std::string>(argv + 1, argv + argc);
}

}  // namespace driver
