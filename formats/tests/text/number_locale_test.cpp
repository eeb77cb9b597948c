// Number reading must not follow the process locale: content always writes a decimal point.

#include "tarvelo/formats/text/text_blocks.h"
#include "tarvelo/formats/text/text_numbers.h"

#include "decimal_comma_locale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace tarvelo::formats {
namespace {

// Needs a locale whose decimal sign is a comma, and skips where none can be set. The strtod
// assertion proves that the locale took hold; without it the later checks would pass for the wrong
// reason.
TEST(NumberLocale, ReadersIgnoreADecimalCommaLocale) {
  testing::DecimalCommaLocale locale;
  if (!locale.active()) GTEST_SKIP() << "no locale with a decimal comma could be set";
  // The process really reads numbers with a comma now.
  ASSERT_EQ(std::strtod("1,5", nullptr), 1.5);

  TextBlock root;
  ASSERT_TRUE(parse_text_blocks("n ( 1.5 1,5 -2.25e1 )", root));
  // The word "1,5" is not a whole number with a decimal point, so the fallback -1 comes back
  // rather than 1 or 1.5.
  const TextBlock& n = root.children[0];
  EXPECT_EQ(n.number(0, -1), 1.5);
  EXPECT_EQ(n.number(1, -1), -1);
  EXPECT_EQ(n.number(2, -1), -22.5);
  std::size_t used = 0;
  // Unlike number(), c_strtod accepts a leading number: it stops at the "k" and reports the 4
  // bytes of "3.75".
  EXPECT_EQ(c_strtod("3.75kn", &used), 3.75);
  EXPECT_EQ(used, 4u);
}

TEST(NumberHelpers, CStrtodReadsEveryTokenAsStrtodDoes) {
  // Plain decimals take a quicker road than the rest; both must give strtod's bytes and value.
  const std::string long_digits = "0." + std::string(90, '3') + "e1";
  // The explicit length of 6 keeps the zero byte and what follows it; built from a plain C string,
  // the text would end after "1.5".
  const std::string zero_inside("1.5\0 2", 6);
  const std::string tokens[] = {"1.5",       "-0",
                                "0",         "17",
                                "-2.25e1",   "2.5E+3",
                                ".5",        "5.",
                                "-.5",       "1e400",
                                "-1e400",    "1e-400",
                                "4.9e-324",  "2.2250738585072011e-308",
                                "0.1",       "123456789012345678901234",
                                "1e",        "1e+",
                                "--1",       "1.2.3",
                                "-",         ".",
                                "e5",        "0x1p3",
                                "+2",        " 7",
                                "inf",       "-nan",
                                "3.75kn",    "1-2",
                                long_digits, zero_inside,
                                ""};
  for (const std::string& token : tokens) {
    const std::string copy = token;  // strtod stops at the zero byte as the reader must
    char* end = nullptr;
    const double expected = std::strtod(copy.c_str(), &end);
    const auto expected_used = static_cast<std::size_t>(end - copy.c_str());
    // No token here is 99 bytes long, so a reader that fails to set the count is caught.
    std::size_t used = 99;
    const double value = c_strtod(token, &used);
    EXPECT_EQ(used, expected_used) << token;
    // NaN is unequal even to itself, so it needs its own check.
    if (std::isnan(expected)) {
      EXPECT_TRUE(std::isnan(value)) << token;
    } else {
      EXPECT_EQ(value, expected_used == 0 ? 0.0 : expected) << token;
      // -0.0 == 0.0 is true, so only the sign bit shows that "-0" kept its minus.
      EXPECT_EQ(std::signbit(value), std::signbit(expected)) << token;
    }
  }
  // An empty view that points nowhere, as a reader's missing token is.
  std::size_t used = 99;
  EXPECT_EQ(c_strtod(std::string_view{}, &used), 0.0);
  EXPECT_EQ(used, 0u);
}

// Out-of-range input lands on the nearest limit, but the unsigned reader wraps small negatives as
// strtoul does: "-5" gives 4294967296 - 5 = 4294967291.
TEST(NumberHelpers, SaturateInsteadOfOverflowing) {
  EXPECT_EQ(c_strtol32("99999999999"), 2147483647);
  // The lowest value is written as a subtraction because 2147483648 does not fit an int.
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
  // 257 is 256 + 1, so its low byte is 1. The huge value gives 255, the low byte of the largest
  // int32.
  EXPECT_EQ(low_byte_of(257), 1);
  EXPECT_EQ(low_byte_of(-1), 255);
  EXPECT_EQ(low_byte_of(1e300), 255);
  // The expected value is the largest finite float, not infinity.
  EXPECT_EQ(narrow_to_float(1e300), 3.4028234663852886e38f);
  EXPECT_EQ(parse_hex_u32("ff0000ff"), 0xFF0000FFu);
  // A "0x" prefix is accepted and reading stops at the first character that is not a hex digit;
  // more than 32 bits saturate.
  EXPECT_EQ(parse_hex_u32("0x1Fz"), 0x1Fu);
  EXPECT_EQ(parse_hex_u32("zz"), 0u);
  EXPECT_EQ(parse_hex_u32("123456789abc"), 0xFFFFFFFFu);
}

}  // namespace
}  // namespace tarvelo::formats
