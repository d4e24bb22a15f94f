/*
 * Checks the driver's naming helpers against the shared table: each argument has a usable dot and
 * gives the expected base and BIN prefix, and five arguments without one are refused.
 */
#include "driver/output_names.h"

#include <gtest/gtest.h>

#include "support/output_name_cases.h"

namespace driver {
namespace {

TEST(OutputNames, LastDotDecides) {
  for (const fixture::OutputNameCase& c : fixture::OutputNameCases()) {
    ASSERT_TRUE(HasUsableDot(c.argument)) << c.argument;
    EXPECT_EQ(BaseNameOf(c.argument), c.base) << c.argument;
    EXPECT_EQ(PrefixOf(BaseNameOf(c.argument)), c.prefix) << c.argument;
  }
}

TEST(OutputNames, NoUsableDot) {
  for (const char* argument : {"", "tune", ".ay", ".", "music/tune"}) {
    EXPECT_FALSE(HasUsableDot(argument)) << argument;
  }
}

}  // namespace
}  // namespace driver
