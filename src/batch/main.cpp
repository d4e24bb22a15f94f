// tunsnip-batch: takes a whole archive of AY files apart in one process, each
// file in an output folder of its own, exactly as tunsnip would.
#include <cstdio>
#include <string>
#include <string_view>
#include <thread>
#include <variant>
#include <vector>

#include "batch/batch_options.h"
#include "batch/batch_run.h"
#include "batch/status_stream.h"

namespace {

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
    "make; 2 a wrong command line; 130 or 143 interrupted (SIGINT, SIGTERM).\n";

int Printed(bool ok) {
  return ok && std::fflush(stdout) == 0 && !std::ferror(stdout) ? batch::kAllDone
                                                                : batch::kIncomplete;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> words(argv + (argc > 0 ? 1 : 0), argv + argc);
  const int processors = static_cast<int>(std::thread::hardware_concurrency());
  const batch::CommandLine command = batch::ReadCommandLine(words, processors > 0 ? processors : 1);
  if (std::holds_alternative<batch::ShowHelp>(command)) {
    return Printed(std::fwrite(kHelp.data(), 1, kHelp.size(), stdout) == kHelp.size());
  }
  if (std::holds_alternative<batch::ShowVersion>(command)) {
    return Printed(std::printf("tunsnip-batch %s\n", TUNSNIP_VERSION) > 0);
  }
  if (const auto* wrong = std::get_if<batch::BatchFailure>(&command)) {
    batch::StatusStream status(false);
    status.Complain(*wrong);
    std::fputs("Try 'tunsnip-batch --help'.\n", stderr);
    return batch::kWrongCommandLine;
  }
  return batch::RunBatch(std::get<batch::BatchOptions>(command));
}
