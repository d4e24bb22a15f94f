// tunsnip: takes an AY music file of the Z80-emulation kind apart into BIN
// files, one per distinct memory block, and an INI description of them.
#include <string>
#include <string_view>
#include <vector>

#include "driver/command_line.h"
#include "driver/run.h"
#include "io/file_access.h"

int main(int argc, char** argv) {
  io::StartRun();
  const std::vector<std::string> words = driver::ProgramArguments(argc, argv);
  const std::vector<std::string_view> arguments(words.begin(), words.end());
  driver::LoadedTune loaded;
  driver::RunTunsnip(arguments, loaded);
  return io::FinishRun();
}
