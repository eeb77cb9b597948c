// The car menu in capture runs of the simulator on the demo, under Xvfb: the car-menu key opens
// it at the joint the camera beside the first car looks at, the capture chooses an item, and the
// report after the run tells the menu's state.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "child_process.h"
#include "quick_capture.h"
#include "tarvelo/demo/demo_root.h"
#include "tarvelo/test_support/paths.h"
#include "tarvelo/test_support/temp_dir.h"

namespace {

using namespace tarvelo::viewer::testing;

const tarvelo::demo::ScratchDemoRoot& demo() {
  static const tarvelo::demo::ScratchDemoRoot root("viewer_menu_display_tests");
  return root;
}

ChildResult menu_run(const char* item) {
  static const tarvelo::test_support::TempDir home("tarvelo-car-menu-capture");
  ChildSetup setup;
  setup.environment.push_back({"XDG_DATA_HOME", (home / "data").string()});
  setup.environment.push_back({"HOME", (home / "home").string()});
  setup.directory = home.path();
  std::filesystem::create_directories(home / "data/Tarvelo");
  // Without the clouds' shadows: no check looks at them, and they cost most of a frame.
  std::ofstream(home / "data/Tarvelo/viewer_state.ini") << "language=en\ncloud_shadows=0\n";
  const std::vector<std::string> args{"--window",
                                      "--route",
                                      (demo().root() / "ROUTES/Demo").string(),
                                      "--consist",
                                      "Demo_Goods",
                                      "--path",
                                      "Demo_Main",
                                      "--no-sound",
                                      "--capture-car",
                                      "0",
                                      "--capture-camera",
                                      "4",
                                      "2",
                                      "-6",
                                      "0",
                                      "1",
                                      "-6",
                                      "--capture-menu",
                                      item,
                                      "--capture",
                                      "c.ppm",
                                      "--capture-at",
                                      "6"};
  return run_child(tarvelo::test_support::built(TARVELO_VIEWER), fixed_steps(small_picture(args)), setup);
}

// The report line after the run.
std::string report(const std::string& out) {
  std::smatch m;
  static const std::regex line("(^|\n)(car menu: [^\n]*)");
  return std::regex_search(out, m, line) ? m[2].str() : std::string();
}

TEST(CarMenuCapture, TheKeyOpensTheMenuAtTheJointAndTheChosenItemIsCarriedOut) {
  ASSERT_TRUE(demo().ok());
  const struct {
    const char* item;
    std::vector<const char*> patterns;
  } cases[] = {
      {"0",
       {"^car menu: coupling of car (1 \\(rear\\)|2 \\(front\\)), open: \\[1 Uncouple\\] \\[8 Close end "
        "valves\\] "
        "\\[2 Disconnect train pipe\\]; car 1 ends "}},
      {"8",
       {"^car menu: coupling of car (1 \\(rear\\)|2 \\(front\\)), closed; ",
        "; car 1 ends 0x[89A-F][0-9A-F] ", "; car 2 ends 0x40 "}},
      // The start train stands on the grade: its bearings hold it.
      {"1", {", closed; ", "; 1 cars in the train(; meets [^;]*)?; message: uncoupled before car 2$"}},
  };
  for (const auto& c : cases) {
    const ChildResult r = menu_run(c.item);
    ASSERT_EQ(r.exit_code, 0) << c.item << r.out << r.err;
    const std::string line = report(r.out);
    for (const char* pattern : c.patterns)
      EXPECT_TRUE(std::regex_search(line, std::regex(pattern))) << c.item << "\n" << line << "\n" << r.out;
  }
}

}  // namespace
