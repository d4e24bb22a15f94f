// tunstitch: puts a ZXAY/EMUL file back together from the INI description and
// the BIN files that tunsnip wrote, or that a person edited.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "common/command_line.h"
#include "common/failure.h"
#include "io/whole_files.h"
#include "stitch/stitch_run.h"

namespace {

// This is printed as it stands by --help. The exit statuses it lists are the ones main returns
// through WrongCommandLine, kFailed and kDone.
constexpr std::string_view kHelp =
    "Usage: tunstitch [-o OUT] [-f] [--original FILE | --no-original] FILE.INI\n"
    "Builds an AY file (ZXAY/EMUL) from an INI description and the BIN files it\n"
    "names, as tunsnip writes them. BIN names are read relative to the current\n"
    "folder: run it where tunsnip ran. What the INI does not hold (versions,\n"
    "channel maps, song and fade lengths) comes from the AY file it was taken\n"
    "from, when that lies beside FILE.INI under the name its first line gives:\n"
    "each song's from the song it is there, by its blocks, entry points, stack\n"
    "and registers.\n"
    "\n"
    "  -o OUT           write the AY file to OUT (default: FILE.INI with .ay for\n"
    "                   its extension); '-' for standard output\n"
    "  -f               replace OUT if it is a regular file (an input is never\n"
    "                   replaced, nor a link, a device, a FIFO or a folder)\n"
    "  --original FILE  take those values from FILE instead\n"
    "  --no-original    take them from no file\n"
    "  --               the next word is FILE.INI, even when it begins with -\n"
    "  --help           show this text and exit\n"
    "  --version        show the version and exit\n"
    "\n"
    "Exit status: 0 built, 1 a bad description or a failed file operation,\n"
    "2 a wrong command line.\n";

// The program name, the message and its newline go to standard error in a single write.
void Complain(const common::Said& said) {
  const std::string line = common::MessageLine("tunstitch", said) + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
}

}  // namespace

int main(int argc, char** argv) {
  // This runs before anything else, so every file operation the run makes comes after it.
  io::StartWholeFileRun();
  stitch::StitchRequest request;
  // Each option gives its word, whether it takes a value, the callback that fills `request`, and
  // the message for a missing value. --original and --no-original both set `request.original`, so
  // whichever is handled last decides it.
  const std::vector<common::Option> options = {
      {"-f", false,
       [&request](std::string_view) -> std::optional<std::string> {
         request.replace = true;
         return std::nullopt;
       }},
      {"-o", true,
       [&request](std::string_view value) -> std::optional<std::string> {
         request.output_name = value;
         return std::nullopt;
       },
       "-o needs the name of the AY file to write"},
      {"--original", true,
       [&request](std::string_view value) -> std::optional<std::string> {
         request.original = stitch::OriginalChoice::kNamed;
         request.original_name = value;
         return std::nullopt;
       },
       "--original needs the name of an AY file"},
      {"--no-original", false,
       [&request](std::string_view) -> std::optional<std::string> {
         request.original = stitch::OriginalChoice::kNone;
         return std::nullopt;
       }},
  };
  // argv[0] is skipped; with argc 0 the list is simply empty.
  common::Result<common::Operands> read = common::ReadCommandLine(
      std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc), options);
  if (!read.ok()) return common::WrongCommandLine("tunstitch", read.failure());
  const common::Operands& operands = read.value();
  // Help is checked before version, so a command line asking for both prints the help.
  if (operands.help) return common::PrintToStandardOutput(kHelp);
  if (operands.version) {
    return common::PrintToStandardOutput("tunstitch " + std::string(TUNSNIP_VERSION) + "\n");
  }
  // Exactly one operand is allowed; none and several get different messages.
  if (operands.words.size() != 1) {
    return common::WrongCommandLine(
        "tunstitch", {"", operands.words.empty() ? "no INI file given" : "one INI file at a time"});
  }
  request.ini_name = operands.words.front();
  std::vector<common::Notice> notices;
  // Notices can be collected even when the run fails, and they are printed first, so any failure
  // is the last line.
  const common::Failed failed = stitch::RunTunstitch(request, notices);
  for (const common::Notice& notice : notices) Complain(notice);
  if (failed) Complain(*failed);
  return failed ? common::kFailed : common::kDone;
}
