// tunsnip-batch's one road for failures of its own (a wrong command line, a
// folder it cannot read or make, a report it cannot write): a value naming
// the place and what went wrong, handed to StatusStream::Complain, which
// prints it once and remembers that the batch is incomplete. A file that
// fails is no such failure: tunsnip's rule ends that file's run, and the
// report tells how.
#pragma once

#include <string>

namespace batch {

struct BatchFailure {
  // A path, or empty for the command line.
  std::string where;
  std::string what;
};

}  // namespace batch
