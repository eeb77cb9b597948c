// scripts/demo run on this build tree: it generates the demo installation, runs the content
// tools on it, saying what each did, and plays the demo as a new player does.

#include <gtest/gtest.h>

#include "tarvelo/test_support/paths.h"
#include "tarvelo/test_support/shell.h"

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

size_t count_of(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

TEST(DemoScript, RunsEveryToolOnTheDemoRoot) {
  const fs::path build = tarvelo::test_support::binary_dir();
  // As on a machine without a desktop session (and, like this one, without a sound card). The
  // pictures are small and the clouds cast no shadows: their frames cost a fraction of the
  // player's, each counts the scene's longest step, and no pixel is checked.
  const std::string command =
      "XDG_RUNTIME_DIR= TARVELO_DEMO_CAPTURE_SIZE=320x180 TARVELO_DEMO_CAPTURE_STEP=0.1 "
      "TARVELO_DEMO_CLOUD_SHADOWS=0 "
      "TARVELO_DEMO_BUILD_DIR='" +
      build.string() + "' bash '" + tarvelo::test_support::source_dir() + "/scripts/demo' </dev/null 2>&1";
  const auto result = tarvelo::test_support::output(command);
  const std::string& out = result.out;
  EXPECT_EQ(result.code, 0) << out;
  // The sound library's and the window system's probes print nothing of their own.
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    EXPECT_FALSE(line.starts_with("ALSA lib")) << line;
    EXPECT_EQ(line.find("XDG_RUNTIME_DIR"), std::string::npos) << line;
  }

  for (const char* section : {"== demo installation\ngenerated ", "== tarvelo-pack pack (rolling stock)\n",
                              "== tarvelo-pack verify\n", "== tarvelo-ace to-png (engine texture)\n",
                              "== tarvelo_asset_dump --kind shape --asset DemoStation.s --route Demo\n",
                              "== tarvelo_asset_dump --sd DemoLamppost.sd --route Demo\n",
                              "== tarvelo_asset_dump --route Demo --world WORLD/w+000000+000000.w\n",
                              "== tarvelo_asset_dump --lights all\n"})
    EXPECT_NE(out.find(section), std::string::npos) << section << "\n" << out;
  EXPECT_EQ(count_of(out, "== tarvelo_asset_dump "), count_of(out, "(exit code 0)\n")) << out;
  EXPECT_NE(out.find("DemoLoco.ace -> "), std::string::npos) << out;
  EXPECT_TRUE(fs::is_regular_file(build / "demo-out" / "demo-stock.zip"));
  EXPECT_TRUE(fs::is_regular_file(build / "demo-out" / "DemoLoco.png"));
  EXPECT_TRUE(fs::is_regular_file(build / "demo-root" / "GLOBAL" / "tsection.dat"));
  // The player's job: the menu's command line for the demo's route, consist and path, the train
  // driven to the halt, the stopping service to its end, and the pictures of each.
  // The menu says why it has no network command line (the demo's player has no nick yet).
  EXPECT_TRUE(
      std::regex_search(out, std::regex("\n== tarvelo_game --print-command\n(no network command: [^\n]*\n)?"
                                        "[^\n]*tarvelo_viewer "
                                        "--window --route Demo [^\n]*--consist Demo_Goods --path "
                                        "Demo_Main --spawn cab")))
      << out;
  for (const char* line :
       {"\ndriving: brakes released\n", "\ndriving: throttle notch 4\n", "\nactivity: completed at 10:0"})
    EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
  EXPECT_TRUE(std::regex_search(out, std::regex("\ndriving: speed reached [1-9][0-9]* km/h\n"))) << out;
  // The stopping service is driven to its halt from well short of it, and completes only after.
  std::smatch halted;
  ASSERT_TRUE(std::regex_search(
      out, halted,
      std::regex("\ndriving: stopped at the halt after ([0-9]+) m run, -?[0-9]+ m from its stop point\n")))
      << out;
  EXPECT_GE(std::stoi(halted[1]), 500) << out;
  EXPECT_GT(out.find("\nactivity: completed at 10:0"), std::size_t(halted.position(0))) << out;
  EXPECT_NE(out.find("\nloading: done in "), std::string::npos) << out;
  for (const char* name : {"cab", "beside", "halt"}) {
    const std::string png = (build / "demo-out" / (std::string(name) + ".png")).string();
    EXPECT_NE(out.find("\nscreenshot: " + png + "\n"), std::string::npos) << out;
    EXPECT_TRUE(fs::is_regular_file(png)) << png;
  }
}

}  // namespace
