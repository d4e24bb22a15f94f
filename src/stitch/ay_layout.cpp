// The search for a layout. The file is: the header; the song table; the
// texts; then the song records, points records and block lists, with the BIN
// files' bytes around them. Pointers reach 32 KB either way, so when the
// bytes are many, some are put before the records and lists and some after,
// lists whose bytes lie far ahead move to a second group of lists further on,
// and bytes that group still cannot reach are stored once more right after
// it; texts too long to lie in front go last; a compilation larger still is
// spread out around its records; and with the original at hand, its own
// arrangement is tried last. Each arrangement is checked pointer by pointer;
// the smallest that holds is written.
#include "stitch/ay_layout.h"

#include <optional>
#include <vector>

#include "stitch/layout_arrangements.h"
#include "stitch/layout_check.h"
#include "stitch/layout_original.h"
#include "stitch/layout_parts.h"
#include "stitch/layout_spread.h"

namespace stitch {
namespace {

using namespace layout;

class Layout {
 public:
  Layout(const TStitchTune& tune, const std::map<std::string, std::string>& bins,
         const std::string& ini_name, bool share_inside)
      : tune_(tune), parts_(GatherParts(tune, bins, share_inside)), in_{tune_, parts_, ini_name} {}

  // The smallest arrangement whose pointers all reach; the first of equals.
  // Texts after the table first, as most files have them; elsewhere only
  // when no arrangement with them there holds.
  common::Result<std::string> Build() {
    std::optional<common::Failure> first_failure;
    for (const auto& texts :
         {std::vector{TextsAt::kFront},
          std::vector{TextsAt::kLongLast, TextsAt::kAfterLists, TextsAt::kLast}}) {
      std::optional<Positions> best;
      for (const TextsAt place : texts) {
        for (const Arrangement& arrangement : Candidates(place)) {
          Positions at = Place(parts_, tune_.Songs.size(), arrangement);
          if (common::Failed failed = Check(in_, at)) {
            // What keeps the plainest arrangement from holding is what a person can change.
            if (!first_failure && !arrangement.overlap) first_failure = failed;
          } else if (!best || at.end < best->end) {
            best = std::move(at);
          }
        }
      }
      if (best) return Emit(in_, *best);
    }
    if (std::optional<Positions> spread = BestSpread()) return Emit(in_, *spread);
    return *first_failure;
  }

  // The smallest spread arrangement that holds, over every split of the
  // lists into those left and right of the records.
  std::optional<Positions> BestSpread() const {
    Position table_block = static_cast<Position>(tune_.Songs.size()) * kEntrySize;
    for (std::size_t t = 0; t < parts_.texts.size(); ++t) {
      if (!parts_.texts[t].host)
        table_block += static_cast<Position>(parts_.texts[t].bytes.size() + 1);
    }
    std::optional<Positions> best;
    for (const bool table_first : {false, true}) {
      for (std::size_t split = 0; split <= parts_.lists.size(); ++split) {
        Positions at = PlaceSpread(parts_, tune_.Songs.size(), table_block, table_first, split);
        if (!Check(in_, at) && (!best || at.end < best->end)) best = std::move(at);
      }
    }
    return best;
  }

  // The parts where their counterparts lie in `original`, each moved on by
  // what the parts before it grew or shrank; parts the original has no
  // counterpart of go after the rest.
  common::Result<std::string> BuildLikeOriginal(const ay::TAyImage& original) {
    Positions at = PlaceLikeOriginal(parts_, tune_, original);
    if (common::Failed failed = Check(in_, at)) return *failed;
    return Emit(in_, at);
  }

