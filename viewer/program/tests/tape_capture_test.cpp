// The tape key in capture runs of the simulator on the demo, under Xvfb: the tape rolls into
// RTS_TAPES of the settings folder with its brake log beside it, both read back by readers of their
// own; a plain file in the folder's place gives no tape, and an engine series names the tape.

#include <gtest/gtest.h>

#include <cctype>
#include <regex>
#include <string>
#include <vector>

#include "capture_picture.h"
#include "child_process.h"
#include "quick_capture.h"
#include "tarvelo/demo/demo_root.h"
#include "tarvelo/test_support/files.h"
#include "tarvelo/test_support/paths.h"
#include "tarvelo/test_support/shell.h"
#include "tarvelo/test_support/temp_dir.h"

namespace {

using namespace tarvelo::viewer::testing;
namespace fs = std::filesystem;
using tarvelo::test_support::quote;

// Built on the first call and then shared by the tests of this process, so a test that needs other
// content takes a copy of it rather than writing into it.
const tarvelo::demo::ScratchDemoRoot& demo() {
  static const tarvelo::demo::ScratchDemoRoot root("viewer_tape_display_tests");
  return root;
}

// One capture run with the tape key, its own settings folder under `home`; its picture small
// unless a check reads it.
ChildResult tape_run(const tarvelo::test_support::TempDir& home, const fs::path& root = demo().root(),
                     bool picture_read = false) {
  ChildSetup setup;
  // tapes_of looks under this same data folder, so the two paths must change together.
  setup.environment.push_back({"XDG_DATA_HOME", (home / "data").string()});
  setup.environment.push_back({"HOME", (home / "home").string()});
  // The capture is named by the bare c.ppm, so the working directory decides where it lands: under
  // `home`, where the picture check opens it.
  setup.directory = home.path();
  // The time, season and weather given here come back in the arguments of the read-back check:
  // 10:00:00 is 10 * 3600 = 36000 seconds there. A change to one needs the same change in the
  // other.
  const std::vector<std::string> args{"--window",  "--route",    (root / "ROUTES/Demo").string(),
                                      "--consist", "Demo_Goods", "--path",
                                      "Demo_Main", "--spawn",    "car",
                                      "--capture", "c.ppm",      "--capture-at",
                                      "8",         "--no-sound", "--capture-tape",
                                      "--time",    "10:00:00",   "--season",
                                      "autumn",    "--weather",  "rain"};
  return run_child(tarvelo::test_support::built(TARVELO_VIEWER),
                   fixed_steps(picture_read ? args : small_picture(args)), setup);
}

fs::path tapes_of(const tarvelo::test_support::TempDir& home) { return home / "data/Tarvelo/RTS_TAPES"; }

TEST(TapeCapture, TheTapeAndItsBrakeLogReadBackAsWritten) {
  ASSERT_TRUE(demo().ok());
  const tarvelo::test_support::TempDir home("tarvelo-tape-run");
  const ChildResult r = tape_run(home);
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  const std::string folder = tapes_of(home).string();
  const std::string stamp = "[0-9]{4}\\.[0-9]{2}\\.[0-9]{2}_[0-9]{2}_[0-9]{2}_[0-9]{2}";
  // The two lines must follow each other directly, brake log first. Group 2 is the log's path and
  // 3 its stamp, group 4 the tape's path and 5 its stamp; group 1 only anchors the match at the
  // start of the text or of a line.
  const std::regex lines(
      "(^|\n)brake log: (" + folder + "/(" + stamp +
      ")_DemoLoco_trainlog_tarvelo\\.csv)\ntape: rolling on car 1 \\(DemoLoco\\[[0-9]{4}-0000-0000\\]\\) "
      "into (" +
      folder + "/(" + stamp + ")_DemoLoco_trainlog_rts\\.txt)\n");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(r.err, m, lines)) << r.err;
  EXPECT_EQ(m[3], m[5]) << "one start time names both";
  const std::string tape = m[4], log = m[2];
  // Cars, locomotives, mass, engine code (diesel), season (autumn), weather (rain), from 10:00.
  const std::string check =
      "python3 " +
      quote(tarvelo::test_support::source_dir() + "/viewer/program/tests/tools/tape_and_brake_log.py") + " " +
      quote(tape) + " " + quote(log) + " 5 1 128000 2 2 2 36000";
  const tarvelo::test_support::Outcome read = tarvelo::test_support::output(check);
  EXPECT_EQ(read.code, 0) << read.out;
  // Both counts must start with a digit from 1 to 9, so a tape or a log that reads back empty
  // fails even when the script exits with 0.
  EXPECT_TRUE(
      std::regex_search(read.out, std::regex("^tape: [1-9][0-9]* lines; brake log: [1-9][0-9]* rows\n$")))
      << read.out;
}

