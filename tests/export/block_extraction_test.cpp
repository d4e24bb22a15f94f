/*
 * Checks that BinFileName joins the base and both numbers in plain decimal with underscores, then
 * ".BIN".
 */
#include <gtest/gtest.h>

#include "export/block_extraction.h"

namespace exporter {
namespace {

TEST(BinFileName, PlainDecimalNumbers) {
  EXPECT_EQ(BinFileName("tun", 0, 1), "tun_0_1.BIN");
  EXPECT_EQ(BinFileName("a", 255, 10000), "a_255_10000.BIN");
  EXPECT_EQ(BinFileName("../", 12, 3), "../_12_3.BIN");
}

}  // namespace
}  // namespace exporter
