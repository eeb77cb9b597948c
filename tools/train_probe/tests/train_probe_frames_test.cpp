// The probe's whole frames on a fresh demo root: the step clock, the keys that drive the train,
// the positions drawn between steps, the follow camera and the shapes that arrive.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "probe_session.h"
#include "tarvelo/demo/demo_root.h"

namespace {

using tarvelo::tools::testing::DemoProbeSuite;
using tarvelo::tools::testing::Session;
using tarvelo::tools::testing::words;
using ::testing::MatchesRegex;

// The numbers of a "position 1 FX FY FZ RX RY RZ FH RH" answer; empty for any other.
std::vector<double> ends_of(const std::string& answer) {
  const std::vector<std::string> w = words(answer);
  std::vector<double> out;
  if (w.size() != 10 || w[0] != "position" || w[1] != "1") return out;
  for (std::size_t i = 2; i < w.size(); ++i) out.push_back(std::stod(w[i]));
  return out;
}

class ProbeFrames : public DemoProbeSuite<ProbeFrames> {
 public:
  static constexpr const char* kDemo = "train-probe-frames-tests";
  // The demo's goods train driven on the line north, at rest.
  static void place_driven(Session& s) { EXPECT_EQ(words(s.ask("place Demo_Goods 2 300 1 0")).size(), 2u); }
};

TEST_F(ProbeFrames, RequestsThatDoNotReadAndNoTrainAnswerPlainly) {
  Session s(root_->root(), home());
  const std::pair<const char*, const char*> cases[] = {
      {"handles", "handles none"},
      {"models", "models 0"},
      {"position 0 0", "position 0"},
      {"update 0.05 1", "updated fraction 0.000 running 0.000"},  // no train, no steps
      {"update", "error usage: update DT N"},
      {"update 0.05", "error usage: update DT N"},
      {"update -0.05 1", "error usage: update DT N"},
      {"update 0.05 -1", "error usage: update DT N"},
      {"update fast 1", "error usage: update DT N"},
      {"key", "error usage: key NAME"},
      {"key nope", "error no key nope"},
      {"key THROTTLE_UP", "error no key THROTTLE_UP"},
      {"handles 0", "error usage: handles"},
      {"models 0", "error usage: models"},
      {"camera 0", "error usage: camera"},
      {"position 0", "error usage: position I CAR"},
      {"position x 0", "error usage: position I CAR"},
  };
  for (const auto& [request, answer] : cases) EXPECT_EQ(s.ask(request), answer) << request;
}

TEST_F(ProbeFrames, FrameTimesGatherIntoFixedStepsAndALongFrameCountsAQuarterSecond) {
  Session s(root_->root(), home());
  place_driven(s);
  const std::vector<double> at_rest = ends_of(s.ask("position 0 0"));
  ASSERT_EQ(at_rest.size(), 8u);
  // The front pivot is 0.15 of the engine's 12 m in from its front.
  EXPECT_NEAR(at_rest[0], 0.0, 0.01);
  EXPECT_NEAR(at_rest[2], -900.0 + 300.0 - 1.8, 0.05);
  EXPECT_NEAR(at_rest[6], 0.0, 0.001);

  struct Frame {
    const char* request;
    const char* answer;
    bool still;  // no time passes
  } frames[] = {
      {"update 0.04 1", "updated fraction 0.800 running 0.040", false},
      {"update 0.04 1", "updated fraction 0.600 running 0.080", false},
      {"update 0 1", "updated fraction 0.600 running 0.080", true},
      {"update 0.05 0", "updated fraction 0.600 running 0.080", true},
      // Five steps of 0.05 s, not six: the 0.03 s left over stay.
      {"update 0.27 1", "updated fraction 0.600 running 0.350", false},
      // A frame time that is no number is no time at all, and does not spoil the clock.
      {"update nan 1", "updated fraction 0.600 running 0.350", true},
      {"update inf 1", "updated fraction 0.600 running 0.350", true},
      {"update 0.01 1", "updated fraction 0.800 running 0.360", false},
  };
  for (const Frame& f : frames) {
    const std::string before = s.ask("position 0 0");
    EXPECT_EQ(s.ask(f.request), f.answer) << f.request;
    // Standing with its handles at rest, the train stays put while no time passes.
    if (f.still) {
      EXPECT_EQ(s.ask("position 0 0"), before) << f.request;
    }
  }
}

TEST_F(ProbeFrames, TheKeysMoveTheHandlesOnceAFrameAndDriveTheTrainNorth) {
  Session s(root_->root(), home());
  place_driven(s);
  const std::string form =
      "handles notches [0-9]+ notch [0-9]+ reverser -?[01] valve [0-6] independent [0-9]\\.[0-9] ep [01] "
      "sand [01]";
  const std::string at_rest = s.ask("handles");
  EXPECT_THAT(at_rest, MatchesRegex(form));
  EXPECT_THAT(at_rest, MatchesRegex("handles notches 10 notch 0 reverser 0 valve 1 .*"));

  // Keys reach only the first frame of the next update.
  EXPECT_EQ(s.ask("key reverser_forward"), "ok");
  EXPECT_EQ(s.ask("key throttle_up"), "ok");
  s.ask("update 0.05 3");
  EXPECT_THAT(s.ask("handles"), MatchesRegex("handles notches 10 notch 1 reverser 1 valve 1 .*"));
  EXPECT_EQ(s.ask("key throttle_down"), "ok");
  s.ask("update 0.05 1");
  EXPECT_THAT(s.ask("handles"), MatchesRegex("handles notches 10 notch 0 reverser 1 .*"));
  EXPECT_EQ(s.ask("key brake_up"), "ok");
  s.ask("update 0.05 1");
  EXPECT_THAT(s.ask("handles"), MatchesRegex(".* valve 2 .*"));
  EXPECT_EQ(s.ask("key brake_down"), "ok");
  s.ask("update 0.05 1");
  EXPECT_THAT(s.ask("handles"), MatchesRegex(".* valve 1 .*"));

  const std::vector<double> start = ends_of(s.ask("position 0 0"));
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(s.ask("key throttle_up"), "ok");
    s.ask("update 0.05 1");
  }
  EXPECT_THAT(s.ask("handles"), MatchesRegex("handles notches 10 notch 8 reverser 1 valve 1 .*"));
  s.ask("update 0.05 200");
  const std::vector<double> moved = ends_of(s.ask("position 0 0"));
  ASSERT_EQ(start.size(), 8u);
  ASSERT_EQ(moved.size(), 8u);
  EXPECT_GT(moved[2] - start[2], 5.0);  // north is +z
  EXPECT_NEAR(moved[0], 0.0, 0.01);
  EXPECT_NEAR(moved[6], 0.0, 0.001);
}

