/*
 * Reads a program's words from left to right against a table of Option entries. Plain words and
 * "-" become operands, "--" turns every later word into an operand, and --help or --version ends
 * the reading at once. An option's value, taken from the same word or from the next one, goes to
 * its take callback, and the callback's complaint becomes the Failure. The two printers return the
 * exit status that main passes on.
 */
#include "common/command_line.h"

#include <cstdio>

namespace common {

Result<Operands> ReadCommandLine(const std::vector<std::string>& words,
                                 const std::vector<Option>& options) {
  Operands read;
  bool options_end = false;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string_view word = words[i];
    // An empty word and "-" (standard output's name) are operands, not options.
    if (options_end || word.empty() || word.front() != '-' || word == "-") {
      read.words.emplace_back(word);
      continue;
    }
    if (word == "--") {
      options_end = true;
      continue;
    }
    if (word == "--help" || word == "--version") {
      (word == "--help" ? read.help : read.version) = true;
      // Returns at once, so later words are not read and a wrong option after --help or --version
      // is not reported.
      return read;
    }
    const Option* option = nullptr;
    std::optional<std::string_view> value;
    // The loop does not stop at a match, so the last matching entry in the table decides. "-j4"
    // matches "-j" only through the prefix branch, which takes "4" as its value.
    for (const Option& known : options) {
      if (word == known.name) {
        option = &known;
      } else if (known.value_attached_too && word.starts_with(known.name)) {
        option = &known;
        value = word.substr(known.name.size());
      }
    }
    // The empty file leaves the place out of the message: "tunsnip-batch: unknown option -x".
    if (option == nullptr) return Failure{"", "unknown option " + std::string(word)};
    if (option->takes_value && !value) {
      if (i + 1 == words.size()) return Failure{"", std::string(option->missing)};
      // The next word is taken as the value even when it begins with "-", so "-o -" names standard
      // output.
      value = words[++i];
    }
    // An option that takes no value gets the empty string through value_or.
    if (const auto wrong = option->take(value.value_or(""))) return Failure{"", *wrong};
  }
  return read;
}

int PrintToStandardOutput(std::string_view text) {
  const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
  // Success needs every byte written, a successful flush and no error flag on the stream; anything
  // else gives kFailed.
  return written && std::fflush(stdout) == 0 && !std::ferror(stdout) ? kDone : kFailed;
}

int WrongCommandLine(std::string_view program, const Failure& why) {
  const std::string lines =
      MessageLine(program, why) + "\nTry '" + std::string(program) + " --help'.\n";
  // The result of the write is not checked; the status is kWrongCommandLine either way.
  std::fwrite(lines.data(), 1, lines.size(), stderr);
  return kWrongCommandLine;
}

}  // namespace common
