// The probe's locomotive-DLL set on the demo whose engine names the tests' own DLL and a cab of
// seven switches: starting, the cab keys, the mouse, driving another car, the message list and
// the cab window. Each switch move is followed by a step, after which the DLL's state shows.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "probe_session.h"
#include "tarvelo/demo/demo_root.h"
#include "tarvelo/demo/dll_cab_content.h"
#include "tarvelo/test_support/paths.h"

namespace {

namespace fs = std::filesystem;
using tarvelo::test_support::built;
using tarvelo::tools::testing::DemoProbeSuite;
using tarvelo::tools::testing::Session;
using tarvelo::tools::testing::words;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

const char* kPlace = "place Demo_Goods 2 300 1 0";

class ProbeDll : public DemoProbeSuite<ProbeDll> {
 public:
  static constexpr const char* kDemo = "train-probe-dll-tests";
  // The demo as generated stays; its copy gets the DLL and the cab.
  static void prepare() {
    driven_ = root_->copy("driven");
    tarvelo::demo::write_dll_cab(driven_);
    fs::copy_file(built(TARVELO_DRIVE_DLL), driven_ / tarvelo::demo::kDllLoco / "drive.dll");
  }

  // The set started on the placed goods train.
  static void start(Session& s) {
    EXPECT_EQ(words(s.ask(kPlace)).size(), 2u);
    EXPECT_EQ(s.ask("dll start 0"), "dll started 0");
  }