TEST_F(ProbeFrames, FramesWithinAStepMoveTheCarsEvenlyAndTheFollowCameraRidesBehind) {
  Session s(root_->root(), home());
  place_driven(s);
  s.ask("key reverser_forward");
  s.ask("update 0.05 1");
  for (int i = 0; i < 8; ++i) {
    s.ask("key throttle_up");
    s.ask("update 0.05 1");
  }
  s.ask("update 0.05 200");
  // Whole steps leave nothing collected; three frames of 0.01 s then lie within the next step.
  EXPECT_THAT(s.ask("update 0.05 1"), MatchesRegex("updated fraction 0\\.000 .*"));
  std::vector<std::vector<double>> fronts{ends_of(s.ask("position 0 0"))};
  for (int i = 0; i < 3; ++i) {
    s.ask("update 0.01 1");
    fronts.push_back(ends_of(s.ask("position 0 0")));
    ASSERT_EQ(fronts.back().size(), 8u);
  }
  const double first = fronts[1][2] - fronts[0][2];
  EXPECT_GT(first, 0.01);
  for (int i = 2; i < 4; ++i) EXPECT_NEAR(fronts[i][2] - fronts[i - 1][2], first, 0.0021) << i;

  // A new view's camera rides behind the front from the first frame.
  s.ask("update 0.01 1");
  const std::vector<double> front = ends_of(s.ask("position 0 0"));
  const std::vector<std::string> cam = words(s.ask("camera"));
  ASSERT_EQ(cam.size(), 7u);
  ASSERT_EQ(front.size(), 8u);
  EXPECT_EQ(cam[1], "1");
  EXPECT_NEAR(std::stod(cam[2]), front[0], 0.002);
  EXPECT_NEAR(std::stod(cam[3]), front[1] + 6.0, 0.002);
  EXPECT_NEAR(std::stod(cam[4]), front[2] - 22.0, 0.002);
  EXPECT_EQ(cam[5] + " " + cam[6], "3.142 0.120");
  // Followed, it keeps up; let go (V), it stays where it was; V again, it rides behind again.
  s.ask("update 0.05 10");
  const std::string riding = s.ask("camera");
  EXPECT_GT(std::stod(words(riding)[4]), std::stod(cam[4]) + 0.1);
  EXPECT_NEAR(std::stod(words(riding)[4]), ends_of(s.ask("position 0 0"))[2] - 22.0, 0.002);
  EXPECT_EQ(s.ask("key follow"), "ok");
  s.ask("update 0.05 10");
  EXPECT_EQ(s.ask("camera"), riding);
  EXPECT_EQ(s.ask("key follow"), "ok");
  s.ask("update 0.01 1");
  EXPECT_NEAR(std::stod(words(s.ask("camera"))[4]), ends_of(s.ask("position 0 0"))[2] - 22.0, 0.002);
}

TEST_F(ProbeFrames, ShapesArriveOverFramesUntilTheTrainHasAll) {
  Session s(root_->root(), home());
  place_driven(s);
  // The engine, the boxcar, the flat and the engine's cab; frames without time collect what has
  // finished.
  std::size_t last = 0;
  for (int i = 0; i < 3000 && last < 4; ++i) {
    s.ask("update 0 1");
    const std::vector<std::string> w = words(s.ask("models"));
    ASSERT_EQ(w.size(), 2u);
    const std::size_t now = std::stoul(w[1]);
    EXPECT_GE(now, last);
    last = now;
    if (last < 4) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(last, 4u);
  s.ask("update 0.05 20");
  EXPECT_EQ(s.ask("models"), "models 4");
}

}  // namespace
