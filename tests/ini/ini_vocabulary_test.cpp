/*
 * Checks that AddressText gives DUMMY for 27 alone and plain decimal text for its neighbours and
 * both ends.
 */
#include "ini/ini_vocabulary.h"

#include <gtest/gtest.h>

namespace ini {
namespace {

TEST(AddressText, OnlyTwentySevenIsDummy) {
  EXPECT_EQ(AddressText(27), "DUMMY");
  for (int address : {0, 1, 26, 28, 283, 6912, 65535}) {
    EXPECT_EQ(AddressText(static_cast<std::uint16_t>(address)), std::to_string(address));
  }
}

}  // namespace
}  // namespace ini
