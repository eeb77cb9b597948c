// The driven train's controls through the probe on a fresh demo root: the controllers each role
// installs, the driving and toggle keys frame by frame, the train they move and stop, and where
// the start view puts the camera.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "probe_session.h"

namespace {

using tarvelo::tools::testing::DemoProbeSuite;
using tarvelo::tools::testing::Session;
using tarvelo::tools::testing::words;
using ::testing::ElementsAre;
using ::testing::MatchesRegex;

class ProbeDriving : public DemoProbeSuite<ProbeDriving> {
 public:
  static constexpr const char* kDemo = "train-probe-driving-tests";
  // The demo's goods train driven on the line north at 2 300, at rest.
  static void place_goods(Session& s) { EXPECT_EQ(s.ask("place Demo_Goods 2 300 1 0"), "placed 1"); }
};

// The front track point of car 0 of the first Unit, from its drawn front raised by 0.3 m.
std::vector<double> head_of(Session& s) {
  const std::vector<std::string> w = words(s.ask("position 0 0"));
  if (w.size() != 10 || w[1] != "1") return {};
  return {std::stod(w[2]), std::stod(w[3]) - 0.3, std::stod(w[4])};
}

// The metres the first car moves in one 0.05 s step.
double step_length(Session& s) {
  const std::vector<double> before = head_of(s);
  s.ask("update 0.05 1");
  const std::vector<double> after = head_of(s);
  return before.size() == 3 && after.size() == 3 ? std::hypot(after[0] - before[0], after[2] - before[2])
                                                 : -1;
}

TEST_F(ProbeDriving, EachRoleGetsItsControllers) {
  Session s = session();
  const std::pair<const char*, const char*> before[] = {
      {"driver", "driver none"},
      {"controllers 0", "error no unit 0"},
      {"controllers", "error usage: controllers I"},
      {"controllers x", "error usage: controllers I"},
      {"driver 1", "error usage: driver"},
      {"toggles 1", "error usage: toggles"},
      {"input nope", "error unknown key nope"},
      {"input horn Horn", "error unknown key Horn"},
      {"events 0", "error usage: events I CAR"},
      {"startview x", "error usage: startview MODE"},
  };
  for (const auto& [request, answer] : before) EXPECT_EQ(s.ask(request), answer) << request;

  place_goods(s);
  const std::string light = s.id("place Demo_Light 2 450 1 2");
  // One keyboard on the only engine, working the brake valve too.
  EXPECT_EQ(s.ask("controllers 0"), "controllers 0 traffic 0 rigid 0 K - - - -");
  EXPECT_THAT(
      s.ask("driver"),
      MatchesRegex("driver notches [1-9][0-9]* notch 0 reverser 0 valve 1 independent 0\\.0 ep 0 sand 0"));
  const std::pair<std::string, std::string> roles[] = {
      {"", "traffic 0 rigid 0 - -"},
      {"role " + light + " 1", "traffic 1 rigid 1 - -"},
      {"role " + light + " 2", "traffic 0 rigid 0 - -"},
  };
  for (const auto& [request, answer] : roles) {
    if (!request.empty()) {
      EXPECT_EQ(s.ask(request), "ok") << request;
    }
    EXPECT_EQ(s.ask("controllers 1"), "controllers 1 " + answer) << request;
  }
  EXPECT_EQ(s.ask("controllers 2"), "error no unit 2");
}

TEST_F(ProbeDriving, TheKeysMoveTheHandlesWithinTheirRange) {
  Session s = session();
  place_goods(s);
  const std::vector<std::string> at_rest = words(s.ask("driver"));
  ASSERT_EQ(at_rest.size(), 15u);
  const int notches = std::stoi(at_rest[2]);
  const auto field = [&](const std::string& name) {
    const std::vector<std::string> w = words(s.ask("driver"));
    for (std::size_t i = 1; i + 1 < w.size(); ++i)
      if (w[i] == name) return w[i + 1];
    return std::string("?");
  };
  const auto press = [&](const std::string& flags, int times) {
    for (int i = 0; i < times; ++i) EXPECT_EQ(s.ask("input " + flags), "ok") << flags;
  };
  press("throttle_up", notches + 2);
  EXPECT_EQ(field("notch"), std::to_string(notches));
  press("throttle_down", notches + 2);
  EXPECT_EQ(field("notch"), "0");

  const struct {
    const char* flags;
    const char* name;
    const char* value;
  } frames[] = {
      {"reverser_forward", "reverser", "1"},
      {"reverser_forward", "reverser", "1"},
      {"reverser_back", "reverser", "0"},
      {"reverser_back", "reverser", "-1"},
      {"reverser_back", "reverser", "-1"},
      // The release position holds only while its key is down.
      {"brake_down brake_down_held", "valve", "0"},
      {"brake_down_held", "valve", "0"},
      {"", "valve", "1"},
      {"ep", "ep", "1"},
      {"ep", "ep", "0"},
  };
  for (const auto& f : frames) {
    press(f.flags, 1);
    EXPECT_EQ(field(f.name), f.value) << f.flags;
  }
  press("brake_up", 7);
  EXPECT_EQ(field("valve"), "6");
  press("independent_up", 9);
  EXPECT_EQ(field("independent"), "4.0");
  press("independent_down", 3);
  EXPECT_EQ(field("independent"), "2.5");
}

TEST_F(ProbeDriving, TheToggleKeysSoundOnTheLocomotiveAndSayWhatTheyDid) {
  Session s = session();
  place_goods(s);
  const struct {
    const char* flags;
    const char* car0;
    const char* car1;
  } sounds[] = {
      {"horn", "pending 8 cab 8", "pending - cab -"},
      {"horn", "pending - cab -", "pending - cab -"},  // still held
      {"", "pending 9 cab 9", "pending - cab -"},
      {"bell", "pending 10 cab 10", "pending - cab -"},
      {"bell", "pending 11 cab 11", "pending - cab -"},
      {"sand", "pending 4 cab 4", "pending - cab -"},
      {"", "pending 5 cab 5", "pending - cab -"},
  };
  for (const auto& f : sounds) {
    EXPECT_EQ(s.ask(std::string("input ") + f.flags), "ok");
    EXPECT_EQ(s.ask("events 0 0"), std::string("events 0 0 ") + f.car0 + " track -") << f.flags;
    EXPECT_EQ(s.ask("events 0 1"), std::string("events 0 1 ") + f.car1 + " track -") << f.flags;
  }
  EXPECT_EQ(s.ask("toggles"), "toggles horn 0 bell 0 pantographs_lowered 0 left 0 right 0");

  const std::pair<const char*, const char*> toggles[] = {
      {"pantographs", "pantographs lowered"}, {"pantographs", "pantographs raised"},
      {"right_doors", "right doors open"},    {"left_doors", "left doors open"},
      {"right_doors", "right doors shut"},
  };
  for (const auto& [flags, message] : toggles) {
    EXPECT_EQ(s.ask(std::string("input ") + flags), "ok");
    EXPECT_EQ(s.ask("message"), std::string("message ") + message) << flags;
  }
  EXPECT_EQ(s.ask("toggles"), "toggles horn 0 bell 0 pantographs_lowered 0 left 1 right 0");
}

TEST_F(ProbeDriving, TheThrottleMovesTheTrainAndTheBrakeStopsIt) {
  Session s = session();
  place_goods(s);
  EXPECT_EQ(s.ask("input reverser_forward"), "ok");
  for (int i = 0; i < 5; ++i) EXPECT_EQ(s.ask("input throttle_up"), "ok");
  const std::vector<double> start = head_of(s);
  s.ask("update 0.05 200");
  const std::vector<double> moved = head_of(s);
  ASSERT_EQ(start.size(), 3u);
  ASSERT_EQ(moved.size(), 3u);
  EXPECT_GT(moved[2], start[2]);  // north along node 2
  EXPECT_GT(step_length(s) / 0.05, 0.5);
  // Doors stay shut while it runs.
  EXPECT_EQ(s.ask("input left_doors"), "ok");
  EXPECT_EQ(s.ask("message"), "message stop the train to open the doors");
  EXPECT_EQ(s.ask("toggles"), "toggles horn 0 bell 0 pantographs_lowered 0 left 0 right 0");

  for (int i = 0; i < 5; ++i) EXPECT_EQ(s.ask("input throttle_down"), "ok");
  for (int i = 0; i < 4; ++i) EXPECT_EQ(s.ask("input brake_up"), "ok");
  EXPECT_THAT(s.ask("driver"), MatchesRegex("driver notches [0-9]+ notch 0 reverser 1 valve 5 .*"));
  s.ask("update 0.05 1200");
  EXPECT_LT(step_length(s) / 0.05, 0.1);
}

TEST_F(ProbeDriving, TheStartViewPlacesTheCameraOnceBesideOrAboveTheTrain) {
  Session s = session();
  place_goods(s);
  const std::vector<double> head = head_of(s);
  ASSERT_EQ(head.size(), 3u);
  const auto camera = [](const std::string& answer) {
    std::vector<double> out;
    const std::vector<std::string> w = words(answer);
    if (w.size() != 7 || w[0] != "camera") return out;
    for (std::size_t i = 1; i < w.size(); ++i) out.push_back(std::stod(w[i]));
    return out;
  };
  const struct {
    const char* mode;
    const char* line;
    double dx, dy, dz, yaw, pitch;  // the eye from the head; north is +z, so east of it is -x
  } cases[] = {
      {"3", "start: above, engineer off, eye 43.0465 m from the train's head, 22 m above it", -12, 22, -35,
       -2.661, 0.704},
      // Half the 2.9 m width plus 2 m aside, the engineer on foot there, at his eye height over the
      // demo's ground (level with the line), looking at the engine's front end, where its cab door is.
      {"2", "start: car, engineer outside, eye 3.90683 m from the train's head, 1.83325 m above it", -3.45,
       1.833, 0, 0.855, 0},
  };
  for (const auto& c : cases) {
    const std::vector<std::string> lines = s.lines(std::string("startview ") + c.mode);
    ASSERT_EQ(lines.size(), 2u) << c.mode;
    EXPECT_EQ(lines[0], c.line);
    const std::vector<double> cam = camera(lines[1]);
    ASSERT_EQ(cam.size(), 6u) << lines[1];
    EXPECT_EQ(cam[0], 1.0) << c.mode;
    EXPECT_NEAR(cam[1] - head[0], c.dx, 0.01) << c.mode;
    EXPECT_NEAR(cam[2] - head[1], c.dy, 0.01) << c.mode;
    EXPECT_NEAR(cam[3] - head[2], c.dz, 0.01) << c.mode;
    EXPECT_NEAR(std::abs(cam[4]), std::abs(c.yaw), 0.002) << c.mode;
    EXPECT_NEAR(cam[5], c.pitch, 0.002) << c.mode;
  }
  // No mode, a place that was never given and a mode beyond them leave the camera at rest.
  // The engine's own cab: the cab start seats the engineer in it.
  const std::vector<std::string> cab = s.lines("startview 1");
  ASSERT_FALSE(cab.empty());
  EXPECT_EQ(cab[0], "start: cab, engineer seated in chair 0 of car 1");
  for (const char* mode : {"0", "4", "9"})
    EXPECT_THAT(s.lines(std::string("startview ") + mode), ElementsAre(MatchesRegex("camera 0 .*"))) << mode;
}

}  // namespace
