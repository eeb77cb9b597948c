#pragma once
// Shell commands for tests that check their results with real tools.

#include <cstdlib>
#include <filesystem>
#include <string>

#include <sys/wait.h>

namespace tarvelo::test_support {

// One word for /bin/sh, whatever characters the path holds.
inline std::string quote(const std::filesystem::path& p) {
  std::string out = "'";
  for (char c : p.string()) {
    if (c == '\'')
      out += "'\\''";
    else
      out += c;
  }
  return out + "'";
}

// The exit code of a shell command; -1 when it did not exit normally.
inline int run(const std::string& command) {
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace tarvelo::test_support
