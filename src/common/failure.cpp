/*
 * Formats a Said as its one message line: Where gives "file:line" for a positive line and the bare
 * file otherwise. MessageLine escapes both parts with Printable and drops the place and its ": "
 * when the place is empty.
 */
#include "common/failure.h"

#include "common/printable_text.h"

namespace common {

std::string Said::Where() const { return line > 0 ? file + ":" + std::to_string(line) : file; }

std::string MessageLine(std::string_view program, const Said& said) {
  const std::string where = said.Where();
  return std::string(program) + ": " + Printable(where) + (where.empty() ? "" : ": ") +
         Printable(said.what);
}

}  // namespace common
