// Two probes drive their trains through tarvelo-server on the demo while a test client in the
// game keeps what the server relays: first reports, positions on the move and at a stop, copies
// where their owners have them, a cut and a couple, and the server's pause. The checks run in a
// Python session (tests/tools).

#include <gtest/gtest.h>

#include "net_session.h"
#include "tarvelo/demo/demo_root.h"
#include "tarvelo/test_support/temp_dir.h"

namespace tarvelo::tools {
namespace {

TEST(NetProbeTrains, TwoPlayersDriveCutAndCoupleTheirTrainsInOneGame) {
  const demo::ScratchDemoRoot demo("net_probe_trains_test");
  ASSERT_TRUE(demo.ok());
  test_support::TempDir work("net-trains");
  const test_support::Outcome o = testing::run_net_session("net_trains_session.py", demo.root(), work.path());
  EXPECT_GT(testing::expect_session_ok(o), 25u) << o.out;
}

}  // namespace
}  // namespace tarvelo::tools
