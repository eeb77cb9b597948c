// The simulator's window on a shape, as a real process under Xvfb on lavapipe: the capture run's
// picture and report, and the exit codes of the start-up failures.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

#include "child_process.h"
#include "shape_run.h"
#include "tarvelo/test_support/files.h"
#include "tarvelo/test_support/paths.h"
#include "tarvelo/test_support/shell.h"
#include "tarvelo/test_support/temp_dir.h"

namespace {

using namespace tarvelo::viewer::testing;
namespace fs = std::filesystem;
using tarvelo::test_support::quote;

// Each text appears in the output after the one before.
void expect_in_order(const std::string& out, const std::vector<std::string>& texts) {
  size_t at = 0;
  for (const std::string& text : texts) {
    const size_t found = out.find(text, at);
    ASSERT_NE(found, std::string::npos) << "missing after " << at << ": " << text << "\n" << out;
    at = found + 1;
  }
}

TEST(WindowProgram, ACaptureRunWritesThePictureOfTheShapeAndItsReport) {
  const ShapeRun s;
  const ChildResult r =
      s.run({"--window", "--shape", s.shape.string(), "--capture", "c.ppm", "--capture-at", "2"});
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  expect_in_order(
      r.out, {"content: " + (s.dir / "rts").string() + " -> GLOBAL/SHAPES/cube.s (",
              "\nGPU: ", "\nantialiasing: 4x MSAA, alpha-to-coverage, anisotropy ",
              "\nsurface format: ", "\ncaptured: c.ppm\n", "\nframe times: ", "\nmodels: 1 instances, ",
              // The panel's lines, in Russian without settings: the cube's two frames.
              "\npanel: GLOBAL/SHAPES/cube.s\npanel: XYZ: ", "\npanel: Кадр анимации 0.00 из 2 (Up/Down)\n",
              "\ntextures on the GPU: "});

  // A capture window is never focused: it paces as a background window, 30 frames a second at most.
  const size_t times = r.out.find("frame times: ");
  ASSERT_NE(times, std::string::npos);
  EXPECT_GE(std::strtod(r.out.c_str() + times + 13, nullptr), 30.0) << r.out.substr(times, 60);

  // With timestamp queries the main pass is timed on the GPU.
  if (r.out.find(", timestamps: yes\n") != std::string::npos) {
    EXPECT_EQ(r.out.find("gpu main pass -1 ms"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(" ms: main pass "), std::string::npos) << r.out;
  }

  std::ifstream file(s.dir / "c.ppm", std::ios::binary);
  const std::string ppm((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  const std::string header = "P6\n1280 720\n255\n";
  ASSERT_EQ(ppm.size(), header.size() + 1280 * 720 * 3);
  ASSERT_EQ(ppm.substr(0, header.size()), header);
  const auto pixel = [&](size_t x, size_t y) {
    const size_t at = header.size() + (y * 1280 + x) * 3;
    return std::array<int, 3>{uint8_t(ppm[at]), uint8_t(ppm[at + 1]), uint8_t(ppm[at + 2])};
  };
  EXPECT_EQ(pixel(0, 719), (std::array<int, 3>{89, 89, 89}));  // the clear colour
  size_t covered = 0;
  for (size_t y = 0; y < 720; y += 8)
    for (size_t x = 0; x < 1280; x += 8) covered += pixel(x, y) != std::array<int, 3>{89, 89, 89};
  EXPECT_GT(covered, 160u * 90u / 3) << "the cube covers too little";

  const auto identified = tarvelo::test_support::output("identify " + quote(s.dir / "c.ppm"));
  EXPECT_NE(identified.out.find("PPM 1280x720"), std::string::npos) << identified.out;
}

TEST(WindowProgram, ACaptureSizeSetsTheWindowAndThePicture) {
  const ShapeRun s;
  const ChildResult r = s.run({"--window", "--shape", s.shape.string(), "--capture", "c.ppm", "--capture-at",
                               "0.2", "--capture-size", "1600x900"});
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  std::ifstream file(s.dir / "c.ppm", std::ios::binary);
  const std::string ppm((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  const std::string header = "P6\n1600 900\n255\n";
  EXPECT_EQ(ppm.substr(0, header.size()), header);
  EXPECT_EQ(ppm.size(), header.size() + 1600 * 900 * 3);
}

TEST(WindowProgram, StartFailuresEndWithTheirCodesAndMessages) {
  const ShapeRun s;
  const std::vector<std::string> capture = {"--window",     "--shape", s.shape.string(),
                                            "--capture-at", "0.5",     "--capture"};

  auto missing_folder = capture;
  missing_folder.push_back((s.dir / "no/such/folder/c.ppm").string());
  const ChildResult unwritable = s.run(missing_folder);
  EXPECT_EQ(unwritable.exit_code, 3) << unwritable.err;
  expect_in_order(unwritable.out, {"capture failed: " + (s.dir / "no/such/folder/c.ppm").string() + "\n",
                                   "frame times: ", "textures on the GPU: "});
  EXPECT_FALSE(fs::exists(s.dir / "no"));

  auto shot = capture;
  shot.push_back("c.ppm");
  const ChildResult no_drivers = s.run(shot, {{{"VK_ICD_FILENAMES", "/nonexistent/icd.json"},
                                               {"__EGL_VENDOR_LIBRARY_FILENAMES", "/nonexistent/egl.json"}}});
  EXPECT_EQ(no_drivers.exit_code, 3) << no_drivers.out << no_drivers.err;
  EXPECT_EQ(no_drivers.err.rfind("WebGPU device failed: ", 0), 0u) << no_drivers.err;
  EXPECT_EQ(no_drivers.out.find("surface format"), std::string::npos);

  const ChildResult no_display = s.run(shot, {{}, {"DISPLAY", "WAYLAND_DISPLAY"}});
  EXPECT_EQ(no_display.exit_code, 5) << no_display.err;
  EXPECT_NE(no_display.err.find("GLFW initialization failed.\n"), std::string::npos) << no_display.err;

  const fs::path broken = s.dir / "rts/GLOBAL/SHAPES/broken.s";
  ASSERT_EQ(tarvelo::test_support::run("python3 " + quote(cube_tool) + " " + quote(broken) + " --broken"), 0);
  // A shape that cannot be loaded is said in the window too, which the capture reports.
  const ChildResult damaged = s.run({"--window", "--shape", broken.string(), "--capture-at", "0.5",
                                     "--capture", (s.dir / "d.ppm").string()});
  EXPECT_EQ(damaged.exit_code, 2);
  EXPECT_EQ(damaged.err.rfind("Shape load failed: ", 0), 0u) << damaged.err;
  EXPECT_GT(damaged.err.size(), std::string("Shape load failed: \n").size()) << "no reason given";
  const std::string reason = damaged.err.substr(0, damaged.err.find('\n'));
  EXPECT_NE(damaged.out.find("\nscreen message: Не удалось показать: " + reason + "\n"), std::string::npos)
      << damaged.out;
}

// A normal run driven as a window manager and a user would: a resize is saved about a second later,
// Alt+Enter switches to full screen and back, each saved, and a close request ends the run with 0.
TEST(WindowProgram, ANormalRunSavesItsGeometryAndModeAndEndsOnTheCloseRequest) {
  const ShapeRun s;
  Child child(tarvelo::test_support::built(TARVELO_VIEWER), {"--window", "--shape", s.shape.string()},
              s.setup());
  ASSERT_TRUE(child.wait_for_output("surface format: ", std::chrono::seconds(10)));
  const std::string window = visible_window(child.pid());
  ASSERT_FALSE(window.empty()) << "no visible window of the viewer";

  ASSERT_EQ(tarvelo::test_support::run("xdotool windowsize " + window + " 800 600"), 0);
  const std::string geometry =
      s.wait_setting("window_game", [](const std::string& v) { return v.ends_with(" 800 600 0"); });
  EXPECT_TRUE(geometry.ends_with(" 800 600 0")) << geometry;

  // Key down and key up apart, so that a frame sees both keys held. A loaded machine can drop the
  // chord (a focus change from the remap releases held keys), so it is pressed again until saved.
  const std::string alt_enter =
      "xdotool keydown --window " + window + " alt+Return sleep 0.3 keyup --window " + window + " alt+Return";
  const auto switch_to = [&](const std::string& mode) {
    std::string saved;
    for (int attempt = 0; attempt < 3 && saved != mode; ++attempt) {
      if (tarvelo::test_support::run(alt_enter) != 0) return std::string("xdotool failed");
      saved = s.wait_setting(
          "window_mode", [&](const std::string& v) { return v == mode; }, 6.0);
    }
    return saved;
  };
  EXPECT_EQ(switch_to("fullscreen"), "fullscreen");
  // The switch remaps the window; a focus change arriving while keys are held releases them.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_EQ(switch_to("windowed"), "windowed");

  ASSERT_EQ(tarvelo::test_support::run("python3 " + quote(close_tool) + " " + window), 0);
  const ChildResult r = child.finish();
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
}

// Standard output is written line by line even into a file, as the menu reads the game's log while
// it runs: a line is in the file while the process still runs.
TEST(WindowProgram, LinesReachAFileWhileTheProgramRuns) {
  const ShapeRun s;
  ChildSetup to_file;
  to_file.stdout_file = s.dir / "tarvelo.log";
  Child child(tarvelo::test_support::built(TARVELO_VIEWER), {"--window", "--shape", s.shape.string()},
              s.setup(to_file));
  std::string log;
  bool running_after_seen = false;
  for (int i = 0; i < 200 && log.find("\nsurface format: ") == std::string::npos; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    log = tarvelo::test_support::read_file(to_file.stdout_file);
    running_after_seen = child.running();
  }
  EXPECT_NE(log.find("\nsurface format: "), std::string::npos) << log;
  EXPECT_TRUE(running_after_seen);
  EXPECT_EQ(log.rfind("Tarvelo viewer\n", 0), 0u) << log;
  const std::string window = visible_window(child.pid());
  ASSERT_FALSE(window.empty()) << "no visible window of the viewer";
  ASSERT_EQ(tarvelo::test_support::run("python3 " + quote(close_tool) + " " + window), 0);
  const ChildResult r = child.finish();
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "");
}

// The main panel on screen, read back by OCR: Escape shows it, Russian without settings, English
// with "language=en", and the language choice keeps its Cyrillic in both.
std::string panel_text_on_screen(const ShapeRun& s) {
  Child child(tarvelo::test_support::built(TARVELO_VIEWER), {"--window", "--shape", s.shape.string()},
              s.setup());
  if (!child.wait_for_output("surface format: ", std::chrono::seconds(10))) return "no surface";
  const std::string window = visible_window(child.pid());
  if (window.empty()) return "no window";
  // Escape counts once the scene is ready: wait until the screen's middle shows neither the loading
  // colour nor the black of a window not yet drawn.
  for (int i = 0; i < 100; ++i) {
    const auto pixel =
        tarvelo::test_support::output("import -window root -crop 1x1+640+512 +repage txt:- 2>/dev/null");
    // Black is named "black", any other colour "srgb(r,g,b)".
    if (pixel.out.find("srgb(") != std::string::npos && pixel.out.find("srgb(22,24,29)") == std::string::npos)
      break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(700));  // the fade
  tarvelo::test_support::run("xdotool key --window " + window + " Escape");
  const fs::path shot = s.dir / "screen.png";
  // Read again until the panel shows, as a loaded machine may be slow to draw it.
  int shot_code = 0;
  tarvelo::test_support::Outcome ocr;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  do {
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    // The panel's corner of the screen only; one OCR thread is far quicker on a busy machine.
    shot_code = tarvelo::test_support::run("import -window root -crop 640x720+0+0 +repage " + quote(shot));
    ocr = tarvelo::test_support::output("env OMP_THREAD_LIMIT=1 tesseract " + quote(shot) +
                                        " - -l rus+eng --psm 6 2>/dev/null");
  } while (ocr.out.find("Language") == std::string::npos && std::chrono::steady_clock::now() < end);
  tarvelo::test_support::run("python3 " + quote(close_tool) + " " + window);
  child.finish();
  return ocr.out + "\n(screenshot exit " + std::to_string(shot_code) + ", OCR exit " +
         std::to_string(ocr.code) + ")";
}

TEST(WindowProgram, EscapeShowsThePanelInRussianByDefaultAndInEnglishOnRequest) {
  const ShapeRun russian;
  const std::string ru = panel_text_on_screen(russian);
  EXPECT_NE(ru.find("Язык / Language"), std::string::npos) << ru;
  EXPECT_NE(ru.find("Чувствительность мыши"), std::string::npos) << ru;
  EXPECT_EQ(ru.find("Mouse sensitivity"), std::string::npos) << ru;

  const ShapeRun english;
  fs::create_directories(english.dir / "data/Tarvelo");
  std::ofstream(english.dir / "data/Tarvelo/viewer_state.ini") << "language=en\n";
  const std::string en = panel_text_on_screen(english);
  EXPECT_NE(en.find("Язык / Language"), std::string::npos) << en;
  EXPECT_NE(en.find("Mouse sensitivity"), std::string::npos) << en;
  EXPECT_EQ(en.find("Чувствительность мыши"), std::string::npos) << en;
}

}  // namespace
