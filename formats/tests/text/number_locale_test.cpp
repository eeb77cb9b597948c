// Number reading must not follow the process locale: content always writes a decimal point.

#include "tarvelo/formats/text/text_blocks.h"
#include "tarvelo/formats/text/text_numbers.h"

#include "decimal_comma_locale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace tarvelo::formats {
namespace {

TEST(NumberLocale, ReadersIgnoreADecimalCommaLocale) {
  testing::DecimalCommaLocale locale;
  if (!locale.active()) GTEST_SKIP() << "no locale with a decimal comma could be set";
  // The process really reads numbers with a comma now.
  ASSERT_EQ(std::strtod("1,5", nullptr), 1.5);

  TextBlock root;
  ASSERT_TRUE(parse_text_blocks("n ( 1.5 1,5 -2.25e1 )", root));
  const TextBlock& n = root.children[0];
  EXPECT_EQ(n.number(0, -1), 1.5);
  EXPECT_EQ(n.number(1, -1), -1);
  EXPECT_EQ(n.number(2, -1), -22.5);
  std::size_t used = 0;
  EXPECT_EQ(c_strtod("3.75kn", &used), 3.75);
  EXPECT_EQ(used, 4u);
}

TEST(NumberHelpers, SaturateInsteadOfOverflowing) {
  EXPECT_EQ(c_strtol32("99999999999"), 2147483647);
  EXPECT_EQ(c_strtol32("-99999999999"), -2147483647 - 1);
  EXPECT_EQ(c_strtol32(" +42x"), 42);
  EXPECT_EQ(c_strtol32("x42"), 0);
  EXPECT_EQ(c_strtol64("999999999999999999999999"), INT64_MAX);
  EXPECT_EQ(c_strtoul32("-1"), 4294967295u);
  EXPECT_EQ(c_strtoul32("-5"), 4294967291u);
  EXPECT_EQ(c_strtoul32("4294967296"), 4294967295u);
  EXPECT_EQ(c_strtoul32("12"), 12u);
  EXPECT_EQ(saturate_to_i32(1e300), 2147483647);
  EXPECT_EQ(saturate_to_i32(-1e300), -2147483647 - 1);
  EXPECT_EQ(saturate_to_i32(std::nan("")), 0);
  EXPECT_EQ(saturate_to_i32(-3.9), -3);
  EXPECT_EQ(saturate_to_u32(-3.9), 0u);
  EXPECT_EQ(low_byte_of(257), 1);
  EXPECT_EQ(low_byte_of(-1), 255);
  EXPECT_EQ(low_byte_of(1e300), 255);
  EXPECT_EQ(narrow_to_float(1e300), 3.4028234663852886e38f);
  EXPECT_EQ(parse_hex_u32("ff0000ff"), 0xFF0000FFu);
  EXPECT_EQ(parse_hex_u32("0x1Fz"), 0x1Fu);
  EXPECT_EQ(parse_hex_u32("zz"), 0u);
  EXPECT_EQ(parse_hex_u32("123456789abc"), 0xFFFFFFFFu);
}

}  // namespace
}  // namespace tarvelo::formats
