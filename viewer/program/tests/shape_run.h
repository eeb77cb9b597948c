// A shape written by the independent cube script into a fresh installation, and the viewer run on
// it with its own settings folder: shared by the tests that start the simulator's window.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "tarvelo/test_support/files.h"
#include "tarvelo/test_support/paths.h"
#include "tarvelo/test_support/shell.h"
#include "tarvelo/test_support/temp_dir.h"

namespace tarvelo::viewer::testing {

inline const std::filesystem::path cube_tool =
    std::filesystem::path(test_support::source_dir()) / "viewer/program/tests/tools/make_cube_shape.py";
inline const std::filesystem::path close_tool =
    std::filesystem::path(test_support::source_dir()) / "viewer/program/tests/tools/close_window.py";

struct ShapeRun {
  tarvelo::test_support::TempDir dir;
  std::filesystem::path shape = dir / "rts/GLOBAL/SHAPES/cube.s";
  ShapeRun() {
    std::filesystem::create_directories(dir / "home");
    EXPECT_EQ(tarvelo::test_support::run("python3 " + tarvelo::test_support::quote(cube_tool) + " " +
                                         tarvelo::test_support::quote(shape)),
              0);
  }
  ChildSetup setup(ChildSetup setup = {}) const {
    setup.environment.push_back({"XDG_DATA_HOME", (dir / "data").string()});
    setup.environment.push_back({"HOME", (dir / "home").string()});
    setup.directory = dir.path();
    return setup;
  }
  ChildResult run(const std::vector<std::string>& args, ChildSetup extra = {}) const {
    return run_child(test_support::built(TARVELO_VIEWER), args, setup(std::move(extra)));
  }
  // The value of a key in the settings file, "" when it is not there.
  std::string setting(const std::string& key) const {
    std::ifstream in(dir / "data/Tarvelo/viewer_state.ini");
    for (std::string line; std::getline(in, line);)
      if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
    return "";
  }
  // Waits up to `seconds` for the setting to satisfy `ok`; its last value.
  template <class Ok>
  std::string wait_setting(const std::string& key, Ok ok, double seconds = 10.0) const {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    std::string value = setting(key);
    while (!ok(value) && std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      value = setting(key);
    }
    return value;
  }
};

// The first visible window of the process, "" when none shows within about five seconds.
inline std::string visible_window(pid_t pid) {
  for (int i = 0; i < 100; ++i) {
    const auto found = tarvelo::test_support::output("xdotool search --onlyvisible --pid " +
                                                     std::to_string(pid) + " 2>/dev/null");
    if (const size_t end = found.out.find('\n'); end != std::string::npos) return found.out.substr(0, end);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return "";
}

}  // namespace tarvelo::viewer::testing
