// The command lines of tunstitch and tunsnip-batch: options among the
// operands, "--" ending them, --help and --version, and the exit statuses
// both programs share.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/failure.h"

namespace common {

// The name that stands for standard output where a file is to be written.
inline constexpr std::string_view kStandardOutput = "-";

inline constexpr int kDone = 0;
inline constexpr int kFailed = 1;
inline constexpr int kWrongCommandLine = 2;

struct Option {
  std::string_view name;  // "-f", "-o", "--report"
  // Without a value: `take` gets an empty one.
  bool takes_value = false;
  // Takes the value; returns why it is wrong, if it is.
  std::function<std::optional<std::string>(std::string_view value)> take;
  // What is wrong when no word follows an option that takes a value.
  std::string_view missing = {};
  // A one-letter option whose value may follow it in the same word: "-j4".
  bool value_attached_too = false;
};

struct Operands {
  std::vector<std::string> words;
  bool help = false;
  bool version = false;
};

// Reads the words after the program's name. A word that begins with "-" and
// is not "-" itself is an option, until "--"; --help and --version are
// always known. Options may stand among the operands.
Result<Operands> ReadCommandLine(const std::vector<std::string>& words,
                                 const std::vector<Option>& options);

// Prints `text` on standard output: kDone, or kFailed when it could not be
// written.
int PrintToStandardOutput(std::string_view text);

// Says what is wrong with the command line, and where help is, on standard
// error: kWrongCommandLine.
int WrongCommandLine(std::string_view program, const Failure& why);

}  // namespace common
