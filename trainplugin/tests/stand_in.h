#pragma once
// The stand-in host of tests/tools/stand_in_host.py as the tests of the client use it: picks its
// behaviour, reads what it reported about itself, and looks for what a client left behind.

#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include <tarvelo/test_support/files.h>
#include <tarvelo/test_support/temp_dir.h>
#include "tarvelo/test_support/paths.h"

namespace tarvelo::trainplugin::test {

inline const std::filesystem::path kStandIn =
    test_support::source_dir() + "/trainplugin/tests/tools/stand_in_host.py";

// Sets the behaviour for every host started while it lives; each start appends one report line.
class StandIn {
 public:
  explicit StandIn(const std::string& mode) : folder_("tarvelo-stand-in") {
    ::setenv("TARVELO_STAND_IN", mode.c_str(), 1);
    ::setenv("TARVELO_STAND_IN_REPORT", (folder_ / "report").c_str(), 1);
  }
  ~StandIn() {
    ::unsetenv("TARVELO_STAND_IN");
    ::unsetenv("TARVELO_STAND_IN_REPORT");
  }
  StandIn(const StandIn&) = delete;
  StandIn& operator=(const StandIn&) = delete;

  // One line per started host: {'argv': [...], 'pid': N, 'fds': [...]}.
  std::vector<std::string> reports() const {
    std::vector<std::string> lines;
    std::string text = test_support::read_file(folder_ / "report");
    for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
      lines.push_back(text.substr(start, end - start));
    return lines;
  }
  // The process id of the n-th host started; 0 before it has reported.
  pid_t pid(std::size_t n = 0) const {
    const auto lines = reports();
    if (n >= lines.size()) return 0;
    const std::size_t at = lines[n].find("'pid': ");
    return at == std::string::npos ? 0 : std::stoi(lines[n].substr(at + 7));
  }

 private:
  test_support::TempDir folder_;
};

// Neither running nor a zombie.
inline bool gone(pid_t pid) { return pid > 0 && !std::filesystem::exists("/proc/" + std::to_string(pid)); }

// The names in the shared-memory folder that a client of this process made.
inline std::vector<std::string> names_left() {
  const std::string prefix = "tarvelo-dllhost-" + std::to_string(::getpid()) + "-";
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/shm")) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(prefix, 0) == 0) names.push_back(name);
  }
  return names;
}

inline std::chrono::milliseconds elapsed_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
}

}  // namespace tarvelo::trainplugin::test
