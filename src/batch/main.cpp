// tunsnip-batch: takes a whole archive of AY files apart in one process, each
// file in an output folder of its own, exactly as tunsnip would.
#include <cstdio>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "batch/batch_options.h"
#include "batch/batch_run.h"
#include "common/command_line.h"

namespace {

// Printed as it stands by --help. ReadCommandLine returns at that word, so options after --help
// are never checked, while a wrong word before it still ends the run with status 2.
constexpr std::string_view kHelp =
    "Usage: tunsnip-batch [-j N] [-o OUTDIR] [--report FILE] PATH...\n"
    "Takes every AY file apart as tunsnip does, each in a folder of its own:\n"
    "OUTDIR, then the file's path below the PATH it was found under, without\n"
    "its extension. A PATH is an AY file, whatever its name, or a folder,\n"
    "searched for names ending in .ay in any letter case.\n"
    "\n"
    "  -j N           take N files apart at once, 1 to 256 (default: the number\n"
    "                 of processors)\n"
    "  -o OUTDIR      make the folders in OUTDIR (default: the current folder)\n"
    "  --report FILE  write one JSON line per file to FILE ('-': standard output)\n"
    "  --             every word after it is a PATH\n"
    "  --help         show this text and exit\n"
    "  --version      show the version and exit\n"
    "\n"
    "Exit status: 0 every file taken apart completely; 1 a file that was not, a\n"
    "PATH that leads nowhere, or a folder or the report the batch could not\n"
    "make; 2 a wrong command line; 128 + N interrupted by signal N (130 SIGINT,\n"
    "143 SIGTERM, 129 SIGHUP): the files under way end and are reported.\n";

}  // namespace

int main(int argc, char** argv) {
  // The first word of argv is the program's name and is skipped; when argc is 0 the range runs
  // from argv to argv and the word list is empty.
  const std::vector<std::string> words(argv + (argc > 0 ? 1 : 0), argv + argc);
  // hardware_concurrency gives 0 when it cannot tell the count, so -j then defaults to 1 instead.
  const int processors = static_cast<int>(std::thread::hardware_concurrency());
  common::Operands operands;
  common::Result<batch::BatchOptions> options =
      batch::ReadBatchCommandLine(words, processors > 0 ? processors : 1, operands);
  // WrongCommandLine prints the reason and a pointer to --help on standard error, and gives 2 as
  // the exit status.
  if (!options.ok()) return common::WrongCommandLine("tunsnip-batch", options.failure());
  // Help and version are looked at only after the options were read without a failure; the
  // printer's result, 0 or 1 when standard output could not be written, is the exit status.
  if (operands.help) return common::PrintToStandardOutput(kHelp);
  if (operands.version) {
    return common::PrintToStandardOutput("tunsnip-batch " + std::string(TUNSNIP_VERSION) + "\n");
  }
  // RunBatch's return value becomes the process's exit status unchanged.
  return batch::RunBatch(options.value());
}