 private:
  // All chunks after the lists first; then with bytes before the records, so
  // that the lists sit in the middle of them; then with a second group of lists.
  std::vector<Arrangement> Candidates(TextsAt texts) const {
    const std::size_t chunks = parts_.chunks.size();
    const Position front =
        kHeaderSize + static_cast<Position>(tune_.Songs.size()) * kEntrySize + TextBytes(texts);
    const Position records = static_cast<Position>(parts_.records.size()) * kRecordSize +
                             static_cast<Position>(parts_.points.size()) * kPointsSize;
    // The most chunks before the records that keep the first record within
    // reach of the song table; Check tells whether the others are too.
    std::size_t most_before = 0;
    for (Position size = front; most_before < chunks; ++most_before) {
      size += static_cast<Position>(parts_.chunks[most_before].size());
      if (size > kHeaderSize + ay::kSongDataRefAt + kReachAhead) break;
    }
    std::vector<std::size_t> befores = {0};
    for (std::size_t b = most_before; b > 0 && befores.size() < 4; --b) befores.push_back(b);

    std::vector<Arrangement> candidates;
    for (const std::size_t before : befores) {
      // As many chunks between the two groups as keep the second within reach.
      std::size_t most_between = before;
      Position size = 0;
      while (most_between < chunks &&
             size + static_cast<Position>(parts_.chunks[most_between].size()) + records <
                 kReachAhead - ListBytes()) {
        size += static_cast<Position>(parts_.chunks[most_between].size());
        ++most_between;
      }
      for (const std::size_t between : {before, most_between}) {
        Arrangement arrangement;
        arrangement.texts = texts;
        arrangement.before = before;
        arrangement.between = between;
        arrangement.later.assign(parts_.lists.size(), false);
        arrangement.copied.assign(chunks, false);
        AddVariants(arrangement, candidates);
        if (between == before) continue;
        // Lists that do not reach their bytes from the first group wait in the second.
        for (int round = 0; round < 4; ++round) {
          const Positions at = Place(parts_, tune_.Songs.size(), arrangement);
          bool moved = false;
          for (std::size_t l = 0; l < parts_.lists.size(); ++l) {
            if (!arrangement.later[l] && !UnreachableEntries(parts_, at, l).empty()) {
              arrangement.later[l] = true;
              moved = true;
            }
          }
          if (!moved) break;
          AddVariants(arrangement, candidates);
        }
        // What the second group still cannot reach is stored again after it.
        const Positions at = Place(parts_, tune_.Songs.size(), arrangement);
        bool copied = false;
        for (std::size_t l = 0; l < parts_.lists.size(); ++l) {
          if (!arrangement.later[l]) continue;
          for (const std::size_t k : UnreachableEntries(parts_, at, l)) {
            const MaybePart chunk = parts_.bins[parts_.lists[l].entries[k].second].chunk;
            if (!chunk) continue;
            arrangement.copied[*chunk] = true;
            copied = true;
          }
        }
        if (copied) AddVariants(arrangement, candidates);
      }
    }
    return candidates;
  }

  // The last chunks in the order met or smallest first, the points records
  // before or after the lists, and with 0 bytes shared or not: sharing can make
  // two BIN files begin at one place, which Check refuses.
  static void AddVariants(Arrangement arrangement, std::vector<Arrangement>& candidates) {
    for (const bool smallest_last_first : {false, true}) {
      for (const bool points_after_lists : {false, true}) {
        for (const bool overlap : {true, false}) {
          arrangement.smallest_last_first = smallest_last_first;
          arrangement.points_after_lists = points_after_lists;
          arrangement.overlap = overlap;
          candidates.push_back(arrangement);
        }
      }
    }
  }

  // The bytes of the texts that go before the records.
  Position TextBytes(TextsAt texts) const {
    Position bytes = 0;
    for (std::size_t t = 0; t < parts_.texts.size(); ++t) {
      const bool in_front = texts == TextsAt::kFront || (texts == TextsAt::kLongLast &&
                                                         parts_.texts[t].bytes.size() < kLongText);
      if (!parts_.texts[t].host && in_front) {
        bytes += static_cast<Position>(parts_.texts[t].bytes.size() + 1);
      }
    }
    return bytes;
  }

  Position ListBytes() const {
    Position bytes = 0;
    for (const ListPart& list : parts_.lists) bytes += ListSize(list.entries);
    return bytes;
  }

  const TStitchTune& tune_;
  const Parts parts_;
  const LayoutInput in_;
};

}  // namespace

common::Result<std::string> LayOutAyFile(const TStitchTune& tune,
                                         const std::map<std::string, std::string>& bins,
                                         const std::string& ini_name,
                                         const ay::TAyImage* original) {
  // The entries in the middle of a longer list lie more than a pointer's
  // reach from both of its ends, so their bytes could lie nowhere.
  constexpr std::size_t kMostListEntries = 10922;
  for (std::size_t song = 0; song < tune.Songs.size(); ++song) {
    const std::size_t entries = tune.Songs[song].Blocks.size();
    if (entries > kMostListEntries) {
      return common::Failure{ini_name,
                             "song " + std::to_string(song) + ": its block list of " +
                                 std::to_string(entries) +
                                 " blocks is longer than pointers reach across (32 KB either way: "
                                 "at most " +
                                 std::to_string(kMostListEntries) + " blocks)",
                             tune.Songs[song].Line};
    }
    for (std::size_t k = 0; k < tune.Songs[song].Blocks.size(); ++k) {
      const TStitchBlock& block = tune.Songs[song].Blocks[k];
      const std::size_t length = bins.at(block.BinName).size();
      if (static_cast<Position>(block.Address) + static_cast<Position>(length) >
          ay::kAddressSpace) {
        return common::Failure{ini_name,
                               "song " + std::to_string(song) + ", block " + std::to_string(k + 1) +
                                   ": " + block.BinName + " holds " + std::to_string(length) +
                                   " bytes, which loaded at " + std::to_string(block.Address) +
                                   " would run past address 65535",
                               block.AddressLine};
      }
    }
  }
  common::Result<std::string> built = Layout(tune, bins, ini_name, true).Build();
  if (built.ok() || original == nullptr) return built;
  common::Result<std::string> like_original =
      Layout(tune, bins, ini_name, false).BuildLikeOriginal(*original);
  if (like_original.ok()) return like_original;
  return built;
}

}  // namespace stitch
