// The car lights in capture runs of the simulator on the demo at night, under Xvfb: a red glow on
// the engine's front fills the middle of the picture taken 8 m ahead of it, looking back; a glow
// for the last car only, or no Lights block, leaves it dark. The statistics' train line counts
// the lights that are lit.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "capture_picture.h"
#include "child_process.h"
#include "quick_capture.h"
#include "tarvelo/demo/demo_root.h"
#include "tarvelo/test_support/paths.h"
#include "tarvelo/test_support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using namespace tarvelo::viewer::testing;

const tarvelo::demo::ScratchDemoRoot& demo() {
  static const tarvelo::demo::ScratchDemoRoot root("viewer_lights_display_tests");
  return root;
}

// The demo's engine with one red glow on its front for the given unit condition; none: as made.
fs::path demo_with_glow(const std::string& name, int unit) {
  const fs::path root = demo().copy(name);
  if (unit < 0) return root;
  const fs::path eng = root / "TRAINS/TRAINSET/DemoLoco/DemoLoco.eng";
  std::ifstream in(eng, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  // Inside the Wagon block, before its closing bracket.
  const std::size_t end = text.find("\r\n)\r\n");
  if (end == std::string::npos) return {};
  const std::string lights = "\r\n\tLights ( 1 Light ( Type ( 0 ) Conditions ( Unit ( " +
                             std::to_string(unit) +
                             " ) ) States ( 1 State ( Duration ( 0 ) LightColour ( ffff0000 ) "
                             "Position ( 0 2.6 6.1 ) Radius ( 1.5 ) ) ) ) )";
  text.insert(end, lights);
  std::ofstream(eng, std::ios::binary) << text;
  return root;
}

ChildResult night_run(const fs::path& root, const fs::path& folder) {
  ChildSetup setup;
  setup.environment.push_back({"XDG_DATA_HOME", (folder / "data").string()});
  setup.environment.push_back({"HOME", (folder / "home").string()});
  setup.directory = folder;
  fs::create_directories(folder / "data/Tarvelo");
  std::ofstream(folder / "data/Tarvelo/viewer_state.ini") << "language=en\n";
  const std::vector<std::string> args{"--window",
                                      "--route",
                                      (root / "ROUTES/Demo").string(),
                                      "--consist",
                                      "Demo_Goods",
                                      "--path",
                                      "Demo_Main",
                                      "--spawn",
                                      "car",
                                      "--no-sound",
                                      "--time",
                                      "02:00:00",
                                      "--capture-car",
                                      "0",
                                      "--capture-camera",
                                      "0",
                                      "2.6",
                                      "14",
                                      "0",
                                      "2.6",
                                      "6",
                                      "--capture",
                                      "c.ppm",
                                      "--capture-at",
                                      "8"};
  return run_child(tarvelo::test_support::built(TARVELO_VIEWER), fixed_steps(middle_picture(args)), setup);
}

// The share of red pixels in the 40 × 40 middle of a 640 × 360 capture; -1 when it is none.
double red_in_middle(const fs::path& file) {
  const tarvelo::viewer::testing::CapturePicture picture =
      tarvelo::viewer::testing::read_capture_picture(file, 640, 360);
  if (picture.empty()) return -1;
  std::size_t red = 0, all = 0;
  for (int y = 180 - 20; y < 180 + 20; ++y)
    for (int x = 320 - 20; x < 320 + 20; ++x, ++all) {
      const unsigned char* c = picture.at(x, y);
      const int r = c[0], g = c[1], b = c[2];
      red += r > 100 && r > 2 * g && r > 2 * b;
    }
  return double(red) / double(all);
}

TEST(LightsCapture, TheFirstCarsGlowShowsAtNightAndNoOtherDoes) {
  ASSERT_TRUE(demo().ok());
  const struct {
    const char* name;
    int unit;  // -1: no Lights block
    bool red;
    int lit;  // the train's lights that are on
  } cases[] = {{"first", 2, true, 1}, {"last", 3, false, 0}, {"none", -1, false, 0}};
  for (const auto& c : cases) {
    const fs::path root = demo_with_glow(c.name, c.unit);
    ASSERT_FALSE(root.empty()) << c.name;
    const tarvelo::test_support::TempDir folder(std::string("tarvelo-lights-") + c.name);
    const ChildResult r = night_run(root, folder.path());
    ASSERT_EQ(r.exit_code, 0) << c.name << r.out << r.err;
    const double red = red_in_middle(folder / "c.ppm");
    ASSERT_GE(red, 0.0) << c.name;
    if (c.red)
      EXPECT_GT(red, 0.5) << c.name;
    else
      EXPECT_LT(red, 0.01) << c.name;
    EXPECT_NE(r.out.find("; demo goods (driven, 5 cars): lights " + std::to_string(c.lit) + ","),
              std::string::npos)
        << c.name << "\n"
        << r.out;
  }
}

}  // namespace
