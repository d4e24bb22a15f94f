// A module's state per thread: a thread that owns the states of its runs
// works on its own, for every kind of state, named nowhere.
#include "io/per_thread.h"

#include <gtest/gtest.h>

#include <thread>

namespace io {
namespace {

struct Tally {
  int count = 0;
};

TEST(PerThread, AThreadThatOwnsTheStatesKeepsApartFromTheProcess) {
  PerThread<Tally>::Current().count = 1;
  int seen_first = -1;
  int seen_later = -1;
  std::thread worker([&] {
    {
      const ThreadStates owned;
      seen_first = PerThread<Tally>::Current().count;
      PerThread<Tally>::Current().count = 5;
    }
    // Let go of: the process's own again.
    seen_later = PerThread<Tally>::Current().count;
  });
  worker.join();
  EXPECT_EQ(seen_first, 0);
  EXPECT_EQ(seen_later, 1);
  EXPECT_EQ(PerThread<Tally>::Current().count, 1);
}

}  // namespace
}  // namespace io
