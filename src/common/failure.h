// The one road for failures of tunstitch and tunsnip-batch: a value made
// where the failure happens, holding everything its message needs, carried up
// to the program's main and printed there once, as "program: where: what".
// Notices (an original taken, a line that reads two ways) have the same
// shape and a type of their own.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace common {

// What a program says of a place: a file (empty for the command line), a
// line of it where there is one, and what.
struct Said {
  std::string file;
  std::string what;
  int line = 0;  // 0: the file as a whole

  // "file" or "file:line", as messages name the place.
  std::string Where() const;
};

// Why a step did not go through.
struct Failure : Said {};

// What a user should know of a step that went through.
struct Notice : Said {};

// "program: where: what" (or "program: what"), control bytes escaped: the
// line a failure or a notice is printed as.
std::string MessageLine(std::string_view program, const Said& said);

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
  const T& value() const { return std::get<0>(outcome_); }
  const Failure& failure() const { return std::get<1>(outcome_); }

 private:
  std::variant<T, Failure> outcome_;
};

}  // namespace common
