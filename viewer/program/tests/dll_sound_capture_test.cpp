// What a locomotive DLL raises in capture runs of the simulator on the demo, under Xvfb: the test
// DLL queues a trigger on its engine's sound and the next one on its cab's, and the sound trace
// shows each start its own loop in the set it was meant for; the statistics line carries the DLL
// set's segment.

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "child_process.h"
#include "quick_capture.h"
#include "tarvelo/demo/demo_root.h"
#include "tarvelo/test_support/files.h"
#include "tarvelo/test_support/paths.h"
#include "tarvelo/test_support/temp_dir.h"

namespace {

using namespace tarvelo::viewer::testing;
namespace fs = std::filesystem;

const tarvelo::demo::ScratchDemoRoot& demo() {
  static const tarvelo::demo::ScratchDemoRoot root("viewer_dll_sound_display_tests");
  return root;
}

// A discrete trigger that starts a loop of `wav`.
std::string loop_on(int trigger, const std::string& wav) {
  return "\t\t\tStream (\n\t\t\t\tPriority ( 5 )\n\t\t\t\tTriggers ( 1\n\t\t\t\t\tDiscrete_Trigger ( " +
         std::to_string(trigger) + "\n\t\t\t\t\t\tStartLoop ( 1\n\t\t\t\t\t\t\tFile ( \"" + wav +
         "\" -1 )\n\t\t\t\t\t\t\tSelectionMethod ( SequentialSelection )\n\t\t\t\t\t\t)\n\t\t\t\t\t)\n"
         "\t\t\t\t)\n\t\t\t)\n";
}

// The demo whose engine runs drive.dll, and whose sounds (the engine's and its cab's, one file)
// loop "dll_car.wav" on trigger 120 and "dll_cab.wav" on 121.
const fs::path& dll_root() {
  static const fs::path root = [] {
    const fs::path copy = demo().copy("dll-sounds");
    const fs::path loco = copy / "TRAINS/TRAINSET/DemoLoco";
    fs::copy_file(tarvelo::test_support::built(TARVELO_DRIVE_DLL), loco / "drive.dll");
    tarvelo::test_support::write_file(
        loco / "DemoLoco.rtseng",
        "SIMISA@@@@@@@@@@JINX0D0t______\n\nEngExtended (\n\tLibraryModule ( drive.dll )\n)\n");
    std::string sms = tarvelo::test_support::read_file(loco / "SOUND/DemoLoco.sms");
    const std::string streams = "Streams ( 1";
    const std::size_t list = sms.find(streams);
    EXPECT_NE(list, std::string::npos);
    if (list != std::string::npos) {
      sms.replace(list, streams.size(), "Streams ( 3");
      sms.insert(sms.find("\t\t\tStream (", list), loop_on(120, "dll_car.wav") + loop_on(121, "dll_cab.wav"));
    }
    tarvelo::test_support::write_file(loco / "SOUND/DemoLoco.sms", sms);
    for (const char* wav : {"dll_car.wav", "dll_cab.wav"})
      fs::copy_file(loco / "SOUND/DemoLocoHum.wav", loco / "SOUND" / wav);
    return copy;
  }();
  return root;
}

ChildResult capture(bool triggers) {
  const tarvelo::test_support::TempDir dir("tarvelo-dll-sound");
  without_cloud_shadows(dir / "data");
  ChildSetup setup;
  setup.environment.push_back({"XDG_DATA_HOME", (dir / "data").string()});
  setup.environment.push_back({"HOME", (dir / "home").string()});
  setup.environment.push_back({"TARVELO_SOUND_TRACE", "1"});
  if (triggers)
    setup.environment.push_back({"TARVELO_DRIVE_DLL_TRIGGER", "120"});
  else
    setup.unset.push_back("TARVELO_DRIVE_DLL_TRIGGER");
  setup.directory = dir.path();
  return run_child(
      tarvelo::test_support::built(TARVELO_VIEWER),
      {"--window", "--route", (dll_root() / "ROUTES/Demo").string(), "--consist", "Demo_Goods", "--path",
       "Demo_Main", "--spawn", "car", "--capture", "c.ppm", "--capture-at", "8", "--sound-offline"},
      setup);
}

bool traced(const std::string& err, const std::string& source, const std::string& wav) {
  return std::regex_search(err, std::regex("\\] " + source + " stream [0-9]+: loop " + wav + "\n"));
}

TEST(DllSoundCapture, TheTriggersTheDllRaisesStartTheirLoopsInTheEngineAndItsCab) {
  ASSERT_TRUE(demo().ok());
  const ChildResult r = capture(true);
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_NE(r.err.find("locomotive DLLs: running, the player is in car 1\n"), std::string::npos) << r.err;
  EXPECT_TRUE(traced(r.err, "car 1 DemoLoco", "dll_car\\.wav")) << r.err;
  EXPECT_TRUE(traced(r.err, "cab DemoLoco", "dll_cab\\.wav")) << r.err;
  // Each set hears only its own.
  EXPECT_FALSE(traced(r.err, "car 1 DemoLoco", "dll_cab\\.wav")) << r.err;
  EXPECT_FALSE(traced(r.err, "cab DemoLoco", "dll_car\\.wav")) << r.err;

  // The statistics' train line: the items the DLLs were shown, the player in the DLLs' car 1, and
  // one train of five cars of which the engine's DLL is bound and initialised.
  const std::regex segment(
      "\ntrains: .*; dll items [0-9]+ ahead [0-9]+ under [0-9]+ behind \\(searched [0-9]+ / [0-9]+ m, asked "
      "[0-9]+ m\\), alsn signals [0-9]+, [0-9]+ with an entry; dll player car 1, cab car 1, engineer "
      "(seated|standing|outside|off) in car 1; dll host trains 1 \\(5 cars 1/1 DLLs bound\\)");
  EXPECT_TRUE(std::regex_search(r.out, segment)) << r.out << dll_lines(r.err);

  const ChildResult quiet = capture(false);
  ASSERT_EQ(quiet.exit_code, 0) << quiet.out << quiet.err;
  EXPECT_FALSE(traced(quiet.err, "car 1 DemoLoco", "dll_car\\.wav")) << quiet.err;
  EXPECT_FALSE(traced(quiet.err, "cab DemoLoco", "dll_cab\\.wav")) << quiet.err;
}

}  // namespace
