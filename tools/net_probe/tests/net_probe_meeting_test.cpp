// Two players' trains meet through tarvelo-server on the demo, driven by two probes: a couple at
// coupling speed makes one train of the server's, with its driver and the other player told; a
// meeting too fast for the couplers leaves two standing trains; three trains meeting at once end
// as one world. Afterwards the server's trains and both probes' agree, for a minute of game time.
// The checks run in a Python session (tests/tools).

#include <gtest/gtest.h>

#include "net_session.h"
#include "tarvelo/demo/demo_root.h"
#include "tarvelo/test_support/temp_dir.h"

namespace tarvelo::tools {
namespace {

class NetProbeMeeting : public ::testing::TestWithParam<const char*> {};

TEST_P(NetProbeMeeting, TheServerAndBothPlayersKeepOneWorld) {
  const std::string scenario = GetParam();
  const demo::ScratchDemoRoot demo("net_probe_meeting_" + scenario);
  ASSERT_TRUE(demo.ok());
  test_support::TempDir work("net-meeting-" + scenario);
  const test_support::Outcome o =
      testing::run_net_session("net_meeting_session.py", demo.root(), work.path(), scenario);
  EXPECT_GT(testing::expect_session_ok(o, scenario + ": "), 10u) << o.out;
}

INSTANTIATE_TEST_SUITE_P(Scenarios, NetProbeMeeting, ::testing::Values("couple", "collision", "three"),
                         [](const auto& test) { return std::string(test.param); });

}  // namespace
}  // namespace tarvelo::tools
