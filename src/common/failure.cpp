#include "common/failure.h"

#include "common/printable_text.h"

namespace common {

std::string MessageLine(std::string_view program, const Failure& failure) {
  return std::string(program) + ": " + Printable(failure.where) +
         (failure.where.empty() ? "" : ": ") + Printable(failure.what);
}

}  // namespace common
