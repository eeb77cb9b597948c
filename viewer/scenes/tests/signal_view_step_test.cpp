// The signal view's frame: its own 0.05 s steps with the 0.25 s cap, the callbacks it hands its
// system, passes of signals counted and reported at danger, trains off the track left out.

#include "signal_fixtures.h"

#include <gtest/gtest.h>

#include <future>
#include <optional>
#include <string>
#include <vector>

namespace tarvelo::viewer {
namespace {

using testing::SignalLine;

TEST(SignalViewStep, OwnAccumulatorWithCap) {
  SignalLine line;
  SignalView& view = *line.view;
  auto train = line.train_at(50);
  simulation::Train* trains[] = {train.get()};
  // The system asks once per step for each train it steps.
  int steps = 0;
  view.set_train_distance_callback([&steps](const simulation::Train&) {
    ++steps;
    return std::optional<double>{};
  });
  view.update(0.04f, nullptr, trains, {});
  EXPECT_EQ(steps, 0);
  EXPECT_NEAR(view.accumulator, 0.04, 1e-6);
  view.update(0.02f, nullptr, trains, {});
  EXPECT_EQ(steps, 1);
  EXPECT_NEAR(view.accumulator, 0.01, 1e-6);
  view.update(2.0f, nullptr, trains, {});
  EXPECT_EQ(steps, 6) << "2 s adds only 0.25 s: five steps";
  EXPECT_NEAR(view.accumulator, 0.01, 1e-6);
}

// Counts the calls of both callbacks that the signal view hands its system.
struct CallbackCounts {
  int distance = 0;
  int driven = 0;
  void set_on(SignalView& view) {
    view.set_train_distance_callback([this](const simulation::Train&) {
      ++distance;
      return std::optional<double>{};
    });
    view.set_driven_train_callback([this](const simulation::Train&) {
      ++driven;
      return false;
    });
  }
};

TEST(SignalViewStep, CallbacksSetBeforeOrAfterTheSystemReachIt) {
  // Before: the system is built from a finished load after the callbacks were set.
  SignalLine early;
  std::promise<SignalView::Loaded> done;
  SignalView::Loaded loaded;
  loaded.config = early.config;
  loaded.scripts = early.scripts;
  loaded.signal_objects = early.placements;
  done.set_value(std::move(loaded));
  early.view->system.reset();
  early.view->load_task = done.get_future();
  CallbackCounts before;
  before.set_on(*early.view);
  auto train = early.train_at(50);
  simulation::Train* trains[] = {train.get()};
  ::testing::internal::CaptureStdout();
  early.view->update(0.05f, nullptr, trains, {});
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "signals: 5 objects, 5 heads, 1 scripts\n");
  ASSERT_TRUE(early.view->system);
  EXPECT_EQ(before.distance, 1);
  EXPECT_EQ(before.driven, 1);

  // After: handed over at once; empty callbacks clear them again.
  SignalLine late;
  auto other = late.train_at(50);
  simulation::Train* others[] = {other.get()};
  CallbackCounts after;
  after.set_on(*late.view);
  late.view->update(0.05f, nullptr, others, {});
  EXPECT_EQ(after.distance, 1);
  EXPECT_EQ(after.driven, 1);
  late.view->set_train_distance_callback({});
  late.view->set_driven_train_callback({});
  late.view->update(0.05f, nullptr, others, {});
  EXPECT_EQ(after.distance, 1);
  EXPECT_EQ(after.driven, 1);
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
  auto placed = line.train_at(50);
  // The system asks for the distance of every train it steps, once a step.
  int loose_asked = 0, placed_asked = 0;
  view.set_train_distance_callback([&](const simulation::Train& train) {
    ++(&train == &loose ? loose_asked : placed_asked);
    return std::optional<double>{};
  });
  simulation::Train* trains[] = {nullptr, &loose, placed.get()};
  view.update(0.1f, &loose, trains, {1, 2, 3});
  EXPECT_EQ(placed_asked, 2);  // two steps of 0.05 s
  EXPECT_EQ(loose_asked, 0);
  EXPECT_EQ(view.player_train, nullptr);
  EXPECT_EQ(view.eye, glm::vec3(1, 2, 3));
  EXPECT_EQ(view.passed, 0u);
}

}  // namespace
}  // namespace tarvelo::viewer
