// Real files taken apart, built again from the INI and BIN files, and taken
// apart once more: the second run must say exactly what the first said.
// Three builders: tunstitch with the original beside the INI, which must also
// keep what a player reads besides (versions, channel maps, lengths);
// tunstitch without it; and the tests' own reassembler, which checks
// tunsnip's output against a builder written apart from the program.
#include <gtest/gtest.h>

#include "corpus/corpus_outcome.h"
#include "support/player_fields.h"
#include "support/reassembler.h"
#include "support/scenes.h"

namespace fixture {
namespace {

namespace fs = std::filesystem;

enum class Builder { kTunstitch, kTunstitchAlone, kReassembler };

const char* Named(Builder builder) {
  switch (builder) {
    case Builder::kTunstitch:
      return "tunstitch";
    case Builder::kTunstitchAlone:
      return "tunstitch --no-original";
    default:
      return "the reassembler";
  }
}

// Everything after the INI file's first line, which names the argument.
std::string WithoutFirstLine(const std::string& ini) { return ini.substr(ini.find("\r\n") + 2); }

// The AY file built from what `first` holds, or why there is none.
std::optional<std::string> Build(Builder builder, const ScratchFolder& first,
                                 const std::string& ini, std::string& built) {
  if (builder != Builder::kReassembler) {
    RunSetup setup{{"-o", "rebuilt.ay", ini}};
    if (builder == Builder::kTunstitchAlone)
      setup.arguments.insert(setup.arguments.begin(), "--no-original");
    setup.program = Program::kTunstitch;
    const RunResult run = first.Run(setup);
    if (run.status != 0) return "tunstitch failed: " + run.errors;
    // The original read as tunstitch reads it agrees with what tunsnip took
    // apart, field by field: every song is its own song of the original.
    if (builder == Builder::kTunstitch &&
        run.errors.find(", each in its place\n") == std::string::npos) {
      return "songs not matched where they stand: " + run.errors;
    }
    built = ReadFile(first.work() / "rebuilt.ay");
    fs::remove(first.work() / "rebuilt.ay");
    // The same description builds the same bytes.
    if (first.Run(setup).status != 0 || ReadFile(first.work() / "rebuilt.ay") != built) {
      return "a second build differs";
    }
    fs::remove(first.work() / "rebuilt.ay");
    return std::nullopt;
  }
  std::string why;
  const std::optional<TuneDescription> tune = ReassembleAy(first.work(), ini, why);
  if (!tune) return "INI does not parse at " + why;
  try {
    built = AsText(BuildReassembled(*tune));
  } catch (const std::out_of_range& error) {
    return std::string("cannot lay out: ") + error.what();
  }
  return std::nullopt;
}

struct RoundTripResult {
  bool taking_part = false;
  std::string failure;  // empty when the round trip holds
  std::size_t rebuilt_size = 0;
};

RoundTripResult RoundTrip(const fs::path& original, Builder builder) {
  const std::string name = original.filename().string();
  const std::string ini = name.substr(0, name.rfind('.')) + ".INI";
  ScratchFolder first;
  fs::copy_file(original, first.work() / name);
  if (first.Run(name).status != 0) return {};

  RoundTripResult result{.taking_part = true};
  std::string rebuilt;
  if (const std::optional<std::string> failed = Build(builder, first, ini, rebuilt)) {
    result.failure = *failed;
    return result;
  }
  result.rebuilt_size = rebuilt.size();
  ScratchFolder second;
  second.Write(name, rebuilt);
  const RunResult run = second.Run(name);
  if (run.status != 0) {
    result.failure = "rebuilt file fails with " + std::to_string(run.status);
    return result;
  }
  auto before = first.Files();
  auto after = second.Files();
  if (WithoutFirstLine(before.at(ini)) != WithoutFirstLine(after.at(ini))) {
    result.failure = "INI differs";
  }
  for (auto* files : {&before, &after}) {
    files->erase(name);
    files->erase(ini);
  }
  if (result.failure.empty() && before != after) result.failure = "BIN files differ";
  if (result.failure.empty() && builder == Builder::kTunstitch &&
      PlayerFieldsOf(rebuilt) != PlayerFieldsOf(ReadFile(original))) {
    result.failure = "versions, channel maps or lengths differ";
  }
  return result;
}

TEST(RoundTrip, RebuiltFilesTakeApartTheSame) {
  for (const Builder builder :
       {Builder::kTunstitch, Builder::kTunstitchAlone, Builder::kReassembler}) {
    const RoundTripResult result = RoundTrip(fs::path(TUNSNIP_DEMO_AY), builder);
    EXPECT_TRUE(result.taking_part);
    EXPECT_EQ(result.failure, "") << static_cast<int>(builder);
  }
}

TEST(RoundTrip, EveryRealFile) {
  const fs::path corpus = TUNSNIP_CORPUS_DIR;
  if (!fs::is_directory(corpus)) GTEST_SKIP() << "no AY corpus at " << corpus;
  // Every file the table records as complete takes part, and holds.
  int complete = 0;
  for (const auto& [name, outcome] : ExpectedCorpusOutcomes()) complete += outcome.status == 0;
  for (const Builder builder :
       {Builder::kTunstitch, Builder::kTunstitchAlone, Builder::kReassembler}) {
    const char* by = Named(builder);
    int files = 0;
    int taking_part = 0;
    int held = 0;
    std::uintmax_t original_bytes = 0;
    std::uintmax_t rebuilt_bytes = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(corpus)) {
      ++files;
      const RoundTripResult result = RoundTrip(entry.path(), builder);
      if (!result.taking_part) continue;
      ++taking_part;
      const std::string name = entry.path().filename().string();
      if (!result.failure.empty()) {
        ADD_FAILURE() << by << ": " << name << ": " << result.failure;
        continue;
      }
      ++held;
      original_bytes += entry.file_size();
      rebuilt_bytes += result.rebuilt_size;
      // tunstitch stores what blocks share once: never more than the original.
      if (builder == Builder::kTunstitchAlone) {
        EXPECT_LE(result.rebuilt_size, entry.file_size()) << name;
      }
    }
    EXPECT_EQ(taking_part, complete) << by;
    EXPECT_EQ(held, complete) << by;
    std::cout << "[ corpus   ] " << by << ": round trip held for " << held << " of " << taking_part
              << " files extracted completely (" << files << " files in all); " << rebuilt_bytes
              << " bytes rebuilt from " << original_bytes << "\n";
    if (builder != Builder::kReassembler) {
      EXPECT_LT(rebuilt_bytes, original_bytes) << by;
    }
  }
}

}  // namespace
}  // namespace fixture
