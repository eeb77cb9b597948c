// The menu's window as the window loop draws it, captured under Xvfb: the theme's background
// around the tab, the open tab in the selected colour, the green go button and its disabled form,
// and the settings tab when no RTS folder is found.

#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "child_process.h"
#include "tarvelo/demo/demo_root.h"
#include "tarvelo/test_support/files.h"
#include "tarvelo/test_support/paths.h"
#include "tarvelo/test_support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using tarvelo::viewer::testing::ChildResult;
using tarvelo::viewer::testing::ChildSetup;
using Rgb = std::array<int, 3>;

// The theme's colours as an 8-bit frame holds them.
constexpr Rgb window_bg{22, 24, 29};
constexpr Rgb child_bg{29, 32, 38};
constexpr Rgb frame_bg{43, 48, 59};
constexpr Rgb tab_selected{51, 102, 173};
constexpr Rgb go{41, 133, 77};
// The go button at the interface's disabled alpha (0.6) over the window's background.
constexpr Rgb go_disabled{34, 89, 58};
constexpr int button_pixels = 240 * 46;

struct Picture {
  int width = 0, height = 0;
  std::vector<Rgb> pixels;
  Rgb at(int x, int y) const { return pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }
};

Picture read_ppm(const fs::path& file) {
  const std::string bytes = tarvelo::test_support::read_file(file);
  Picture picture;
  if (bytes.rfind("P6", 0) != 0) return picture;
  std::size_t at = 2;
  int header[3] = {0, 0, 0};
  for (int& value : header) {
    while (at < bytes.size() && std::isspace(static_cast<unsigned char>(bytes[at]))) ++at;
    while (at < bytes.size() && std::isdigit(static_cast<unsigned char>(bytes[at])))
      value = value * 10 + (bytes[at++] - '0');
  }
  ++at;
  const std::size_t count = std::size_t(header[0]) * std::size_t(header[1]);
  if (count == 0 || bytes.size() < at + 3 * count) return picture;
  picture.width = header[0];
  picture.height = header[1];
  for (std::size_t i = 0; i < count; ++i) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + at + 3 * i);
    picture.pixels.push_back({p[0], p[1], p[2]});
  }
  return picture;
}

bool near(const Rgb& a, const Rgb& b, int tolerance) {
  for (int i = 0; i < 3; ++i)
    if (std::abs(a[i] - b[i]) > tolerance) return false;
  return true;
}

int count(const Picture& picture, const Rgb& colour, int tolerance = 0) {
  int n = 0;
  for (const Rgb& p : picture.pixels) n += near(p, colour, tolerance);
  return n;
}

Rgb dominant(const Picture& picture) {
  std::map<Rgb, int> counts;
  for (const Rgb& p : picture.pixels) ++counts[p];
  Rgb best{};
  int most = 0;
  for (const auto& [colour, n] : counts)
    if (n > most) best = colour, most = n;
  return best;
}

// The middle column of the selected tab: the rows of the tab bar's line across are left out.
double selected_tab_centre(const Picture& picture) {
  double sum = 0;
  int n = 0;
  for (int y = 0; y < picture.height; ++y) {
    int row = 0;
    for (int x = 0; x < picture.width; ++x) row += picture.at(x, y) == tab_selected;
    if (row == 0 || row > picture.width / 2) continue;
    for (int x = 0; x < picture.width; ++x)
      if (picture.at(x, y) == tab_selected) sum += x, ++n;
  }
  return n > 200 ? sum / n : -1.0;
}

const tarvelo::demo::ScratchDemoRoot& demo() {
  static const tarvelo::demo::ScratchDemoRoot root("game_display_tests");
  return root;
}

struct CaptureRun {
  ChildResult result;
  Picture picture;
  std::string picture_path;
};

