/*
 * Checks the failure line with its running count, and the formatting of long texts.
 */
#include "tarvelo/tools/failure_report.h"
#include "tarvelo/tools/printf_text.h"

#include <gtest/gtest.h>

#include <sstream>

namespace tarvelo::tools {
namespace {

TEST(FailureReport, EachLineRaisesTheSharedCount) {
  // The count is shared by the whole process, so the test compares with its value beforehand
  // instead of expecting 2.
  const int32_t before = failure_count;
  std::ostringstream out;
  report_failure(out, "ROUTE1", "2 vector node passes do not visit each section once");
  report_failure(out, "ROUTE2", "median joint gap above 5 cm");
  EXPECT_EQ(out.str(),
            "  FAIL ROUTE1: 2 vector node passes do not visit each section once\n"
            "  FAIL ROUTE2: median joint gap above 5 cm\n");
  EXPECT_EQ(failure_count, before + 2);
}

TEST(PrintfText, FormatsLongerThanAnyGuess) {
  // Long enough to overflow a small fixed buffer.
  const std::string long_name(300, 'x');
  EXPECT_EQ(printf_text("%s: %d", long_name.c_str(), 42), long_name + ": 42");
}

}  // namespace
}  // namespace tarvelo::tools
