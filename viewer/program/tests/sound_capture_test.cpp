// The train sounds of a capture run of the simulator under Xvfb on the demo: with the sound
// trace, every car of the goods train with a sound definition sounds, the flat wagon whose own
// definition does not read stays silent, and the two boxcars with one definition clank at
// different times; without the trace nothing is said, and without sound only the listener is.

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>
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
  static const tarvelo::demo::ScratchDemoRoot root("viewer_sound_capture_tests");
  return root;
}

// `sound`: "--sound-offline" or "--no-sound"; `trace` sets TARVELO_SOUND_TRACE.
ChildResult capture(const char* sound, bool trace, const fs::path& root = demo().root(),
                    const char* spawn = "car") {
  static const tarvelo::test_support::TempDir dir("tarvelo-sound-capture");
  static const bool settings_written = (without_cloud_shadows(dir / "data"), true);
  (void)settings_written;
  ChildSetup setup;
  setup.environment.push_back({"XDG_DATA_HOME", (dir / "data").string()});
  setup.environment.push_back({"HOME", (dir / "home").string()});
  if (trace)
    setup.environment.push_back({"TARVELO_SOUND_TRACE", "1"});
  else
    setup.unset.push_back("TARVELO_SOUND_TRACE");
  setup.directory = dir.path();
  return run_child(tarvelo::test_support::built(TARVELO_VIEWER),
                   fixed_steps(small_picture({"--window", "--route", (root / "ROUTES/Demo").string(),
                                              "--consist", "Demo_Goods", "--path", "Demo_Main", "--spawn",
                                              spawn, "--capture", "c.ppm", "--capture-at", "8", sound})),
                   setup);
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::size_t lines_with(const std::vector<std::string>& lines, const std::string& part) {
  std::size_t n = 0;
  for (const std::string& line : lines) n += line.find(part) != std::string::npos;
  return n;
}

// The trace's times of one car's one-shots.
std::set<std::string> one_shot_times(const std::vector<std::string>& lines, const std::string& car) {
  const std::regex shot("\\[sound +([0-9.]+)\\] " + car + " stream [0-9]+: one-shot .*");
  std::set<std::string> times;
  for (const std::string& line : lines)
    if (std::smatch m; std::regex_match(line, m, shot)) times.insert(m[1]);
  return times;
}

const std::regex kListener(
    "\\[sound\\] listener room -1 at \\(-?[0-9]+\\.[0-9]{2} -?[0-9]+\\.[0-9]{2} -?[0-9]+\\.[0-9]{2}\\), "
    "outside heard 1\\.00");

std::size_t listener_lines(const std::vector<std::string>& lines) {
  std::size_t n = 0;
  for (const std::string& line : lines) n += std::regex_match(line, kListener);
  return n;
}

TEST(SoundCapture, TracedCarsSoundAndTheFlatWithABrokenDefinitionStaysSilent) {
  const ChildResult r = capture("--sound-offline", true);
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  const std::vector<std::string> err = lines_of(r.err);
  EXPECT_EQ(listener_lines(err), 1u) << r.err;
  for (const char* name : {"] car 1 DemoLoco: group on", "] cab DemoLoco: group on",
                           "] car 2 DemoBoxcar: group on", "] car 3 DemoBoxcar: group on"})
    EXPECT_EQ(lines_with(err, name), 1u) << name << "\n" << r.err;
  EXPECT_EQ(lines_with(err, "DemoFlat"), 0u) << r.err;
  EXPECT_EQ(lines_with(err, "demoflat"), 0u) << r.err;
  // Seeds 7919 apart: the same random trigger fires at other times.
  const std::set<std::string> second = one_shot_times(err, "car 2 DemoBoxcar");
  const std::set<std::string> third = one_shot_times(err, "car 3 DemoBoxcar");
  EXPECT_FALSE(second.empty()) << r.err;
  EXPECT_FALSE(third.empty()) << r.err;
  EXPECT_NE(second, third) << r.err;
}

TEST(SoundCapture, WithoutTheTraceNothingIsSaidAndWithoutSoundOnlyTheListener) {
  const ChildResult quiet = capture("--sound-offline", false);
  ASSERT_EQ(quiet.exit_code, 0) << quiet.out << quiet.err;
  EXPECT_EQ(lines_with(lines_of(quiet.err), "[sound"), 0u) << quiet.err;

  const ChildResult silent = capture("--no-sound", true);
  ASSERT_EQ(silent.exit_code, 0) << silent.out << silent.err;
  const std::vector<std::string> err = lines_of(silent.err);
  EXPECT_EQ(listener_lines(err), 1u) << silent.err;
  EXPECT_EQ(lines_with(err, "] car 1 "), 0u) << silent.err;
}

// A copy of the demo whose cab keeps the world out: its doors, its passages and its window let
// three tenths of it in while they are shut.
const fs::path& quiet_cab() {
  static const fs::path root = [] {
    const fs::path copy = demo().copy("quiet-cab");
    const fs::path sd = copy / "TRAINS/TRAINSET/DemoLoco/CABVIEW3D/DemoLocoCab.sd";
    std::string text = tarvelo::test_support::read_file(sd);
    for (const char* name : {"Name ( DOOR )", "Name ( DOOR_B )", "Name ( PASSAGE_FRONT )",
                             "Name ( PASSAGE_BACK )", "Name ( WINDOW_L )"}) {
      const std::size_t at = text.find(name);
      EXPECT_NE(at, std::string::npos) << name;
      if (at != std::string::npos) text.insert(at + std::string(name).size(), " Soundproof ( 0.3 1 )");
    }
    tarvelo::test_support::write_file(sd, text);
    return copy;
  }();
  return root;
}

// The factor that each line of the trace matching `line` ends in.
std::vector<std::string> factors(const std::vector<std::string>& lines, const std::regex& line) {
  std::vector<std::string> out;
  for (const std::string& l : lines)
    if (std::smatch m; std::regex_match(l, m, line)) out.push_back(m[1]);
  return out;
}

// Seated in the cab the world's sounds are heard as much as the cab lets in, the factor the
// listener's room gives; on the demo's own cab, whose doors keep nothing out, and outside the
// cab, the world is heard whole.
TEST(SoundCapture, InTheCabTheWorldIsHeardAtTheCabsOutsideFactor) {
  const std::regex listener("\\[sound\\] listener room -?[0-9]+ at \\(.*\\), outside heard ([0-9.]+)");
  const std::regex world("\\[sound\\] the world heard at ([0-9.]+)");
  const struct {
    const char* what;
    fs::path root;
    const char* spawn;
    const char* heard;
  } cases[] = {{"the quiet cab", quiet_cab(), "cab", "0.30"},
               {"the demo's cab", demo().root(), "cab", "1.00"},
               {"by the car", quiet_cab(), "car", "1.00"}};
  for (const auto& c : cases) {
    const ChildResult r = capture("--sound-offline", true, c.root, c.spawn);
    ASSERT_EQ(r.exit_code, 0) << c.what << r.out << r.err;
    const std::vector<std::string> err = lines_of(r.err);
    const std::vector<std::string> heard = factors(err, world);
    ASSERT_FALSE(heard.empty()) << c.what << r.err;
    EXPECT_EQ(heard.back(), c.heard) << c.what << r.err;
    const std::vector<std::string> rooms = factors(err, listener);
    ASSERT_FALSE(rooms.empty()) << c.what << r.err;
    EXPECT_EQ(rooms.back(), heard.back()) << c.what << r.err;
  }
}

}  // namespace
