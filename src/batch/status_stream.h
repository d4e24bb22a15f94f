// Standard error, shared by every thread of the batch: complaints, the
// progress line a person watches, and the summary at the end.
#pragma once

#include <chrono>
#include <cstddef>
#include <mutex>
#include <string>

#include "common/failure.h"

namespace batch {

class StatusStream {
 public:
  // `show_progress`: standard error is a terminal, where a line redrawn in
  // place helps; anywhere else it would only fill a log.
  explicit StatusStream(bool show_progress);

  // A failure of the batch's own: printed, and the batch is incomplete.
  void Complain(const common::Failure& failure);
  bool Complained() const;

  // What became of one input that was not taken apart: printed only, as
  // the counts already tell that the batch is incomplete.
  void Tell(const common::Failure& what);

  // Redraws the progress line, at most ten times a second.
  void Progress(std::size_t done, std::size_t total);

  // Takes the progress line away and prints `line` in its place.
  void Finish(const std::string& line);

 private:
  void Erase();
  // Control bytes of names and texts are shown escaped.
  void Print(const common::Failure& line);
  void Print(const std::string& line);

  mutable std::mutex mutex_;
  const bool show_progress_;
  bool complained_ = false;
  std::size_t drawn_length_ = 0;
  const std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point last_drawn_;
};

// "412/958 files, 830 files/s, 1 s left".
std::string ProgressText(std::size_t done, std::size_t total, double seconds);

}  // namespace batch
