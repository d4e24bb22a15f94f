/*
 * Takes an AY file apart in memory. TakeApart makes the bytes the only file of the in-memory
 * folder, runs the driver on it there, records the run into the batch record and moves the song
 * model out of the result. It then takes the folder back and keeps every file but the input.
 * LinuxWords and MeaningForAnAyFile turn statuses into words for the report.
 */
#include "web/take_apart.h"

#include <utility>

#include "batch/batch_report.h"
#include "io/memory_files.h"

namespace web {

TakenApart TakeApart(const batch::BatchInput& input, const std::string& bytes) {
  TakenApart taken;
  taken.record.input = input;
  io::memory::UseFolder({{input.name, std::vector<std::uint8_t>(bytes.begin(), bytes.end())}});
  const io::RunPlace place{".", input.name, input.name, {}, true};
  driver::RunResult run = driver::RunAt(place, true);
  batch::RecordRun(run, place, taken.record);
  taken.author = std::move(run.author);
  taken.misc = std::move(run.misc);
  taken.songs = std::move(run.songs);
  // TakeFolder returns everything the run left, the input included, so the input is skipped here
  // and files holds only outputs.
  for (auto& [name, file] : io::memory::TakeFolder()) {
    if (name != input.name) taken.files.push_back({name, std::string(file.begin(), file.end())});
  }
  return taken;
}

std::string LinuxWords(std::uint32_t code) {
  const std::string_view words = io::memory::LinuxWords(code);
  // A code with no words falls back to its number; for example, 42 with no words gives "error 42".
  return words.empty() ? "error " + std::to_string(code) : std::string(words);
}

std::string MeaningForAnAyFile(std::uint32_t status) {
  // EINVAL: a seek before the file's first byte.
  constexpr std::uint32_t kInvalidArgument = 22;
  if (status == kInvalidArgument) return "a pointer leads before the start of the file";
  return batch::StatusInWords(status, LinuxWords);
}

}  // namespace web
