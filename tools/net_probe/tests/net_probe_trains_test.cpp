// Two probes drive their trains through tarvelo-server on the demo while a test client in the
// game keeps what the server relays: first reports, positions on the move and at a stop, copies
// where their owners have them, a cut and a couple, and the server's pause. The checks run in a
// Python session (tests/tools).

#include <gtest/gtest.h>

#include <sstream>

#include "tarvelo/demo/demo_root.h"
#include "tarvelo/test_support/paths.h"
#include "tarvelo/test_support/shell.h"
#include "tarvelo/test_support/temp_dir.h"

namespace tarvelo::tools {
namespace {

TEST(NetProbeTrains, TwoPlayersDriveCutAndCoupleTheirTrainsInOneGame) {
  const demo::ScratchDemoRoot demo("net_probe_trains_test");
  ASSERT_TRUE(demo.ok());
  test_support::TempDir work("net-trains");
  const test_support::Outcome o = test_support::output(
      "python3 " +
      test_support::quote(test_support::source_dir() + "/tools/net_probe/tests/tools/net_trains_session.py") +
      " " + test_support::quote(test_support::built(TARVELO_NET_PROBE_EXE)) + " " +
      test_support::quote(test_support::built(TARVELO_SERVER_EXE)) + " " + test_support::quote(demo.root()) +
      " " + test_support::quote(work.path()) + " 2>&1");
  EXPECT_EQ(o.code, 0) << o.out;
  std::istringstream lines(o.out);
  std::size_t checks = 0;
  for (std::string line; std::getline(lines, line); ++checks) EXPECT_TRUE(line.starts_with("ok ")) << line;
  EXPECT_GT(checks, 25u) << o.out;
}

}  // namespace
}  // namespace tarvelo::tools