  static inline fs::path driven_;
};

// The switch's state after the move just asked and one step.
int state_after_step(Session& s, int id) {
  EXPECT_THAT(s.ask("dll step 1"), StartsWith("dll stepped 1 speed "));
  const std::vector<std::string> w = words(s.ask("dll control " + std::to_string(id)));
  return w.size() == 9 && w[3] == "state" ? std::stoi(w[4]) : -1;
}

TEST_F(ProbeDll, StartsOnlyWithTheContentAndBindsTheCabsKeys) {
  Session plain(root_->root(), home());
  EXPECT_EQ(words(plain.ask(kPlace)).size(), 2u);
  EXPECT_EQ(plain.ask("dll start 0"), "dll none ");
  EXPECT_EQ(plain.ask("dll step 1"), "error no DLL set");
  EXPECT_EQ(plain.finish(), 0);

  Session s(driven_, home());
  start(s);
  // Key codes as GLFW numbers them; Shift+R steps up and R down, single keys toggle.
  EXPECT_THAT(s.lines("dll keys"),
              ElementsAre("dll keys 9", " 0:65:0:0:1", " 0:90:0:0:-1", " 1:32:0:0:0", " 2:87:1:1:0",
                          " 3:82:1:0:1", " 3:82:0:0:-1", " 4:66:0:0:0", " 5:71:0:0:0", " 6:75:0:0:0"));
  EXPECT_EQ(s.ask("dll stop"), "ok");
  EXPECT_EQ(s.ask("dll keys"), "error no DLL set");
  EXPECT_EQ(s.finish(), 0);
}

TEST_F(ProbeDll, KeysWorkTheSwitchesOnceTheyAreOn) {
  Session s(driven_, home());
  start(s);
  EXPECT_EQ(s.ask("dll key 65 1 0 0"), "ok");
  EXPECT_EQ(state_after_step(s, 0), 0) << "the cab keys are off";
  ASSERT_THAT(s.lines("dll keys on"), Contains("dll keys 9"));

  struct Case {
    const char* what;
    int id;
    std::vector<std::string> keys;  // CODE PRESSED SHIFT CTRL [X Y Z]
    std::vector<int> states;        // after each
  } cases[] = {
      {"throttle", 0, {"65 1 0 0", "65 1 0 0", "90 1 0 0"}, {1, 2, 1}},
      {"wipers", 2, std::vector<std::string>(6, "87 1 1 1"), {1, 2, 1, 0, 1, 2}},
      {"removable key", 3, {"82 1 0 0", "82 1 0 0", "82 1 1 0", "82 1 1 0"}, {2, 1, 2, 0}},
      {"cannot move", 4, {"66 1 0 0"}, {0}},
      // Held while the key is down; the release matches whatever the modifiers.
      {"horn", 1, {"32 1 0 0", "32 0 1 0"}, {1, 0}},
      // The reach point 0 2 1 and its radius 0.3; no position is always in reach.
      {"far", 5, {"71 1 0 0 0 3 1", "71 1 0 0 0 2.2 1", "71 1 0 0"}, {0, 1, 0}},
      {"refused", 6, {"75 1 0 0"}, {0}},
  };
  for (const Case& c : cases)
    for (std::size_t i = 0; i < c.keys.size(); ++i) {
      EXPECT_EQ(s.ask("dll key " + c.keys[i]), "ok");
      EXPECT_EQ(state_after_step(s, c.id), c.states[i]) << c.what << " after key " << i;
    }
  EXPECT_EQ(s.ask("dll key 65"), "error usage: dll key CODE PRESSED SHIFT CTRL [X Y Z]");
  EXPECT_EQ(s.finish(), 0);
}

TEST_F(ProbeDll, TheMouseClicksHoldsAndDragsSwitches) {
  Session s(driven_, home());
  start(s);
  EXPECT_EQ(s.ask("dll click 0 0 0"), "ok");
  EXPECT_EQ(state_after_step(s, 0), 1);

  // A click pushes the horn and holds it; the release lets it go.
  EXPECT_EQ(s.ask("dll click 1 0 0"), "ok");
  EXPECT_EQ(state_after_step(s, 1), 1);
  EXPECT_EQ(state_after_step(s, 1), 1);
  EXPECT_EQ(s.ask("dll release"), "ok");
  EXPECT_EQ(state_after_step(s, 1), 0);
  // A wheel notch steps it like any switch.
  EXPECT_EQ(s.ask("dll click 1 1 0"), "ok");
  EXPECT_EQ(s.ask("dll release"), "ok");
  EXPECT_EQ(state_after_step(s, 1), 1);

  EXPECT_EQ(s.ask("dll drag 1 1"), "dll drag 0") << "the horn does not drag";
  EXPECT_EQ(s.ask("dll drag 0 1"), "dll drag 1");
  EXPECT_EQ(s.ask("dll move 3 0 0"), "ok");
  EXPECT_EQ(s.ask("dll move 3 0 0"), "ok");
  EXPECT_EQ(state_after_step(s, 0), 2) << "one step per discrete drag";
  EXPECT_EQ(s.ask("dll end"), "ok");

  EXPECT_EQ(s.ask("dll next 0 1 0"), "dll next 3");
  EXPECT_EQ(s.ask("dll next 9 1 0"), "dll next 0");
  EXPECT_EQ(s.ask("dll control 9"), "dll control 9 none");
  EXPECT_EQ(s.ask("dll driven 1"), "dll driven 0") << "a wagon";
  EXPECT_EQ(s.ask("dll relayout 0"), "dll relayout 1 driven 0");
  EXPECT_EQ(s.finish(), 0);
}

TEST_F(ProbeDll, TheMessageListKeepsTheFortyNewest) {
  Session s(driven_, home(), {"TARVELO_DLLHOST_TRACE=1"});
  start(s);
  for (int i = 0; i < 45; ++i) {
    EXPECT_EQ(s.ask("dll set 2 " + std::to_string(i % 2 + 1)), "ok");
    EXPECT_THAT(s.ask("dll step 1"), StartsWith("dll stepped 1 "));
  }
  const std::vector<std::string> lines = s.lines("dll messages");
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "dll messages 40");
  EXPECT_EQ(lines.size(), 41u);
  EXPECT_THAT(lines.front(), StartsWith("message: "));
  EXPECT_EQ(s.finish(), 0);
}

