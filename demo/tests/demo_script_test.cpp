// scripts/demo run on this build tree: it generates the demo installation and runs the content
// tools on it, saying what each did.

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
  // As on a machine without a desktop session (and, like this one, without a sound card).
  const std::string command = "XDG_RUNTIME_DIR= TARVELO_DEMO_BUILD_DIR='" + build.string() + "' bash '" +
                              tarvelo::test_support::source_dir() + "/scripts/demo' </dev/null 2>&1";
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
  // It ends with the window's capture of a demo shape.
  const std::string shot = "\ncaptured: " + (build / "demo-out" / "DemoStation.ppm").string() + "\n";
  EXPECT_NE(out.find(shot), std::string::npos) << out;
  const std::string png = (build / "demo-out" / "DemoStation.png").string();
  EXPECT_NE(out.find("\nscreenshot: " + png + "\n"), std::string::npos) << out;
  EXPECT_TRUE(fs::is_regular_file(png));
  // The route in snow: loaded, with its terrain and flakes.
  EXPECT_NE(out.find("\ncaptured: " + (build / "demo-out" / "DemoRoute.ppm").string() + "\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("\nloading: done in "), std::string::npos) << out;
  EXPECT_TRUE(
      std::regex_search(out, std::regex("\nworld: .*, snowflakes [1-9][0-9]*, .*terrain tiles [1-9]")))
      << out;
  const std::string route_png = (build / "demo-out" / "DemoRoute.png").string();
  EXPECT_TRUE(out.ends_with("\nscreenshot: " + route_png + "\n")) << out;
  EXPECT_TRUE(fs::is_regular_file(route_png));
}

}  // namespace
