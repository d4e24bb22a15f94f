// Where the program's arguments come from: the one part of the driver that
// differs per platform.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace driver {

// The arguments after the program's name, as the platform delivers them.
std::vector<std::string> ProgramArguments(int argc, char** argv);

// Splits a whole command line into words: blanks and control characters
// separate them, and double quotes group a stretch that holds blanks and are
// themselves dropped. No other character is special, backslashes included.
// The first word is the program's name.
std::vector<std::string> SplitCommandLine(std::string_view line);

}  // namespace driver
