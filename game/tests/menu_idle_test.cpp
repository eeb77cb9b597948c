// The menu's window left alone under Xvfb: it waits for input between frames and keeps its
// processor time (all its threads, the CPU rasteriser's included) below 5 % of one core.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>

#include "child_process.h"
#include "tarvelo/demo/demo_root.h"
#include "tarvelo/test_support/files.h"
#include "tarvelo/test_support/paths.h"
#include "tarvelo/test_support/temp_dir.h"

namespace {

using namespace std::chrono_literals;

// utime + stime of the process in seconds; negative when it cannot be read.
double cpu_seconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::size_t name_end = text.rfind(')');
  if (name_end == std::string::npos) return -1.0;
  std::istringstream fields(text.substr(name_end + 2));
  std::string field;
  // From the state (field 3) to utime (14) and stime (15).
  for (int i = 3; i < 14 && fields >> field; ++i) {
  }
  unsigned long long user = 0, system = 0;
  if (!(fields >> user >> system)) return -1.0;
  return double(user + system) / double(::sysconf(_SC_CLK_TCK));
}

TEST(MenuIdle, TheIdleMenuKeepsBelowFivePercentOfACore) {
  static const tarvelo::demo::ScratchDemoRoot demo("game_idle_tests");
  ASSERT_TRUE(demo.ok());
  const tarvelo::test_support::TempDir home("tarvelo-menu-idle");
  tarvelo::test_support::write_file(home / "data/Tarvelo/viewer_state.ini",
                                    "language=en\nupdate_check=0\nroot=" + demo.root().string() +
                                        "\nlauncher_route=Demo\nlauncher_consist=Demo_Goods\n");
  tarvelo::viewer::testing::ChildSetup setup;
  setup.environment.push_back({"XDG_DATA_HOME", (home / "data").string()});
  setup.environment.push_back({"HOME", (home / "home").string()});
  setup.directory = home.path();
  tarvelo::viewer::testing::Child menu(tarvelo::test_support::built(TARVELO_GAME_EXE), {"--no-update-check"},
                                       setup);
  ASSERT_TRUE(menu.wait_for_output("surface format", 60s)) << "no window";
  // The start (pipelines, fonts, the first frames) is over once a second passes nearly idle.
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  bool settled = false;
  while (!settled && std::chrono::steady_clock::now() < deadline && menu.running()) {
    const double before = cpu_seconds(menu.pid());
    menu.read_for(1s);
    settled = cpu_seconds(menu.pid()) - before < 0.05;
  }
  ASSERT_TRUE(settled) << "the menu never went idle";
  const double before = cpu_seconds(menu.pid());
  const auto start = std::chrono::steady_clock::now();
  menu.read_for(10s);
  const double used = cpu_seconds(menu.pid()) - before;
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  ASSERT_TRUE(menu.running()) << menu.error_so_far();
  ASSERT_GE(wall, 9.9);
  EXPECT_LE(used, 0.05 * wall) << "processor seconds in " << wall << " s of idle";
}

}  // namespace
