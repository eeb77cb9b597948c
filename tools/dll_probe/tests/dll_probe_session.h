#pragma once
// One tarvelo-dll-probe process over a root, asked one request at a time; the lines that come
// before an answer come back with it.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "tarvelo/test_support/line_session.h"
#include "tarvelo/test_support/paths.h"

namespace tarvelo::tools::testing {

namespace fs = std::filesystem;

// The DLL host's shared names of process `pid` that are left in /dev/shm.
inline std::vector<std::string> host_names_left(pid_t pid) {
  const std::string prefix = "tarvelo-dllhost-" + std::to_string(pid) + "-";
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator("/dev/shm"))
    if (entry.path().filename().string().rfind(prefix, 0) == 0) names.push_back(entry.path().filename());
  return names;
}

class DllProbe : public test_support::LineSession {
 public:
  // args after the program's name; env: NAME=VALUE entries to set.
  DllProbe(const std::vector<std::string>& args, const std::vector<std::string>& env = {})
      : LineSession(test_support::built(TARVELO_DLL_PROBE_EXE), args, env, "end-of-answer",
                    "error unknown request end-of-answer") {}
};

}  // namespace tarvelo::tools::testing
