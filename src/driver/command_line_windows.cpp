// Windows hands over one string; the C runtime's argv would treat backslashes
// before quotes specially, so the program splits it itself.
#include <windows.h>

#include "driver/command_line.h"

namespace driver {

std::vector<std::string> ProgramArguments(int, char**) {
  std::vector<std::string> words = SplitCommandLine(GetCommandLineA());
  if (!words.empty()) words.erase(words.begin());
  return words;
}

}  // namespace driver
