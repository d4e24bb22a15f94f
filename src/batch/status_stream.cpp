/*
 * Serialises the batch's messages on standard error behind one mutex, so lines from different
 * threads never interleave or land in the middle of the progress line. Progress redraws one line
 * in place, starting with a carriage return, at most once per 100 ms, and remembers the drawn
 * length. Every other message first blanks that line through Erase, then prints a whole line.
 * Complain also records that the batch failed, which Complained reads back.
 */
#include "batch/status_stream.h"

#include <cstdio>

namespace batch {
namespace {

constexpr auto kRedrawEvery = std::chrono::milliseconds(100);

}  // namespace

StatusStream::StatusStream(bool show_progress)
    : show_progress_(show_progress), start_(std::chrono::steady_clock::now()) {}

void StatusStream::Complain(const common::Failure& failure) {
  const std::lock_guard lock(mutex_);
  // Recorded before printing, under the same lock, so any later call to Complained sees it.
  complained_ = true;
  Erase();
  Print(failure);
}

void StatusStream::Tell(const common::Failure& what) {
  const std::lock_guard lock(mutex_);
  Erase();
  Print(what);
}

bool StatusStream::Complained() const {
  const std::lock_guard lock(mutex_);
  return complained_;
}

void StatusStream::Progress(std::size_t done, std::size_t total) {
  // Checked before locking: show_progress_ is const, so reading it needs no lock.
  if (!show_progress_) return;
  const std::lock_guard lock(mutex_);
  const auto now = std::chrono::steady_clock::now();
  // A call that comes within 100 ms of the last drawing is dropped; a later call draws the counts
  // it is given then.
  if (now - last_drawn_ < kRedrawEvery) return;
  last_drawn_ = now;
  const std::string text =
      ProgressText(done, total, std::chrono::duration<double>(now - start_).count());
  // Blanks cover what a longer line before left standing.
  const std::string cover(drawn_length_ > text.size() ? drawn_length_ - text.size() : 0, ' ');
  // The carriage return puts the cursor back at column 0, so the new text overwrites the old line
  // instead of adding a new one.
  std::fprintf(stderr, "\r%s%s", text.c_str(), cover.c_str());
  std::fflush(stderr);
  drawn_length_ = text.size();
}

void StatusStream::Finish(const std::string& line) {
  const std::lock_guard lock(mutex_);
  Erase();
  Print(line);
}

void StatusStream::Erase() {
  if (drawn_length_ == 0) return;
  // Spaces overwrite the whole drawn line and a second carriage return puts the cursor back at
  // column 0, so the next message starts on a clean line.
  std::fprintf(stderr, "\r%s\r", std::string(drawn_length_, ' ').c_str());
  drawn_length_ = 0;
}

void StatusStream::Print(const common::Failure& line) {
  Print(common::MessageLine("tunsnip-batch", line));
}

void StatusStream::Print(const std::string& line) {
  std::fprintf(stderr, "%s\n", line.c_str());
  std::fflush(stderr);
}

std::string ProgressText(std::size_t done, std::size_t total, double seconds) {
  std::string text = std::to_string(done) + "/" + std::to_string(total) + " files";
  // With nothing done yet there is no rate to divide by, so only the counts are shown.
  if (done == 0 || seconds <= 0) return text;
  const double rate = static_cast<double>(done) / seconds;
  // Files that appeared after the count make `done` pass `total`.
  const std::size_t remaining = total > done ? total - done : 0;
  // Adding 0.5 before the cast rounds a non-negative value to the nearest whole number: 412 of 958
  // done after 0.5 s gives a rate of 824 and 546 / 824 + 0.5 = 1.16, so "412/958 files, 824
  // files/s, 1 s left".
  const auto left = static_cast<long long>(static_cast<double>(remaining) / rate + 0.5);
  return text + ", " + std::to_string(static_cast<long long>(rate + 0.5)) + " files/s, " +
         std::to_string(left) + " s left";
}

}  // namespace batch
