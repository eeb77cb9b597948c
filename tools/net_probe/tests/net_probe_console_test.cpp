// A dispatcher's console probe in a game of two player probes on tarvelo-server with
// --dispatcher: the server's listing, a thrown junction, a placed, routed and removed train, and
// the server's end. The checks run in a Python session (tests/tools).

#include <gtest/gtest.h>

#include "net_session.h"
#include "tarvelo/demo/demo_root.h"
#include "tarvelo/test_support/temp_dir.h"

namespace tarvelo::tools {
namespace {

TEST(NetProbeConsole, TheDispatchersRequestsReachTheServerAndBothPlayers) {
  demo::ScratchDemoRoot demo("net_probe_console_test");
  ASSERT_TRUE(demo.ok());
  test_support::TempDir work("net-console");
  const test_support::Outcome o =
      testing::run_net_session("net_console_session.py", demo.root(), work.path());
  EXPECT_GT(testing::expect_session_ok(o), 30u) << o.out;
}

}  // namespace
}  // namespace tarvelo::tools
