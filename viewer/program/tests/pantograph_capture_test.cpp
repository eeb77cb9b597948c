// The pantographs of a capture run of the simulator under Xvfb on a demo copy whose engine is made
// electric, heard through the sound trace: its sound set loops one clip while pantograph 1 is up
// and another while pantograph 2 is, so the trace tells which pantographs went up. The engine
// file's always-used and excluded pantographs decide; a diesel raises none.

#include <gtest/gtest.h>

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
  static const tarvelo::demo::ScratchDemoRoot root("viewer_pantograph_capture_tests");
  return root;
}

// A discrete trigger that starts a loop of `wav`.
std::string loop_on(int trigger, const std::string& wav) {
  return "\t\t\tStream (\n\t\t\t\tPriority ( 5 )\n\t\t\t\tTriggers ( 1\n\t\t\t\t\tDiscrete_Trigger ( " +
         std::to_string(trigger) + "\n\t\t\t\t\t\tStartLoop ( 1\n\t\t\t\t\t\t\tFile ( \"" + wav +
         "\" -1 )\n\t\t\t\t\t\t\tSelectionMethod ( SequentialSelection "
         ")\n\t\t\t\t\t\t)\n\t\t\t\t\t)\n\t\t\t\t)\n"
         "\t\t\t)\n";
}

// A copy of the demo whose engine is `type`, loops "panto1_up.wav" on 45 and "panto2_up.wav" on
// 66, and carries `extended` in its .rtseng.
fs::path pantograph_root(const std::string& name, const std::string& type, const std::string& extended) {
  const fs::path root = demo().copy(name);
  const fs::path loco = root / "TRAINS/TRAINSET/DemoLoco";
  std::string eng = tarvelo::test_support::read_file(loco / "DemoLoco.eng");
  const std::string diesel = "Type ( Diesel )";
  const std::size_t at = eng.find(diesel);
  EXPECT_NE(at, std::string::npos);
  if (at != std::string::npos) eng.replace(at, diesel.size(), "Type ( " + type + " )");
  tarvelo::test_support::write_file(loco / "DemoLoco.eng", eng);

  std::string sms = tarvelo::test_support::read_file(loco / "SOUND/DemoLoco.sms");
  const std::string streams = "Streams ( 1";
  const std::size_t list = sms.find(streams);
  EXPECT_NE(list, std::string::npos);
  if (list != std::string::npos) {
    sms.replace(list, streams.size(), "Streams ( 3");
    const std::size_t first = sms.find("\t\t\tStream (", list);
    sms.insert(first, loop_on(45, "panto1_up.wav") + loop_on(66, "panto2_up.wav"));
  }
  tarvelo::test_support::write_file(loco / "SOUND/DemoLoco.sms", sms);
  for (const char* wav : {"panto1_up.wav", "panto2_up.wav"})
    fs::copy_file(loco / "SOUND/DemoLocoHum.wav", loco / "SOUND" / wav);
  tarvelo::test_support::write_file(loco / "DemoLoco.rtseng",
                                    "SIMISA@@@@@@@@@@JINX0D0t______\n\nEngExtended (\n" + extended + "\n)\n");
  return root;
}

ChildResult capture(const fs::path& root) {
  static const tarvelo::test_support::TempDir dir("tarvelo-pantograph-capture");
  ChildSetup setup;
  setup.environment.push_back({"XDG_DATA_HOME", (dir / "data").string()});
  setup.environment.push_back({"HOME", (dir / "home").string()});
  setup.environment.push_back({"TARVELO_SOUND_TRACE", "1"});
  setup.directory = dir.path();
  tarvelo::viewer::testing::without_cloud_shadows(dir / "data");
  return run_child(
      tarvelo::test_support::built(TARVELO_VIEWER),
      fixed_steps(small_picture({"--window", "--route", (root / "ROUTES/Demo").string(), "--consist",
                                 "Demo_Goods", "--path", "Demo_Main", "--spawn", "car", "--capture", "c.ppm",
                                 "--capture-at", "8", "--sound-offline"})),
      setup);
}

bool has_loop(const std::string& err, const std::string& wav) {
  const std::string prefix = "] car 1 DemoLoco stream ";
  for (std::size_t at = err.find(prefix); at != std::string::npos; at = err.find(prefix, at + 1)) {
    const std::size_t end = err.find('\n', at);
    const std::string line = err.substr(at, end - at);
    if (line.find(": loop " + wav) != std::string::npos) return true;
  }
  return false;
}

TEST(PantographCapture, TheEngineFileChoosesThePantographsAndOnlyAnElectricRaisesThem) {
  ASSERT_TRUE(demo().ok());
  const struct {
    const char* name;
    const char* type;
    const char* extended;
    bool first, second;
  } cases[] = {
      {"always1", "Electric", "\tAlwaysUsePanto ( 1 )", true, false},
      {"always3_exclude1", "Electric", "\tAlwaysUsePanto ( 3 )\n\tExcludePantograph ( 1 )", false, true},
      {"diesel_always3", "Diesel", "\tAlwaysUsePanto ( 3 )", false, false},
  };
  for (const auto& c : cases) {
    const ChildResult r = capture(pantograph_root(c.name, c.type, c.extended));
    ASSERT_EQ(r.exit_code, 0) << c.name << "\n" << r.out << r.err;
    EXPECT_EQ(has_loop(r.err, "panto1_up.wav"), c.first) << c.name << "\n" << r.err;
    EXPECT_EQ(has_loop(r.err, "panto2_up.wav"), c.second) << c.name << "\n" << r.err;
  }
}

}  // namespace
