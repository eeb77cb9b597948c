/*
 * Checks how the path checker's command line is parsed, that numbers are read the same in any
 * locale, and that seconds turn into a bounded count of steps.
 */
#include "tarvelo/tools/path_check.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>

namespace tarvelo::tools {
namespace {

TEST(PathCheckArguments, OptionsPathsAndReplanAnywhere) {
  EXPECT_FALSE(parse_path_check_arguments({"root", "route"}));
  const auto o = parse_path_check_arguments({"root", "route", "consist", "A", "--seconds", "12.5",
                                             "--following", "x", "--together", "#2", "--junction", "7",
                                             "--junction", "8", "--seconds", "--replan"});
  ASSERT_TRUE(o);
  // "x" went to --following as its value, while "#2" is a path because --together takes none.
  EXPECT_EQ(o->paths, (std::vector<std::string>{"A", "#2"}));
  EXPECT_DOUBLE_EQ(o->seconds, 0);  // the last one counts: "--replan" reads as no number
  EXPECT_DOUBLE_EQ(o->following, 0);
  EXPECT_TRUE(o->together);
  // Unlike --seconds, the first --junction counts, not the last.
  EXPECT_EQ(o->junction, "7");
  EXPECT_TRUE(o->replan);
  // With nothing after it, --seconds has no value to take and is kept as a path name.
  const auto last = parse_path_check_arguments({"root", "route", "consist", "--seconds"});
  EXPECT_EQ(last->paths, (std::vector<std::string>{"--seconds"}));
}

TEST(PathCheckArguments, NumbersIgnoreTheLocaleAndStepsStayBounded) {
  // A decimal-comma locale must not cut "2.5" to 2 (skipped where the machine has none).
  const bool comma = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
  EXPECT_DOUBLE_EQ(leading_number("2.5"), 2.5);
  EXPECT_DOUBLE_EQ(leading_number("7s"), 7);
  EXPECT_DOUBLE_EQ(leading_number("abc"), 0);
  if (comma) std::setlocale(LC_NUMERIC, "C");
  EXPECT_EQ(step_count(1), 20u);
  // Part steps are dropped, not rounded: at 20 steps a second, 0.04 s is 0.8 of a step.
  EXPECT_EQ(step_count(0.04), 0u);
  EXPECT_EQ(step_count(-5), 0u);
  EXPECT_EQ(step_count(std::numeric_limits<double>::quiet_NaN()), 0u);
  EXPECT_GT(step_count(1e300), 0u);
  EXPECT_EQ(step_count(1e300), step_count(std::numeric_limits<double>::infinity()));
  EXPECT_TRUE(std::isinf(leading_number("1e999")));
}

}  // namespace
}  // namespace tarvelo::tools
