// Failure codes of our own, beside the operating system's error numbers.
#pragma once

#include <cstdint>
#include <string_view>

namespace io {

using FailureCode = std::uint32_t;

inline constexpr FailureCode kNoFailure = 0;
// A read found fewer bytes than it asked for.
inline constexpr FailureCode kShortRead = 100;
// The system stored fewer bytes than asked without reporting an error.
inline constexpr FailureCode kShortWrite = 101;
// The operation needs a file that is not open for it (standard output included).
inline constexpr FailureCode kNotOpen = 103;

// What our own codes mean, in words; empty for a system's error number.
constexpr std::string_view OwnFailureWords(FailureCode code) {
  switch (code) {
    case kShortRead:
      return "the file ends before what its pointers promise";
    case kShortWrite:
      return "a write was cut short";
    case kNotOpen:
      return "no standard output";
    default:
      return {};
  }
}

}  // namespace io
