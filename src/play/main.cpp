// tunplay: plays a song of a ZXAY/EMUL file, or of an INI description and its
// BIN files, through the sound output or into a WAV file.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "common/command_line.h"
#include "common/failure.h"
#include "io/interruption.h"
#include "io/whole_files.h"
#include "play/play_run.h"
#include "play/song_length.h"

namespace {

// Reads the command line into a PlayRequest through one handler per option, answers --help and
// --version, and insists on exactly one file. It then plays the song through RunTunplay, which
// reports its own messages through Complain. A failure returned at the end is reported once more,
// and the exit status follows, with an interruption's status coming first.
const std::string kHelp =
    "Usage: tunplay [options] FILE\n"
    "Plays a song of an AY file (ZXAY/EMUL) through the sound output, emulating\n"
    "the ZX Spectrum 128 it was made for (a Z80 and an AY-3-8912). FILE may also\n"
    "be an INI description with its BIN files, as tunsnip writes them: the song\n"
    "is then what tunstitch would build from them (with the AY file beside the\n"
    "INI, when it is there), built in memory. BIN names are read relative to\n"
    "the current folder.\n"
    "\n"
    "  --song N         play song N, counted from 0 (default: the song the file\n"
    "                   says to start with)\n"
    "  --length SECONDS play exactly this long, without a fade (default: the\n"
    "                   song's length and fade from the file, else " +
    std::to_string(play::kUnknownLengthSeconds) +
    " seconds)\n"
    "  -o OUT.wav       write the song to a WAV file (16-bit PCM) instead; '-'\n"
    "                   for standard output\n"
    "  -f               replace OUT.wav if it is a regular file (an input is\n"
    "                   never replaced, nor a link, a device, a FIFO or a folder)\n"
    "  --rate HZ        samples a second, 8000 to 192000 (default 44100)\n"
    "  --stereo abc|acb|mono\n"
    "                   where the chip's voices sit: abc (the default) puts A\n"
    "                   left, B in the centre and C right; acb puts C in the centre\n"
    "  --mono           the same as --stereo mono\n"
    "  --mute LIST      silence voices: a, b, c and beeper, separated by commas\n"
    "  --device NAME    the sound output to play through (ALSA's names on Linux,\n"
    "                   such as default or null; a device's number on Windows)\n"
    "  --               the next word is FILE, even when it begins with -\n"
    "  --help           show this text and exit\n"
    "  --version        show the version and exit\n"
    "\n"
    "Ctrl-C stops at once. Exit status: 0 played, 1 a file that cannot be played\n"
    "or a failed sound output or file operation, 2 a wrong command line, 130\n"
    "stopped by Ctrl-C.\n";

// One line per message, prefixed with the program's name, written straight to standard error.
void Complain(const common::Said& said) {
  const std::string line = common::MessageLine("tunplay", said) + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
}

}  // namespace

int main(int argc, char** argv) {
  // Comes before any file is touched; on POSIX it ignores SIGXFSZ, so writing past a size limit
  // fails with an error instead of ending the process.
  io::StartWholeFileRun();
  play::PlayRequest request;
  // Turns a reader of (value, request) into the one-argument handler an option takes, holding
  // request by reference.
  const auto take = [&request](auto reader) {
    return [&request, reader](std::string_view value) { return reader(value, request); };
  };
  const std::vector<common::Option> options = {
      {"--song", true, take(play::TakeSong), "--song needs a song's number"},
      {"--length", true, take(play::TakeLength), "--length needs a number of seconds"},
      {"--rate", true, take(play::TakeRate), "--rate needs a sample rate in Hz"},
      {"--stereo", true, take(play::TakeStereo), "--stereo needs abc, acb or mono"},
      {"--mono", false,
       [&request](std::string_view) -> std::optional<std::string> {
         // Sets the same field as --stereo mono.
         request.sound.stereo = play::Stereo::kMono;
         return std::nullopt;
       }},
      {"--mute", true, take(play::TakeMute), "--mute needs voices: a, b, c, beeper"},
      {"--device", true,
       [&request](std::string_view value) -> std::optional<std::string> {
         request.device = value;
         return std::nullopt;
       },
       "--device needs the name of a sound output"},
      {"-o", true,
       [&request](std::string_view value) -> std::optional<std::string> {
         request.output = value;
         return std::nullopt;
       },
       "-o needs the name of the WAV file to write"},
      {"-f", false,
       [&request](std::string_view) -> std::optional<std::string> {
         // Only records the wish; which files may really be replaced is settled when the output is
         // written.
         request.replace = true;
         return std::nullopt;
       }},
  };
  // Skips argv[0] when there is one, so argc of 0 gives an empty list.
  common::Result<common::Operands> read = common::ReadCommandLine(
      std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc), options);
  if (!read.ok()) return common::WrongCommandLine("tunplay", read.failure());
  const common::Operands& operands = read.value();
  // --help is answered before --version when both are given.
  if (operands.help) return common::PrintToStandardOutput(kHelp);
  if (operands.version) {
    return common::PrintToStandardOutput("tunplay " + std::string(TUNSNIP_VERSION) + "\n");
  }
  // No file and several files get different messages, both as a wrong command line.
  if (operands.words.size() != 1) {
    return common::WrongCommandLine(
        "tunplay", {"", operands.words.empty() ? "no file given" : "one file at a time"});
  }
  request.file = operands.words.front();
  // Interruptions are noted only from here on, around the run itself.
  io::NoteInterruptions();
  const common::Failed failed = play::RunTunplay(request, Complain);
  if (failed) Complain(*failed);
  // A Ctrl-C status wins over both success and failure.
  if (const int interrupted = io::InterruptionStatus()) return interrupted;
  return failed ? common::kFailed : common::kDone;
}