// The share of the picture in one colour; -1 when the picture cannot be read.
double colour_share(const fs::path& ppm, unsigned char r, unsigned char g, unsigned char b) {
  const tarvelo::viewer::testing::CapturePicture picture =
      tarvelo::viewer::testing::read_capture_picture(ppm);
  // The negative share lies below any real one, so an unreadable picture fails a lower bound
  // instead of passing as a picture without the colour; it also keeps the division below from a
  // count of zero.
  if (picture.empty()) return -1;
  std::size_t same = 0;
  for (std::size_t i = 0; i < picture.pixels(); ++i) {
    const unsigned char* p = picture.px.data() + 3 * i;
    // Adds 1 only when all three bytes are equal to the colour asked for; a blended or shaded
    // pixel does not count.
    same += p[0] == r && p[1] == g && p[2] == b;
  }
  return double(same) / double(picture.pixels());
}

TEST(TapeCapture, TheTapeWindowShowsTheRollingTapeOnPaper) {
  ASSERT_TRUE(demo().ok());
  const tarvelo::test_support::TempDir home("tarvelo-tape-run");
  // The picture is read below, so it is taken without small_picture.
  const ChildResult r = tape_run(home, demo().root(), true);
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  // The zero inside the brackets is part of the check: a single tape line that the window could
  // not read fails it. The closing word requires the tape to be still rolling when the line is
  // written.
  EXPECT_TRUE(std::regex_search(
      r.out,
      std::regex(
          R"re(tape window: [0-9._]+_DemoLoco_trainlog_rts\.txt: [1-9][0-9]* lines \(0 not read\), )re"
          R"re(path [0-9]+\.[0-9] m, top [0-9]+\.[0-9] km/h, stops [0-9]+, overspeeds [0-9]+, rolling\n)re")))
      << r.out;
  // One pixel in twenty must have the exact paper colour: 500 of a picture of 10000.
  EXPECT_GE(colour_share(home / "c.ppm", 246, 240, 224), 0.05);
}

TEST(TapeCapture, ARtsTapesFileGivesNoTapeAndTheRunGoesOn) {
  ASSERT_TRUE(demo().ok());
  const tarvelo::test_support::TempDir home("tarvelo-tape-run");
  // Only the parent is created, which leaves the name RTS_TAPES free for the plain file.
  fs::create_directories(home / "data/Tarvelo");
  tarvelo::test_support::write_file(tapes_of(home), "a plain file");
  const ChildResult r = tape_run(home);
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_EQ(r.err.find("tape: rolling"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("brake log:"), std::string::npos) << r.err;
  // The run must also leave the file in place, not swap it for a folder.
  EXPECT_TRUE(fs::is_regular_file(tapes_of(home)));
}

TEST(TapeCapture, TheEngineSeriesNamesTheTapeWithoutAFolderOfItsOwn) {
  ASSERT_TRUE(demo().ok());
  // The engine file is written into a copy, so the other tests keep the DemoLoco name they look
  // for.
  const fs::path root = demo().copy("series");
  tarvelo::test_support::write_file(
      root / "TRAINS/TRAINSET/DemoLoco/DemoLoco.rtseng",
      "SIMISA@@@@@@@@@@JINX0D0t______\n\nEngExtended (\n\tLocomotiveSeries ( \"tem/2\" "
      ")\n)\n");
  const tarvelo::test_support::TempDir home("tarvelo-tape-run");
  const ChildResult r = tape_run(home, root);
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  // The message keeps the series as written, tem/2, while the file name has tem_2, since a slash
  // there would split the path. The [^/\n]* allows no further folder between RTS_TAPES and the
  // file.
  EXPECT_TRUE(
      std::regex_search(r.err, std::regex("tape: rolling on car 1 \\(tem/2\\[[0-9]{4}-0000-0000\\]\\) into " +
                                          tapes_of(home).string() + "/[^/\n]*_tem_2_trainlog_rts\\.txt\n")))
      << r.err;
  std::vector<std::string> entries;
  // The listing does not descend, so a folder made from the part before the slash would show up
  // here as an entry that is not a regular file.
  for (const fs::directory_entry& e : fs::directory_iterator(tapes_of(home))) {
    EXPECT_TRUE(e.is_regular_file()) << e.path();
    entries.push_back(e.path().filename().string());
  }
  // The tape and its brake log, and nothing else.
  EXPECT_EQ(entries.size(), 2u);
}

}  // namespace
