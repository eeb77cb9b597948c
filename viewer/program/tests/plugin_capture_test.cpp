// A native train plug-in on the demo engine in a capture run of the simulator under Xvfb: the
// build's fake plug-in, beside the engine file, drives the engine made electric from its 3D cab,
// whose throttle lever the copy gives the keys D and A. Once the scene is loaded, the test presses
// D in the window until the sound trace tells that the lever has reached its next notch (the
// plug-in sounds every arrival on the car), then waits for the train to roll and for the plug-in's
// pantograph to rise, both heard through the car's sound set, and reads the status line of the
// report.

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "child_process.h"
#include "quick_capture.h"
#include "shape_run.h"
#include "tarvelo/demo/demo_root.h"
#include "tarvelo/test_support/files.h"
#include "tarvelo/test_support/paths.h"
#include "tarvelo/test_support/shell.h"
#include "tarvelo/test_support/temp_dir.h"

namespace {

using namespace tarvelo::viewer::testing;
namespace fs = std::filesystem;
using tarvelo::test_support::quote;
using tarvelo::test_support::read_file;
using tarvelo::test_support::write_file;

const tarvelo::demo::ScratchDemoRoot& demo() {
  static const tarvelo::demo::ScratchDemoRoot root("viewer_plugin_capture_tests");
  return root;
}

void replace_once(std::string& text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  ASSERT_NE(at, std::string::npos) << from;
  text.replace(at, from.size(), to);
}

std::string stream(const std::string& trigger, const std::string& wav) {
  return "\t\t\tStream (\n\t\t\t\tPriority ( 5 )\n\t\t\t\tTriggers ( 1\n\t\t\t\t\t" + trigger +
         "\n\t\t\t\t\t\tStartLoop ( 1\n\t\t\t\t\t\t\tFile ( \"" + wav +
         "\" -1 )\n\t\t\t\t\t\t\tSelectionMethod ( SequentialSelection "
         ")\n\t\t\t\t\t\t)\n\t\t\t\t\t)\n\t\t\t\t)\n"
         "\t\t\t)\n";
}

// The demo copy: the plug-in pulls 60 kN a notch up to 3 m/s and raises pantograph 2; the car's
// sounds loop "notch.wav" on the plug-in's trigger for the lever's arrival (100 + its id 1),
// "panto2_up.wav" on pantograph 2's rise and "moving.wav" once the car has run 2 m.
fs::path plugin_root() {
  const fs::path root = demo().copy("plugin");
  const fs::path loco = root / "TRAINS/TRAINSET/DemoLoco";
  fs::copy_file(tarvelo::test_support::built(TARVELO_FAKE_PLUGIN), loco / "fake.so");
  std::string eng = read_file(loco / "DemoLoco.eng");
  replace_once(eng, "Type ( Diesel )", "Type ( Electric )");
  write_file(loco / "DemoLoco.eng", eng);
  write_file(loco / "DemoLoco.rtseng",
             "SIMISA@@@@@@@@@@JINX0D0t______\n\nEngExtended (\n\tTarvTrainPlugin ( fake.so )\n"
             "\tEngineParameters ( 4 throttle_control ( 1 ) pull ( 60000 ) top_speed ( 3 ) pantographs ( 2 ) "
             ")\n)\n");
  std::string cab = read_file(loco / "CABVIEW3D/DemoLocoCab.sd");
  replace_once(cab, "Name ( LEVER )", "Name ( LEVER )\r\n\t\t\t\tAssignKey ( D A )");
  write_file(loco / "CABVIEW3D/DemoLocoCab.sd", cab);

  std::string sms = read_file(loco / "SOUND/DemoLoco.sms");
  replace_once(sms, "Streams ( 1", "Streams ( 4");
  const std::size_t first = sms.find("\t\t\tStream (");
  EXPECT_NE(first, std::string::npos);
  if (first != std::string::npos)
    sms.insert(first, stream("Discrete_Trigger ( 101", "notch.wav") +
                          stream("Discrete_Trigger ( 66", "panto2_up.wav") +
                          stream("Variable_Trigger ( Distance_Travelled_Inc_Past 2", "moving.wav"));
  write_file(loco / "SOUND/DemoLoco.sms", sms);
  for (const char* wav : {"notch.wav", "panto2_up.wav", "moving.wav"})
    fs::copy_file(loco / "SOUND/DemoLocoHum.wav", loco / "SOUND" / wav);
  return root;
}

// Where the trace first tells that the engine's car loops `wav`; npos while it has not.
std::size_t loop_at(const std::string& err, const std::string& wav) {
  const std::string prefix = "] car 1 DemoLoco stream ";
  for (std::size_t at = err.find(prefix); at != std::string::npos; at = err.find(prefix, at + 1)) {
    const std::string line = err.substr(at, err.find('\n', at) - at);
    if (line.find(": loop " + wav) != std::string::npos) return at;
  }
  return std::string::npos;
}

// Reads standard error until the car loops `wav`, at most `seconds`.
bool wait_for_loop(Child& child, const std::string& wav, int seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (loop_at(child.error_so_far(), wav) == std::string::npos) {
    if (std::chrono::steady_clock::now() >= end || !child.running())
      return loop_at(child.error_so_far(), wav) != std::string::npos;
    child.read_for(std::chrono::milliseconds(200));
  }
  return true;
}

TEST(PluginCapture, TheCabKeyMovesThePluginsNotchItsSoundsAndPantographReachTheCarAndTheTrainRuns) {
  ASSERT_TRUE(demo().ok());
  const fs::path root = plugin_root();
  const tarvelo::test_support::TempDir dir("tarvelo-plugin-capture");
  ChildSetup setup;
  setup.environment.push_back({"XDG_DATA_HOME", (dir / "data").string()});
  setup.environment.push_back({"HOME", (dir / "home").string()});
  setup.environment.push_back({"TARVELO_SOUND_TRACE", "1"});
  setup.directory = dir.path();
  tarvelo::viewer::testing::without_cloud_shadows(dir / "data");
  // The picture is never due: the test closes the window once it has heard what it waits for.
  Child child(
      tarvelo::test_support::built(TARVELO_VIEWER),
      {"--window", "--route", (root / "ROUTES/Demo").string(), "--consist", "Demo_Goods", "--path",
       "Demo_Main", "--spawn", "cab", "--capture", "c.ppm", "--capture-at", "3600", "--sound-offline"},
      setup);
  ASSERT_TRUE(child.wait_for_error("native plugin: fake plugin on car 1\n", std::chrono::seconds(60)))
      << child.error_so_far();
  // Keys before the scene is ready are not read; on a busy machine the load can outlast the presses.
  ASSERT_TRUE(child.wait_for_output("loading: done", std::chrono::seconds(120))) << child.output();
  const std::string window = visible_window(child.pid());
  ASSERT_FALSE(window.empty()) << "no visible window of the viewer";

  // Each press steps the lever one notch up.
  bool notched = false;
  for (int press = 0; press < 30 && !notched && child.running(); ++press) {
    tarvelo::test_support::run("xdotool keydown --window " + window + " d sleep 0.2 keyup --window " +
                               window + " d");
    notched = wait_for_loop(child, "notch.wav", 2);
  }
  ASSERT_TRUE(notched) << child.error_so_far();
  EXPECT_TRUE(wait_for_loop(child, "moving.wav", 60)) << "the train did not run";
  EXPECT_GT(loop_at(child.error_so_far(), "moving.wav"), loop_at(child.error_so_far(), "notch.wav"))
      << "the train ran before the notch";
  EXPECT_TRUE(wait_for_loop(child, "panto2_up.wav", 20)) << "the plug-in's pantograph did not rise";

  tarvelo::test_support::run("python3 " + quote(close_tool) + " " + window);
  const ChildResult r = child.finish();
  EXPECT_EQ(r.exit_code, 3) << "closed before its picture\n" << r.out;
  const std::size_t trains = r.out.find("\ntrains: ");
  ASSERT_NE(trains, std::string::npos) << r.out;
  const std::string line = r.out.substr(trains, r.out.find('\n', trains + 1) - trains);
  EXPECT_NE(line.find("; native plugin 'fake plugin' on car 1;"), std::string::npos) << line;
  EXPECT_NE(line.find(", car 1 panto 0x2 "), std::string::npos) << line;
}

}  // namespace
