/*
 * Reduces one tunsnip run over a corpus file to a CorpusOutcome, prints it as a tab-separated row,
 * and reads the committed table of such rows back. OutcomeOf counts the song lines on the console
 * and the BIN files and their bytes. It also folds the console up to any failure line, and every
 * output file's name and content, into a 64-bit FNV-1a digest. OutcomeRow and
 * ExpectedCorpusOutcomes use the same column order with the digest in hex, so rows compare as
 * text.
 */
#include "corpus/corpus_outcome.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "support/scenes.h"

namespace fixture {
namespace {

// The 64-bit FNV-1a offset basis and prime; MixBytes XORs each byte in, then multiplies.
constexpr std::uint64_t kFnvOffset = 0xcbf29ce484222325ULL;
constexpr std::uint64_t kFnvPrime = 0x100000001b3ULL;

void MixBytes(std::uint64_t& digest, const std::string& bytes) {
  for (const char byte : bytes) {
    digest ^= static_cast<unsigned char>(byte);
    digest *= kFnvPrime;
  }
}

// Each part is followed by its length, so bytes moved from one part to the
// next change the digest.
void Mix(std::uint64_t& digest, const std::string& part) {
  MixBytes(digest, part);
  // Splitting "abc" as "ab","c" mixes ab\0 2\0 c\0 1\0, while "a","bc" mixes a\0 1\0 bc\0 2\0, so
  // the digests differ.
  MixBytes(digest, std::string(1, '\0') + std::to_string(part.size()) + '\0');
}

bool IsBinName(const std::string& name) {
  // The size check keeps a bare ".BIN" out, and the match is case-sensitive.
  return name.size() > 4 && name.compare(name.size() - 4, 4, ".BIN") == 0;
}

}  // namespace

CorpusOutcome OutcomeOf(const std::string& name, const RunResult& run,
                        const std::map<std::string, std::string>& files) {
  CorpusOutcome outcome;
  outcome.status = run.status;
  // Only hits at the console's start or right after a newline count, and each search resumes one
  // byte past the last hit.
  for (std::size_t at = run.console.find("Song #"); at != std::string::npos;
       at = run.console.find("Song #", at + 1)) {
    if (at == 0 || run.console[at - 1] == '\n') ++outcome.songs;
  }
  // "Dizzy.ay" gives "Dizzy.INI". A name without a dot makes rfind return npos, so the whole name
  // is kept.
  const std::string ini = name.substr(0, name.rfind('.')) + ".INI";
  outcome.digest = kFnvOffset;
  // The failure line's place number belongs to the build, not to the file.
  Mix(outcome.digest, BeforeFailureLine(run.console));
  // The map walks files in name order, so the digest does not depend on the order the disk lists
  // them. The input itself is left out.
  for (const auto& [file, content] : files) {
    if (file == name) continue;
    Mix(outcome.digest, file);
    Mix(outcome.digest, content);
    if (file == ini) outcome.ini_bytes = content.size();
    if (IsBinName(file)) {
      ++outcome.bin_files;
      outcome.bin_bytes += content.size();
    }
  }
  return outcome;
}

std::string OutcomeRow(const std::string& name, const CorpusOutcome& outcome) {
  std::ostringstream row;
  row << name << '\t' << outcome.status << '\t' << outcome.songs << '\t' << outcome.bin_files
      << '\t' << outcome.bin_bytes << '\t' << outcome.ini_bytes << '\t' << std::hex
      << outcome.digest;
  return row.str();
}

std::map<std::string, CorpusOutcome> ExpectedCorpusOutcomes() {
  std::ifstream table(TUNSNIP_CORPUS_OUTCOMES);
  if (!table) throw std::runtime_error("cannot read " TUNSNIP_CORPUS_OUTCOMES);
  std::map<std::string, CorpusOutcome> expected;
  for (std::string line; std::getline(table, line);) {
    // Blank lines and lines starting with '#' are skipped.
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string name;
    CorpusOutcome outcome;
    // The name runs to the first tab, so it may hold spaces; the other fields are split on
    // whitespace, with the digest read as hex, the way OutcomeRow writes it.
    std::getline(fields, name, '\t');
    fields >> outcome.status >> outcome.songs >> outcome.bin_files >> outcome.bin_bytes >>
        outcome.ini_bytes >> std::hex >> outcome.digest;
    // A missing or non-numeric field throws. A later row with a name already read replaces the
    // earlier one.
    if (!fields) throw std::runtime_error("bad row in the corpus table: " + line);
    expected[name] = outcome;
  }
  return expected;
}

}  // namespace fixture