TEST_F(ProbeDll, TheCabWindowShowsTheDllsOutputsAndSwitches) {
  Session s(driven_, home());
  start(s);
  EXPECT_EQ(s.ask("dll set 0 2"), "ok");
  EXPECT_THAT(s.ask("dll step 2"), StartsWith("dll stepped 2 "));
  std::vector<std::string> lines = s.lines("dll window");
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "dll window " + std::to_string(lines.size() - 1));
  const auto row = [&](const std::string& name) {
    const auto found = std::find_if(lines.begin(), lines.end(), [&](const std::string& l) {
      return l.rfind("window: | ", 0) == 0 && l.find(" | " + name + " ") != std::string::npos;
    });
    return found == lines.end() ? std::string() : *found;
  };
  EXPECT_THAT(lines, Contains("window: drive.dll: loaded, TS_VERSION 104"));
  EXPECT_THAT(lines, Contains("window: Force 60.0 kN  notch 0  reverser 0  pantographs 0  main switch 0"));
  EXPECT_THAT(row("Throttle"), HasSubstr("2/4"));
  EXPECT_THAT(row("Throttle"), HasSubstr("| A Z |"));
  EXPECT_THAT(row("Key"), HasSubstr("key out"));

  EXPECT_EQ(s.ask("dll filter HORN"), "ok");
  lines = s.lines("dll window");
  EXPECT_THAT(row("Horn"), Not(""));
  EXPECT_EQ(row("Throttle"), "");
  EXPECT_EQ(s.finish(), 0);
}

// A DLL that fails its enter leaves the player's train braked to the keyboard, which drives it
// once the player has released the brake.
TEST(ProbeDllEnter, AFailedEnterGivesTheTrainBackToTheKeyboard) {
  const tarvelo::demo::ScratchDemoRoot demo("train-probe-dll-enter-tests");
  ASSERT_TRUE(demo.ok());
  const fs::path root = demo.copy("crash");
  tarvelo::demo::write_dll_cab(root);
  fs::copy_file(built(TARVELO_CRASH_DLL), root / tarvelo::demo::kDllLoco / "drive.dll");
  Session s(root, demo.folder() / "home", {"TARVELO_FAKE_DLL_CRASH=Init"});
  ASSERT_EQ(s.ask("startup Demo_Goods Demo_Main"), "ok");
  const std::vector<std::string> message = s.lines("message");
  ASSERT_FALSE(message.empty());
  EXPECT_THAT(message[0],
              StartsWith("message The locomotive DLLs did not start: drive.dll: Init crashed (0x"));
  EXPECT_THAT(message[0], EndsWith(". The train is braked; the keyboard drives it."));
  ASSERT_EQ(s.ask("onpath Demo_Main"), "ok");
  EXPECT_THAT(s.ask("handles"), HasSubstr(" valve 6 "));
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(s.ask("key brake_down"), "ok");
    s.ask("update 0.05 1");
  }
  EXPECT_THAT(s.ask("handles"), HasSubstr(" valve 1 "));
  const std::vector<std::string> before = words(s.ask("position 0 0"));
  EXPECT_EQ(s.ask("key reverser_forward"), "ok");
  EXPECT_EQ(s.ask("key throttle_up"), "ok");
  ASSERT_EQ(before.size(), 10u);
  // The train waits at its path start for its models, which a busy machine loads slowly.
  std::vector<std::string> after;
  // It also waits for its brake pipe to charge again after the emergency.
  for (int i = 0; i < 60; ++i) {
    s.ask("update 0.05 100");
    after = words(s.ask("position 0 0"));
    ASSERT_EQ(after.size(), 10u);
    if (std::stod(after[4]) > std::stod(before[4]) + 0.3) break;
  }
  EXPECT_THAT(s.ask("handles"), StartsWith("handles notches 10 notch 1 reverser 1 "));
  EXPECT_GT(std::stod(after[4]), std::stod(before[4]) + 0.3);  // north
  EXPECT_EQ(s.finish(), 0);
}

}  // namespace
