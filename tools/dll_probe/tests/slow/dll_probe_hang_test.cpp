// A consist whose DLL hangs in its run: the step waits out the client's time-out, so this runs
// apart with the slow tests.
#include <chrono>
#include <filesystem>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "dll_probe_session.h"
#include "probe_demo.h"
#include "tarvelo/test_support/paths.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
using tarvelo::tools::testing::DllProbe;
using tarvelo::tools::testing::host_names_left;
using tarvelo::tools::testing::kLoco;
using tarvelo::tools::testing::root_with_dll_cab;
using ::testing::IsEmpty;
using ::testing::StartsWith;

// Follows the consist past the failure: the step gives an error instead of blocking for good, the
// status turns to 0 and the output is gone. The probe itself lives on, answers further requests
// and ends with code 0.
TEST(DllProbeHang, AHungRunFailsTheStepAndStopsTheConsist) {
  const std::filesystem::path root = root_with_dll_cab("hang");
  std::filesystem::copy_file(tarvelo::test_support::built(TARVELO_HANG_DLL), root / kLoco / "drive.dll");
  DllProbe probe({root.string(), "Demo"});
  ASSERT_EQ(probe.ask("consist Demo_Goods 2 300 1"), "consist units 5 dll 1 loaded 1 refused 0");
  ASSERT_EQ(probe.ask("enter 0"), "entered 0");

  // A steady clock keeps changes of the system time out of the measured waits.
  auto start = Clock::now();
  EXPECT_THAT(probe.ask("step 1"), StartsWith("error "));
  EXPECT_LT(Clock::now() - start, 5s);
  EXPECT_THAT(probe.ask("status"), StartsWith("status 0 "));
  EXPECT_EQ(probe.ask("output 0"), "output 0 none");
  // Timed afresh, because the second step must fail at once; waiting out the time-out again would
  // break the 500 ms bound.
  start = Clock::now();
  EXPECT_THAT(probe.ask("step 1"), StartsWith("error "));
  EXPECT_LT(Clock::now() - start, 500ms) << "no host left to wait for";
  EXPECT_EQ(probe.finish(), 0);
  EXPECT_THAT(host_names_left(probe.pid()), IsEmpty());
}

}  // namespace
