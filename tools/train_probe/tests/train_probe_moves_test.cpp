// The engineer's moves between cars and his self-tests on the demo: boarding a standing train
// by its cab door, the boarding test at the driven cab's door, the passage test and the walk
// through the passage doors of two engines coupled back to back, and his size and pace from the
// root's config.ini.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "probe_session.h"

namespace {

using tarvelo::tools::testing::DemoProbeSuite;
using tarvelo::tools::testing::Session;
using tarvelo::tools::testing::words;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using ::testing::StartsWith;

void write_consist(const std::filesystem::path& root, const std::string& name, const std::string& cars) {
  std::ofstream(root / "TRAINS" / "CONSISTS" / (name + ".con"), std::ios::binary)
      << "SIMISA@@@@@@@@@@JINX0D0t______\r\n\r\nTrain (\r\n\tTrainCfg ( \"" << name << "\"\r\n\t\tName ( \""
      << name << "\" )\r\n\t\tSerial ( 1 )\r\n\t\tMaxVelocity ( 22.2222 1 )\r\n\t\tNextWagonUID ( 3 )\r\n"
      << "\t\tDurability ( 1 )\r\n"
      << cars << "\t)\r\n)\r\n";
}

std::string engine(int uid, bool flip) {
  return "\t\tEngine (\r\n\t\t\tUiD ( " + std::to_string(uid) + " )\r\n" +
         (flip ? "\t\t\tFlip ( )\r\n" : "") + "\t\t\tEngineData ( DemoLoco DemoLoco )\r\n\t\t)\r\n";
}

std::string flat(int uid) {
  return "\t\tWagon (\r\n\t\t\tWagonData ( DemoFlat DemoFlat )\r\n\t\t\tUiD ( " + std::to_string(uid) +
         " )\r\n\t\t)\r\n";
}

class ProbeMoves : public DemoProbeSuite<ProbeMoves> {
 public:
  static constexpr const char* kDemo = "train-probe-moves-tests";
  static void prepare() {
    write_consist(root_->root(), "Demo_Twin", engine(0, false) + engine(1, true) + flat(2));
    write_consist(root_->root(), "Demo_Lone", engine(0, false));
  }
};

// The lines of a request's answer and the view's lines before it.
std::vector<std::string> told(Session& s, const std::string& request) { return s.lines(request); }

std::string mode(Session& s) {
  const std::vector<std::string> w = words(s.ask("engineer"));
  return w.size() > 1 ? w[1] : "";
}

TEST_F(ProbeMoves, OnFootAtAStandingTrainsCabDoorThePlayerTakesItAndClimbsIn) {
  Session s = session();
  ASSERT_THAT(s.ask("place Demo_Goods 2 80 1 0"), StartsWith("placed "));
  ASSERT_THAT(s.ask("place Demo_Light 2 200 1 2"), StartsWith("placed "));
  EXPECT_EQ(s.ask("walk - 0.02"), "walked 1");
  // 0.9 m outside the engine's cab door, on the ground.
  const std::vector<std::string> w = words(s.ask("to_world car 1 0 2.2 0 3.2"));
  ASSERT_EQ(w.size(), 4u);
  EXPECT_EQ(s.ask("foot " + w[1] + " 0 " + w[3]), "ok");
  EXPECT_EQ(s.ask("walk - 0.02"), "walked 1");
  EXPECT_EQ(s.ask("prompt"), "prompt Enter: open the door, Ctrl+Enter: climb in");
  EXPECT_THAT(told(s, "press enter"), ElementsAre("the player takes train demo light engine #2", "walked 1"));
  EXPECT_THAT(s.ask("unit 0"), HasSubstr("role 0 placed 1"));
  EXPECT_THAT(s.ask("unit 0"), HasSubstr("name demo light engine #2"));
  EXPECT_EQ(mode(s), "on_ground");
  EXPECT_EQ(s.ask("press ctrl_enter"), "walked 1");
  EXPECT_EQ(mode(s), "standing");
}

TEST_F(ProbeMoves, TheBoardingTestPutsHimAtTheDrivenCabsDoorAndEnterAndCtrlEnterTakeHimIn) {
  Session s = session();
  ASSERT_THAT(s.ask("place Demo_Goods 2 80 1 0"), StartsWith("placed "));
  EXPECT_EQ(s.ask("walk - 0.02"), "walked 1");
  EXPECT_EQ(s.ask("sit 0"), "ok");
  EXPECT_EQ(s.ask("walk - 0.02"), "walked 1");
  EXPECT_THAT(
      told(s, "board 0"),
      ElementsAre("test: the engineer was seated in car 1, the cab of car 1 driven; outer doors open: car 1 "
                  "0 car 2 0 car 3 0 car 4 0 car 5 0",
                  "test: on foot at the door of the cab of car 1", "ok"));
  EXPECT_EQ(mode(s), "on_ground");
  EXPECT_EQ(s.ask("press enter"), "walked 1");
  EXPECT_EQ(s.ask("press ctrl_enter"), "walked 1");
  EXPECT_THAT(told(s, "board 0"),
              ElementsAre(StartsWith("test: the engineer was inside in car 1, the cab of car 1 driven;"),
                          "test: on foot at the door of the cab of car 1", "ok"));
  // A car beyond the train's does nothing.
  EXPECT_THAT(told(s, "board 9"), ElementsAre("ok"));
}

TEST_F(ProbeMoves, ThroughThePassageDoorsFromOneEngineIntoTheOther) {
  Session s = session();
  ASSERT_THAT(s.ask("place Demo_Twin 2 80 1 0"), StartsWith("placed "));
  EXPECT_EQ(s.ask("walk - 0.02"), "walked 1");
  EXPECT_THAT(told(s, "passage 0"), ElementsAre("test: on foot in car 1 at its door PASSAGE_BACK", "ok"));
  EXPECT_EQ(mode(s), "standing");
  // The cab's floor loads on a task; a loaded machine may take longer than the walk.
  EXPECT_EQ(s.ask("settle"), "settled");
  EXPECT_EQ(s.ask("walk - 0.02"), "walked 1");  // the camera turns to the door
  std::vector<std::string> lines;
  for (int i = 0; i < 60; ++i) {
    const std::vector<std::string> got = told(s, "walk u 0.02");
    lines.insert(lines.end(), got.begin(), got.end() - 1);
  }
  ASSERT_EQ(lines.size(), 1u) << testing::PrintToString(lines);
  EXPECT_THAT(lines[0],
              MatchesRegex("the engineer goes through into car 2 (straight on|at its door): at x -?[0-9.]+ z "
                           "-?[0-9.]+ of its cab \\(its door's point x -?[0-9.]+ z -?[0-9.]+\\)"));
  EXPECT_EQ(mode(s), "standing");
  // The cab he walked into has controls: it is the driven one now.
  EXPECT_THAT(
      told(s, "board 0"),
      ElementsAre("test: the engineer was inside in car 2, the cab of car 2 driven; outer doors open: car 1 "
                  "0 car 2 0 car 3 0",
                  "test: on foot at the door of the cab of car 1", "ok"));
  // The second engine is turned: its front passage door leads on to the flat, which has no interior.
  EXPECT_THAT(told(s, "passage 1"), ElementsAre("test: on foot in car 2 at its door PASSAGE_FRONT", "ok"));
  EXPECT_EQ(s.ask("settle"), "settled");
  EXPECT_EQ(s.ask("walk - 0.02"), "walked 1");
  for (int i = 0; i < 60; ++i) s.ask("walk u 0.02");
  EXPECT_EQ(s.ask("message"), "message The next car has no interior to walk into.");
}

TEST_F(ProbeMoves, ALoneEngineHasNoPassageToACoupledCar) {
  Session s = session();
  ASSERT_THAT(s.ask("place Demo_Lone 2 80 1 0"), StartsWith("placed "));
  EXPECT_EQ(s.ask("walk - 0.02"), "walked 1");
  EXPECT_THAT(told(s, "passage 0"), ElementsAre("test: car 1 has no passage door to a coupled car", "ok"));
  // Walking out through the cab's front passage door finds no car there.
  EXPECT_EQ(s.ask("sit 0"), "ok");
  EXPECT_EQ(s.ask("walk - 0.02"), "walked 1");
  EXPECT_EQ(s.ask("stand 0 1.25 5"), "ok");
  EXPECT_EQ(s.ask("settle"), "settled");
  EXPECT_EQ(s.ask("walk - 0.02"), "walked 1");
  for (int i = 0; i < 60; ++i) s.ask("walk u 0.02");
  EXPECT_EQ(s.ask("message"), "message No car is coupled at that door.");
}

class ProbeSettings : public DemoProbeSuite<ProbeSettings> {
 public:
  static constexpr const char* kDemo = "train-probe-settings-tests";
  static void prepare() {
    std::ofstream(root_->root() / "config.ini", std::ios::binary)
        << "engineer.height 3\r\nengineer.velocity 0\r\nEngineer.Velocity1 = 0.05\r\n";
  }
};

TEST_F(ProbeSettings, TheEngineersSizeAndPaceComeFromTheConfigWithinTheirLimits) {
  Session s = session();
  for (const char* keys : {"u", "us"}) {
    EXPECT_EQ(s.ask("foot -100 1.5 -100"), "ok");
    EXPECT_EQ(s.ask("walk - 0.02"), "walked 1");
    EXPECT_EQ(s.ask("face -100 3.8 0"), "ok");
    EXPECT_EQ(s.ask(std::string("walk ") + keys + " 2"), "walked 100");
    const std::vector<std::string> e = words(s.ask("engineer"));
    ASSERT_EQ(e.size(), 11u);
    EXPECT_NEAR(std::stod(e[4]) + 100, 0.2, 0.01) << keys;
    const std::vector<std::string> eye = words(s.ask("eye"));
    ASSERT_EQ(eye.size(), 6u);
    EXPECT_NEAR(std::stod(eye[2]) - std::stod(e[3]), 2.3, 1e-3) << "the tallest the config may make him";
  }
}

}  // namespace
