// The one road for failures of tunstitch and tunsnip-batch: a value made
// where the failure happens, holding everything its message needs, carried up
// to the program's main and printed there once, as "program: where: what".
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace common {

struct Failure {
  // A file, "file:line", or empty for the command line.
  std::string where;
  std::string what;
};

// "program: where: what" (or "program: what"), control bytes escaped: the
// line a failure, or a notice of the same shape, is printed as.
std::string MessageLine(std::string_view program, const Failure& failure);

// Nothing when a step succeeded, else why it failed.
using Failed = std::optional<Failure>;

// A value, or why there is none. Both constructors are implicit on purpose:
// a function returns either, as it stands.
template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : outcome_(std::move(value)) {}
  Result(Failure failure) : outcome_(std::move(failure)) {}

  bool ok() const { return outcome_.index() == 0; }
  T& value() { return std::get<0>(outcome_); }
  const Failure& failure() const { return std::get<1>(outcome_); }

 private:
  std::variant<T, Failure> outcome_;
};

}  // namespace common
