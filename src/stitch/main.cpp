// tunstitch: puts a ZXAY/EMUL file back together from the INI description and
// the BIN files that tunsnip wrote, or that a person edited.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "common/printable_text.h"
#include "io/whole_files.h"
#include "stitch/stitch_run.h"

namespace {

constexpr int kDone = 0;
constexpr int kFailed = 1;
constexpr int kWrongCommandLine = 2;

constexpr std::string_view kHelp =
    "Usage: tunstitch [-o OUT] [-f] [--original FILE | --no-original] FILE.INI\n"
    "Builds an AY file (ZXAY/EMUL) from an INI description and the BIN files it\n"
    "names, as tunsnip writes them. BIN names are read relative to the current\n"
    "folder: run it where tunsnip ran. What the INI does not hold (versions,\n"
    "channel maps, song and fade lengths) comes from the AY file it was taken\n"
    "from, when that lies beside FILE.INI under the name its first line gives.\n"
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

// Names and values may hold any byte; control bytes are shown escaped.
void Complain(const std::string& where, const std::string& what) {
  const std::string line = "tunstitch: " + common::Printable(where) + (where.empty() ? "" : ": ") +
                           common::Printable(what) + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
}

int WrongCommandLine(const std::string& what) {
  Complain("", what);
  std::fputs("Try 'tunstitch --help'.\n", stderr);
  return kWrongCommandLine;
}

}  // namespace

int main(int argc, char** argv) {
  io::StartWholeFileRun();
  stitch::StitchRequest request;
  bool options_end = false;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    const std::string_view word = argv[i];
    if (options_end || word.empty() || word.front() != '-' || word == "-") {
      files.emplace_back(word);
    } else if (word == "--") {
      options_end = true;
    } else if (word == "--help") {
      std::fwrite(kHelp.data(), 1, kHelp.size(), stdout);
      return std::fflush(stdout) == 0 && !std::ferror(stdout) ? kDone : kFailed;
    } else if (word == "--version") {
      std::printf("tunstitch %s\n", TUNSNIP_VERSION);
      return std::fflush(stdout) == 0 && !std::ferror(stdout) ? kDone : kFailed;
    } else if (word == "-f") {
      request.replace = true;
    } else if (word == "-o") {
      if (++i == argc) return WrongCommandLine("-o needs the name of the AY file to write");
      request.output_name = argv[i];
    } else if (word == "--original") {
      if (++i == argc) return WrongCommandLine("--original needs the name of an AY file");
      request.original = stitch::OriginalChoice::kNamed;
      request.original_name = argv[i];
    } else if (word == "--no-original") {
      request.original = stitch::OriginalChoice::kNone;
    } else {
      return WrongCommandLine("unknown option " + std::string(word));
    }
  }
  if (files.size() != 1) {
    return WrongCommandLine(files.empty() ? "no INI file given" : "one INI file at a time");
  }
  request.ini_name = files.front();
  std::vector<stitch::StitchFailure> notices;
  const stitch::Failed failed = stitch::RunTunstitch(request, notices);
  for (const stitch::StitchFailure& notice : notices) Complain(notice.where, notice.what);
  if (failed) {
    Complain(failed->where, failed->what);
    return kFailed;
  }
  return kDone;
}
