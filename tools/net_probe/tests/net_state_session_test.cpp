// The look of a player's train in a network game: alice's car states as the power request shows
// them, her answer when bob's placement asks for them, bob's copy of her cars, and a flood of
// requests answered at most twice. The checks run in a Python session (tests/tools).

#include <gtest/gtest.h>

#include "net_session.h"
#include "tarvelo/demo/demo_root.h"
#include "tarvelo/test_support/temp_dir.h"

namespace tarvelo::tools {
namespace {

TEST(NetProbeState, ATrainsLookReachesTheOthersAsItsOwnerShowsIt) {
  demo::ScratchDemoRoot demo("net_state_session_test");
  ASSERT_TRUE(demo.ok());
  test_support::TempDir work("net-state");
  const test_support::Outcome o = testing::run_net_session("net_state_session.py", demo.root(), work.path());
  EXPECT_GE(testing::expect_session_ok(o), 10u) << o.out;
}

}  // namespace
}  // namespace tarvelo::tools
