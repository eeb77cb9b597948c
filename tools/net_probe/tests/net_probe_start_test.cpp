// tarvelo-net-probe's network start as a program: its usage, every way the start ends before the
// window against tarvelo-server on the demo and the start's stand-in servers, and a player who
// waits for his train and plays. The checks run in a Python session (tests/tools).

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "tarvelo/demo/demo_root.h"
#include "tarvelo/test_support/paths.h"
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
        test_support::output("python3 " +
                             test_support::quote(test_support::source_dir() +
                                                 "/tools/net_probe/tests/tools/net_start_session.py") +
                             " " + test_support::quote(test_support::built(TARVELO_NET_PROBE_EXE)) + " " +
                             test_support::quote(test_support::built(TARVELO_SERVER_EXE)) + " " +
                             test_support::quote(demo_->root()) + " " + test_support::quote(work.path()) +
                             " " + scenario + " 2>&1");
    EXPECT_EQ(o.code, 0) << o.out;
    EXPECT_NE(o.out.find("ok "), std::string::npos) << o.out;
    std::istringstream lines(o.out);
    for (std::string line; std::getline(lines, line);)
      EXPECT_TRUE(line.starts_with("ok ")) << scenario << ": " << line;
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
  const test_support::Outcome o = test_support::output(
      "python3 " +
      test_support::quote(test_support::source_dir() + "/tools/net_probe/tests/tools/net_play_session.py") +
      " " + test_support::quote(test_support::built(TARVELO_NET_PROBE_EXE)) + " " +
      test_support::quote(test_support::built(TARVELO_SERVER_EXE)) + " " +
      test_support::quote(demo_->root()) + " " + test_support::quote(work.path()) + " 2>&1");
  EXPECT_EQ(o.code, 0) << o.out;
  std::istringstream lines(o.out);
  std::size_t checks = 0;
  for (std::string line; std::getline(lines, line); ++checks) EXPECT_TRUE(line.starts_with("ok ")) << line;
  EXPECT_GT(checks, 20u) << o.out;
}

}  // namespace
}  // namespace tarvelo::tools
