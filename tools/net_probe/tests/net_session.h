#pragma once
// Runs one of the network sessions in tests/tools against the built probe and server on a demo
// root and reads what it printed: one check a line, "ok <what>" or "bad <what>: <details>".

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <sstream>
#include <string>

#include "tarvelo/test_support/paths.h"
#include "tarvelo/test_support/shell.h"

namespace tarvelo::tools::testing {

// The session `script` with the probe, the server, the demo root, a work folder and `scenario`
// (if any) on its command line; stderr goes with its checks.
inline test_support::Outcome run_net_session(const std::string& script, const std::filesystem::path& root,
                                             const std::filesystem::path& work,
                                             const std::string& scenario = "") {
  return test_support::output(
      "python3 " +
      test_support::quote(test_support::source_dir() + "/tools/net_probe/tests/tools/" + script) + " " +
      test_support::quote(test_support::built(TARVELO_NET_PROBE_EXE)) + " " +
      test_support::quote(test_support::built(TARVELO_SERVER_EXE)) + " " + test_support::quote(root) + " " +
      test_support::quote(work) + (scenario.empty() ? "" : " " + scenario) + " 2>&1");
}

// Fails the test for a session that did not end with 0 and for every check that is not "ok"
// (named after `label`); the number of checks.
inline std::size_t expect_session_ok(const test_support::Outcome& o, const std::string& label = "") {
  EXPECT_EQ(o.code, 0) << o.out;
  std::istringstream lines(o.out);
  std::size_t checks = 0;
  for (std::string line; std::getline(lines, line); ++checks)
    EXPECT_TRUE(line.starts_with("ok ")) << label << line;
  return checks;
}

}  // namespace tarvelo::tools::testing
