// The look of a player's train in a network game: alice's car states as the power request shows
// them, her answer when bob's placement asks for them, bob's copy of her cars, and a flood of
// requests answered at most twice. The checks run in a Python session (tests/tools).

#include <gtest/gtest.h>

#include <sstream>

#include "tarvelo/demo/demo_root.h"
#include "tarvelo/test_support/paths.h"
#include "tarvelo/test_support/shell.h"
#include "tarvelo/test_support/temp_dir.h"

namespace tarvelo::tools {
namespace {

TEST(NetProbeState, ATrainsLookReachesTheOthersAsItsOwnerShowsIt) {
  demo::ScratchDemoRoot demo("net_state_session_test");
  ASSERT_TRUE(demo.ok());
  test_support::TempDir work("net-state");
  const test_support::Outcome o = test_support::output(
      "python3 " +
      test_support::quote(test_support::source_dir() + "/tools/net_probe/tests/tools/net_state_session.py") +
      " " + test_support::quote(test_support::built(TARVELO_NET_PROBE_EXE)) + " " +
      test_support::quote(test_support::built(TARVELO_SERVER_EXE)) + " " + test_support::quote(demo.root()) +
      " " + test_support::quote(work.path()) + " 2>&1");
  EXPECT_EQ(o.code, 0) << o.out;
  std::istringstream lines(o.out);
  std::size_t checks = 0;
  for (std::string line; std::getline(lines, line); ++checks) EXPECT_TRUE(line.starts_with("ok ")) << line;
  EXPECT_GE(checks, 10u) << o.out;
}

}  // namespace
}  // namespace tarvelo::tools
