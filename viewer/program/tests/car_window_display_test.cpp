// The car information window in a normal run of the simulator on the demo, under Xvfb: F5 opens
// it on its first page, read back from the screen by OCR.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "child_process.h"
#include "shape_run.h"
#include "tarvelo/demo/demo_root.h"
#include "tarvelo/test_support/paths.h"
#include "tarvelo/test_support/shell.h"
#include "tarvelo/test_support/temp_dir.h"

namespace {

using namespace tarvelo::viewer::testing;
using tarvelo::test_support::quote;

TEST(CarWindowDisplay, F5ShowsTheCarWindowOnItsFirstPage) {
  static const tarvelo::demo::ScratchDemoRoot demo("viewer_car_window_display_tests");
  ASSERT_TRUE(demo.ok());
  const tarvelo::test_support::TempDir home("tarvelo-car-window-display");
  std::filesystem::create_directories(home / "data/Tarvelo");
  std::ofstream(home / "data/Tarvelo/viewer_state.ini") << "language=en\n";
  ChildSetup setup;
  setup.environment.push_back({"XDG_DATA_HOME", (home / "data").string()});
  setup.environment.push_back({"HOME", (home / "home").string()});
  setup.directory = home.path();
  Child child(tarvelo::test_support::built(TARVELO_VIEWER),
              {"--window", "--route", (demo.root() / "ROUTES/Demo").string(), "--consist", "Demo_Goods",
               "--path", "Demo_Main", "--no-sound"},
              setup);
  ASSERT_TRUE(child.wait_for_output("surface format: ", std::chrono::seconds(20)));
  const std::string window = visible_window(child.pid());
  ASSERT_FALSE(window.empty()) << "no visible window of the viewer";

  // Each press either opens the window or, on the train's one page, closes it again: until the
  // scene has loaded and the window shows, press and look once more.
  const std::filesystem::path shot = home / "screen.png";
  std::string text;
  for (int attempt = 0; attempt < 16 && text.find("Overall: speed") == std::string::npos; ++attempt) {
    // Held for a while: the scene reads the key's state once a frame.
    tarvelo::test_support::run("xdotool keydown --window " + window + " F5 sleep 0.3 keyup --window " +
                               window + " F5");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    // The window's corner of the screen only; one OCR thread is far quicker on a busy machine.
    tarvelo::test_support::run("import -window root -crop 1280x160+0+40 +repage " + quote(shot));
    text = tarvelo::test_support::output("env OMP_THREAD_LIMIT=1 tesseract " + quote(shot) +
                                         " - -l eng --psm 6 2>/dev/null")
               .out;
  }
  tarvelo::test_support::run("python3 " + quote(close_tool) + " " + window);
  child.finish();
  EXPECT_NE(text.find("Overall: speed"), std::string::npos) << text;
}

}  // namespace
