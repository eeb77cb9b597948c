/*
 * Fixes the differences between number readers for single tokens. The whole-token readers refuse
 * trailing characters, the leading ones stop there and keep what they have, and overflow is
 * refused, saturated or turned to zero depending on the function.
 */
#include "tarvelo/formats/text/token_numbers.h"

#include <gtest/gtest.h>

#include <cmath>

namespace f = tarvelo::formats;

TEST(TokenNumbers, WholeIntegers) {
  EXPECT_EQ(f::parse_int32("-2147483648"), INT32_MIN);
  EXPECT_EQ(f::parse_int32("2147483647"), INT32_MAX);
  EXPECT_EQ(f::parse_int32("2147483648"), std::nullopt);
  // A plus sign is refused, although a minus sign and leading zeros are accepted.
  EXPECT_EQ(f::parse_int32("+1"), std::nullopt);
  EXPECT_EQ(f::parse_int32("-"), std::nullopt);
  EXPECT_EQ(f::parse_int32(""), std::nullopt);
  EXPECT_EQ(f::parse_int32("12a"), std::nullopt);
  EXPECT_EQ(f::parse_int32("-0007"), -7);
  EXPECT_EQ(f::parse_uint32("4294967295"), UINT32_MAX);
  EXPECT_EQ(f::parse_uint32("4294967296"), std::nullopt);
  EXPECT_EQ(f::parse_uint32("99999999999999999999999"), std::nullopt);
  EXPECT_EQ(f::parse_uint32("-1"), std::nullopt);
}

TEST(TokenNumbers, DecimalAndTruncation) {
  EXPECT_EQ(f::parse_whole_double("1e2"), 100.0);
  EXPECT_EQ(f::parse_whole_double("-.5"), -0.5);
  EXPECT_EQ(f::parse_whole_double("0x10"), 16.0);
  EXPECT_EQ(f::parse_whole_double("12abc"), std::nullopt);
  EXPECT_EQ(f::parse_whole_double("33.3m"), std::nullopt);
  // An empty token reads as zero here, while the integer readers return nothing for it.
  EXPECT_EQ(f::parse_whole_double(""), 0.0);
  EXPECT_EQ(f::truncate_low32(-1.0), -1);
  EXPECT_EQ(f::truncate_low32(4294967295.0), -1);
  // The fraction goes first, then the low 32 bits are kept: 4294967301 - 4294967296 = 5.
  EXPECT_EQ(f::truncate_low32(4294967301.7), 5);
  EXPECT_EQ(f::truncate_low32(INFINITY), 0);
}

TEST(TokenNumbers, Hexadecimal) {
  EXPECT_EQ(f::parse_hex_u32_whole("00000002"), 2u);
  EXPECT_EQ(f::parse_hex_u32_whole("FfFfFfFf"), UINT32_MAX);
  // Nine digits overflow 32 bits and give 0, not the maximum.
  EXPECT_EQ(f::parse_hex_u32_whole("1FFFFFFFF"), 0u);
  EXPECT_EQ(f::parse_hex_u32_whole("0x10"), 0u);
  EXPECT_EQ(f::parse_hex_u32_whole(""), 0u);
  EXPECT_EQ(f::parse_leading_u32("a", 16), 10u);
  EXPECT_EQ(f::parse_leading_u32("yes", 16), 0u);
  EXPECT_EQ(f::parse_leading_u32("12trees", 10), 12u);
  EXPECT_EQ(f::parse_leading_u32("99999999999", 10), UINT32_MAX);
  EXPECT_EQ(f::parse_leading_u32_wrapping("-1", 10), UINT32_MAX);
  EXPECT_EQ(f::parse_leading_u32_wrapping("-2", 10), 0xFFFFFFFEu);
  // Only negatives wrap; a positive overflow still saturates.
  EXPECT_EQ(f::parse_leading_u32_wrapping("4294967296", 10), UINT32_MAX);
  EXPECT_EQ(f::parse_leading_u32_wrapping("0000000A", 16), 10u);
  EXPECT_EQ(f::parse_leading_u32_wrapping("0x1f", 16), 31u);
  EXPECT_EQ(f::parse_leading_u32_wrapping("x", 10), 0u);
}
