/*
 * Splits a command line into words in one pass: every byte up to the space separates words, a
 * double quote toggles a state in which separators join the word, and the quotes themselves are
 * never kept.
 */
#include "driver/command_line.h"

namespace driver {
namespace {

// The cast to unsigned char keeps bytes 128 to 255 from counting as separators.
bool Separates(char c) { return static_cast<unsigned char>(c) <= ' '; }

}  // namespace

std::vector<std::string> SplitCommandLine(std::string_view line) {
  std::vector<std::string> words;
  std::size_t at = 0;
  while (true) {
    while (at < line.size() && Separates(line[at])) ++at;
    // Trailing separators, or an empty line, end the split with no extra empty word.
    if (at == line.size()) return words;
    std::string word;
    bool quoted = false;
    // A "" pair on its own still makes one empty word. a"b c"d gives the single word "ab cd", and
    // an unclosed quote runs to the end of the line.
    for (; at < line.size() && (quoted || !Separates(line[at])); ++at) {
      if (line[at] == '"') {
        quoted = !quoted;
      } else {
        word += line[at];
      }
    }
    words.push_back(std::move(word));
  }
}

}  // namespace driver
