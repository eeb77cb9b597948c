#pragma once
// A Python session against tarvelo-server on the demo installation: every line it prints before the
// server's output must be a passed check ("ok ...") or the server's exit 0.

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "tarvelo/demo/demo_root.h"
#include "tarvelo/test_support/paths.h"
#include "tarvelo/test_support/shell.h"

namespace tarvelo::server {

// Runs server/tests/tools/<script> with the server, the root and the arguments; returns the
// server's output after the checks.
inline std::string python_session(const std::string& script, const demo::ScratchDemoRoot& demo,
                                  const std::string& arguments) {
  const test_support::Outcome o = test_support::output(
      "python3 " + test_support::quote(test_support::source_dir() + "/server/tests/tools/" + script) + " " +
      test_support::quote(test_support::built(TARVELO_SERVER_EXE)) + " " + test_support::quote(demo.root()) +
      " " + arguments);
  EXPECT_EQ(o.code, 0);
  std::istringstream lines(o.out);
  std::string line, server;
  bool checks = false;
  while (std::getline(lines, line) && line != "--- server") {
    EXPECT_TRUE(line.starts_with("ok ") || line == "exit 0") << arguments << ": " << line << "\n" << o.out;
    checks = checks || line.starts_with("ok ");
  }
  EXPECT_TRUE(checks) << o.out;
  for (; std::getline(lines, line);) server += line + "\n";
  return server;
}

}  // namespace tarvelo::server
