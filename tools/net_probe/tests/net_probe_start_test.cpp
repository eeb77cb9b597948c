// tarvelo-net-probe's network start as a program: its usage, every way the start ends before the
// window against tarvelo-server on the demo and the start's stand-in servers, and a player who
// waits for his train and plays. The checks run in a Python session (tests/tools).

#include <gtest/gtest.h>

#include "net_session.h"
#include "tarvelo/demo/demo_root.h"
#include "tarvelo/test_support/shell.h"
#include "tarvelo/test_support/temp_dir.h"

namespace tarvelo::tools {
namespace {

class NetProbeStart : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { demo_ = new demo::ScratchDemoRoot("net_probe_start_test"); }
  static void TearDownTestSuite() {
    delete demo_;
    demo_ = nullptr;
  }
  void SetUp() override { ASSERT_TRUE(demo_->ok()); }

  // Every check of the scenario must be "ok".
  static void session(const std::string& scenario) {
    test_support::TempDir work("net-probe");
    const test_support::Outcome o =
        testing::run_net_session("net_start_session.py", demo_->root(), work.path(), scenario);
    EXPECT_GT(testing::expect_session_ok(o, scenario + ": "), 0u) << o.out;
  }

  static demo::ScratchDemoRoot* demo_;
};

demo::ScratchDemoRoot* NetProbeStart::demo_ = nullptr;

TEST_F(NetProbeStart, WithoutAServerItPrintsItsUsageAndEndsWith2) {
  const test_support::Outcome o = test_support::output(
      test_support::quote(test_support::built(TARVELO_NET_PROBE_EXE)) + " --mp-nick bob </dev/null 2>&1");
  EXPECT_EQ(o.code, 2);
  EXPECT_TRUE(o.out.starts_with("usage: tarvelo-net-probe --mp-connect HOST[:PORT]")) << o.out;
}

TEST_F(NetProbeStart, EveryFailedStartEndsWithItsLinesAndCode) { session("failures"); }

TEST_F(NetProbeStart, APlayerWaitsForHisTrainAndPlays) { session("join"); }

// Bob plays beside alice: her train followed, cut and coupled, its cars, the server's world, his
// own train taken, given back and removed, and the server's end.
TEST_F(NetProbeStart, APlayerSeesTheGameAsItRuns) {
  test_support::TempDir work("net-play");
  const test_support::Outcome o = testing::run_net_session("net_play_session.py", demo_->root(), work.path());
  EXPECT_GT(testing::expect_session_ok(o), 20u) << o.out;
}

}  // namespace
}  // namespace tarvelo::tools