// One capture run in a settings folder of its own; `settings` is the file's text.
CaptureRun capture(const std::string& tab, const std::string& settings) {
  const tarvelo::test_support::TempDir home("tarvelo-menu-capture");
  tarvelo::test_support::write_file(home / "data/Tarvelo/viewer_state.ini", settings);
  ChildSetup setup;
  setup.environment.push_back({"XDG_DATA_HOME", (home / "data").string()});
  setup.environment.push_back({"HOME", (home / "home").string()});
  setup.directory = home.path();
  CaptureRun run;
  run.picture_path = (home / "menu.ppm").string();
  std::vector<std::string> args{"--capture", run.picture_path};
  if (!tab.empty()) args.insert(args.begin(), {"--tab", tab});
  run.result =
      tarvelo::viewer::testing::run_child(tarvelo::test_support::built(TARVELO_GAME_EXE), args, setup);
  run.picture = read_ppm(run.picture_path);
  return run;
}

std::string demo_settings() {
  return "language=en\nupdate_check=0\nroot=" + demo().root().string() +
         "\nlauncher_route=Demo\nlauncher_consist=Demo_Goods\n";
}

void expect_menu_window(const CaptureRun& run) {
  EXPECT_EQ(run.result.exit_code, 0) << run.result.out << run.result.err;
  std::size_t lines = 0;
  for (std::size_t at = run.result.out.find("captured: "); at != std::string::npos;
       at = run.result.out.find("captured: ", at + 1))
    ++lines;
  EXPECT_EQ(lines, 1u) << run.result.out;
  EXPECT_NE(run.result.out.find("captured: " + run.picture_path + "\n"), std::string::npos) << run.result.out;
  const Picture& p = run.picture;
  ASSERT_GT(p.width, 200);
  // The window covers the display in the theme: its background in the corners and margins, and
  // the theme's backgrounds everywhere else but for the widgets.
  for (const auto& [x, y] : {std::pair{8, 8}, std::pair{p.width - 8, 8}, std::pair{8, p.height - 8}})
    EXPECT_EQ(p.at(x, y), window_bg) << x << "," << y;
  const Rgb most = dominant(p);
  EXPECT_TRUE(most == window_bg || most == child_bg || most == frame_bg);
  EXPECT_GT(count(p, window_bg), int(p.pixels.size() / 8));
  EXPECT_GT(count(p, window_bg) + count(p, child_bg) + count(p, frame_bg), int(p.pixels.size() * 6 / 10));
}

TEST(MenuCapture, EveryTabDrawsTheMenuWindowWithItsOwnTabSelected) {
  ASSERT_TRUE(demo().ok());
  double last_centre = -1;
  for (const char* tab : {"single", "network", "settings", "graphics", "info"}) {
    SCOPED_TRACE(tab);
    const CaptureRun run = capture(tab, demo_settings());
    expect_menu_window(run);
    const double centre = selected_tab_centre(run.picture);
    EXPECT_GT(centre, last_centre + 50) << "the tabs stand left to right in their order";
    last_centre = centre;
    // No start bar where no game starts (the graphics tab's chosen preset is green too).
    if (std::string(tab) == "settings" || std::string(tab) == "info") {
      EXPECT_LT(count(run.picture, go) + count(run.picture, go_disabled, 2), 100);
    }
  }
}

TEST(MenuCapture, TheStartButtonIsGreenForADemoChoiceAndDimWithoutANick) {
  ASSERT_TRUE(demo().ok());
  const CaptureRun single = capture("single", demo_settings());
  expect_menu_window(single);
  EXPECT_GT(count(single.picture, go), button_pixels * 8 / 10);
  const CaptureRun network = capture("network", demo_settings());
  expect_menu_window(network);
  EXPECT_LT(count(network.picture, go), 100);
  EXPECT_GT(count(network.picture, go_disabled, 2), button_pixels * 8 / 10);
}

TEST(MenuCapture, WithoutAnRtsFolderTheMenuOpensOnTheSettingsTab) {
  ASSERT_TRUE(demo().ok());
  const CaptureRun settings = capture("settings", demo_settings());
  // No root in the settings, and neither the working folder nor the menu's folder lies in one.
  const CaptureRun lost = capture("", "language=en\nupdate_check=0\nlauncher_tab=graphics\n");
  expect_menu_window(lost);
  const double expected = selected_tab_centre(settings.picture);
  ASSERT_GT(expected, 0);
  EXPECT_NEAR(selected_tab_centre(lost.picture), expected, 2.0);
}

}  // namespace
