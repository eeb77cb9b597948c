// The signal view's frame: its own 0.05 s steps with the 0.25 s cap, passes of signals counted
// and reported at danger, trains off the track left out of the steps.

#include "signal_fixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarvelo::viewer {
namespace {

using testing::SignalLine;

TEST(SignalViewStep, OwnAccumulatorWithCap) {
  SignalLine line;
  SignalView& view = *line.view;
  std::vector<simulation::Train*> none;
  view.update(0.04f, nullptr, none, {});
  EXPECT_NEAR(view.accumulator, 0.04, 1e-6);  // nothing stepped
  view.update(0.02f, nullptr, none, {});
  EXPECT_NEAR(view.accumulator, 0.01, 1e-6);  // one step
  view.update(2.0f, nullptr, none, {});
  EXPECT_NEAR(view.accumulator, 0.01, 1e-6);  // 0.25 s added, five steps
}

TEST(SignalViewStep, PassesCountedAndReportedAtDanger) {
  struct Case {
    const char* aspect;
    uint64_t at_danger;
    std::string last;
    std::string printed;
  };
  for (const Case& c : std::vector<Case>{
           {"STOP_AND_PROCEED", 1, "STOP_AND_PROCEED", "train passed a signal at STOP_AND_PROCEED\n"},
           {"RESTRICTING", 0, "RESTRICTING", ""},
       }) {
    SignalLine line(c.aspect);
    SignalView& view = *line.view;
    auto train = line.train_at(150);
    simulation::Train* trains[] = {train.get()};
    EXPECT_EQ(view.passed, 0u);
    ::testing::internal::CaptureStdout();
    for (int k = 0; k < 20; ++k) {  // over the head at 200 m
      view.update(0.05f, train.get(), trains, {});
      train->advance(5);
    }
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), c.printed) << c.aspect;
    EXPECT_EQ(view.passed, 1u) << c.aspect;
    EXPECT_EQ(view.passed_at_danger, c.at_danger) << c.aspect;
    EXPECT_EQ(view.last_passed, c.last) << c.aspect;
    EXPECT_EQ(view.last_passed_at_danger, c.at_danger == 1) << c.aspect;
    EXPECT_EQ(view.player_train, train.get());
  }
}

TEST(SignalViewStep, TrainsOffTheTrackAreLeftOut) {
  SignalLine line("STOP");
  SignalView& view = *line.view;
  simulation::Train loose(simulation::testing::specs(line.wagon, 1), simulation::TrainSettings{});
  simulation::Train* trains[] = {nullptr, &loose};
  view.update(0.1f, &loose, trains, {1, 2, 3});
  EXPECT_EQ(view.player_train, nullptr);
  EXPECT_EQ(view.eye, glm::vec3(1, 2, 3));
  EXPECT_EQ(view.passed, 0u);
}

}  // namespace
}  // namespace tarvelo::viewer
