// The simulator in a network game, as a real process under Xvfb on lavapipe: a player waits for
// her train on tarvelo-server's demo, plays in the window while the server stops, and the window
// ends as usual; a dispatcher's console plays at once with the map drawn. The checks run in the
// network probe's Python sessions.

#include <gtest/gtest.h>

#include <sstream>

#include "tarvelo/demo/demo_root.h"
#include "tarvelo/test_support/paths.h"
#include "tarvelo/test_support/shell.h"
#include "tarvelo/test_support/temp_dir.h"

namespace {

TEST(NetworkProgram, APlayerWaitsPlaysAndOutlivesTheServer) {
  tarvelo::demo::ScratchDemoRoot demo("viewer_network_display_tests");
  ASSERT_TRUE(demo.ok());
  tarvelo::test_support::TempDir work("net-viewer");
  namespace ts = tarvelo::test_support;
  const ts::Outcome o = ts::output(
      "python3 " + ts::quote(ts::source_dir() + "/tools/net_probe/tests/tools/net_start_session.py") + " " +
      ts::quote(ts::built(TARVELO_VIEWER)) + " " + ts::quote(ts::built(TARVELO_SERVER_EXE)) + " " +
      ts::quote(demo.root()) + " " + ts::quote(work.path()) + " viewer 2>&1");
  EXPECT_EQ(o.code, 0) << o.out;
  EXPECT_NE(o.out.find("ok "), std::string::npos) << o.out;
  std::istringstream lines(o.out);
  for (std::string line; std::getline(lines, line);) EXPECT_TRUE(line.starts_with("ok ")) << line;
}

TEST(NetworkProgram, ADispatchersConsolePlaysAtOnceWithTheMapDrawn) {
  tarvelo::demo::ScratchDemoRoot demo("viewer_network_console_display_tests");
  ASSERT_TRUE(demo.ok());
  tarvelo::test_support::TempDir work("net-console-viewer");
  namespace ts = tarvelo::test_support;
  const ts::Outcome o = ts::output(
      "python3 " + ts::quote(ts::source_dir() + "/tools/net_probe/tests/tools/net_console_session.py") + " " +
      ts::quote(ts::built(TARVELO_VIEWER)) + " " + ts::quote(ts::built(TARVELO_SERVER_EXE)) + " " +
      ts::quote(demo.root()) + " " + ts::quote(work.path()) + " viewer 2>&1");
  EXPECT_EQ(o.code, 0) << o.out;
  std::istringstream lines(o.out);
  std::size_t checks = 0;
  for (std::string line; std::getline(lines, line); ++checks) EXPECT_TRUE(line.starts_with("ok ")) << line;
  EXPECT_EQ(checks, 3u) << o.out;
}

}  // namespace
