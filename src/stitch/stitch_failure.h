// tunstitch's one road for failures: a value made where the failure happens,
// holding all its message needs, carried up to main and printed there once.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace stitch {

struct StitchFailure {
  // "tune.INI:14", or the name of the file that could not be read or written.
  std::string where;
  std::string what;
};

// Nothing when a step succeeded, else why it failed.
using Failed = std::optional<StitchFailure>;

// A value, or why there is none. Both constructors are implicit on purpose:
// a function returns either, as it stands.
template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : outcome_(std::move(value)) {}
  Result(StitchFailure failure) : outcome_(std::move(failure)) {}

  bool ok() const { return outcome_.index() == 0; }
  T& value() { return std::get<0>(outcome_); }
  const StitchFailure& failure() const { return std::get<1>(outcome_); }

 private:
  std::variant<T, StitchFailure> outcome_;
};

}  // namespace stitch
