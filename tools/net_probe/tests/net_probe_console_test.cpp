// A dispatcher's console probe in a game of two player probes on tarvelo-server with
// --dispatcher: the server's listing, a thrown junction, a placed, routed and removed train, and
// the server's end. The checks run in a Python session (tests/tools).

#include <gtest/gtest.h>

#include <sstream>

#include "tarvelo/demo/demo_root.h"
#include "tarvelo/test_support/paths.h"
#include "tarvelo/test_support/shell.h"
#include "tarvelo/test_support/temp_dir.h"

namespace tarvelo::tools {
namespace {

TEST(NetProbeConsole, TheDispatchersRequestsReachTheServerAndBothPlayers) {
  demo::ScratchDemoRoot demo("net_probe_console_test");
  ASSERT_TRUE(demo.ok());
  test_support::TempDir work("net-console");
  const test_support::Outcome o = test_support::output(
      "python3 " +
      test_support::quote(test_support::source_dir() +
                          "/tools/net_probe/tests/tools/net_console_session.py") +
      " " + test_support::quote(test_support::built(TARVELO_NET_PROBE_EXE)) + " " +
      test_support::quote(test_support::built(TARVELO_SERVER_EXE)) + " " + test_support::quote(demo.root()) +
      " " + test_support::quote(work.path()) + " 2>&1");
  EXPECT_EQ(o.code, 0) << o.out;
  std::istringstream lines(o.out);
  std::size_t checks = 0;
  for (std::string line; std::getline(lines, line); ++checks) EXPECT_TRUE(line.starts_with("ok ")) << line;
  EXPECT_GT(checks, 30u) << o.out;
}

}  // namespace
}  // namespace tarvelo::tools
