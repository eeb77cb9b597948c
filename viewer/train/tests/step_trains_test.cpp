// The trains' step: its messages, what it counts for the first Unit only, and remote trains
// left to their owner.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <utility>

#include "tarvelo/simulation/traffic/traffic_control.h"
#include "tarvelo/viewer/shell/text/text_table.h"
#include "tarvelo/viewer/train/frame/step_texts.h"
#include "train_view_fixture.h"

namespace tarvelo::viewer {
namespace {

TEST(StepTexts, CollisionForcesAreWholeKilonewtonsHeldInRange) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  const std::pair<double, const char*> cases[] = {
      {1234567, "1234"},     {-1500, "-1"},           {999, "0"},
      {std::nan(""), "0"},   {kInf, "2147483647"},    {-kInf, "-2147483647"},
      {1e300, "2147483647"}, {-1e300, "-2147483647"},
  };
  for (const auto& [force, kilo] : cases)
    EXPECT_EQ(collision_text(force), std::string("collision: ") + kilo + " kN, over DerailBufferForce")
        << force;
}

TEST(StepTexts, DerailmentsSayHowTheTrainIsPutBack) {
  set_language(1);
  EXPECT_EQ(derailment_text(3, true, false),
            "derailed: car 3; C or \"Put on the path start\" puts the train back");
  EXPECT_EQ(
      derailment_text(3, true, true),
      "derailed: car 3; the dispatcher puts the train back (removes it from the world and places it again)");
  EXPECT_EQ(derailment_text(3, false, true), "derailed: car 3 of a cut");
}

TEST(StepTrains, OnlyTheFirstUnitsJointsCountAndRemoteTrainsAreNotStepped) {
  testing::DemoView demo;
  TrainModel& view = *demo.view;
  ASSERT_NE(demo.place("Demo_Goods", 300, kRoleDriven), 0u);  // standing still
  ASSERT_NE(demo.place("Demo_Light", 450), 0u);
  ASSERT_NE(demo.place("Demo_Light", 150), 0u);
  view.units[2].remote = true;
  for (std::size_t u : {1, 2}) view.units[u].train->add_speed(5);
  view.units[2].train->set_asleep(false);  // awake, so only being remote keeps it from moving
  for (int i = 0; i < 100; ++i) view.step_trains();

  EXPECT_EQ(view.step_counts.joints(), 0u);
  EXPECT_EQ(view.step_counts.junctions(), 0u);
  const std::vector<std::uint8_t>& sounds = view.units[1].cars[0].track_events;
  ASSERT_GE(sounds.size(), 2u);  // each joint a pair
  EXPECT_EQ(sounds[0], 0);
  EXPECT_EQ(sounds[1], 2);
  EXPECT_GT(view.units[1].train->front()->offset, 470);
  EXPECT_DOUBLE_EQ(view.units[2].train->front()->offset, 150);
  EXPECT_TRUE(view.units[2].cars[0].track_events.empty());
}

// A traffic train comes to its path's first wait point with no wait under way: it stands there for
// the point's whole time, counted down step by step, and then goes on to its next stop.
TEST(StepTrains, ATrafficTrainWaitsTheWholeTimeOfItsFirstStop) {
  testing::DemoView demo;
  TrainModel& view = *demo.view;
  const std::uint64_t id = demo.place("Demo_Light", 300);
  ASSERT_NE(id, 0u);
  ASSERT_EQ(view.set_train_role(id, kRoleAi), "");
  const formats::TrackPath* main = view.route_path("Demo_Main");
  ASSERT_TRUE(main);
  formats::TrackPath path = *main;
  ASSERT_GE(path.nodes.size(), 4u);
  path.nodes[2].flags = formats::kPathWait | (4u << 16);  // the halt: 4 s
  ASSERT_EQ(view.send_train_on_path(id, path), "");
  const TrainModel::Unit& unit = view.player_unit();
  ASSERT_TRUE(unit.traffic_driver);
  EXPECT_EQ(unit.station_wait, -1.0f) << "no wait under way";
  const simulation::TrafficProgress* progress = view.traffic_control->progress(id);
  ASSERT_TRUE(progress);
  const std::uint64_t stop = progress->next_stop;
  int counted = 0;
  for (int i = 0; i < 20000 && progress->next_stop == stop; ++i) {
    view.step_trains();
    if (unit.station_wait > 0) {
      ++counted;
      EXPECT_LT(std::abs(unit.train->cars()[0].speed), 0.05f) << "it stands while it waits";
    }
  }
  EXPECT_NE(progress->next_stop, stop) << "the stop is passed";
  EXPECT_NEAR(counted, 79, 1) << "4 s of steps of 0.05 s";
  EXPECT_EQ(unit.station_wait, -1.0f);
}

// Couplers that break at a newton: the first pull breaks several at once, and the train is cut
// once, at the first reported, in that step.
TEST(StepTrains, CouplersBreakingTogetherCutTheTrainOnce) {
  static const std::filesystem::path root = [] {
    const std::filesystem::path copy = testing::demo_root().copy("weak-couplers");
    for (const auto& entry : std::filesystem::recursive_directory_iterator(copy / "TRAINS/TRAINSET")) {
      const std::string ext = entry.path().extension().string();
      if (ext != ".wag" && ext != ".eng") continue;
      std::stringstream text;
      text << std::ifstream(entry.path()).rdbuf();
      std::string body = text.str();
      for (std::size_t at; (at = body.find("Break ( 1e7N 1e7N )")) != std::string::npos;)
        body.replace(at, 19, "Break ( 1N 1N )");
      std::ofstream(entry.path(), std::ios::trunc) << body;
    }
    return copy;
  }();
  testing::DemoView demo(root);
  TrainModel& view = *demo.view;
  ASSERT_NE(demo.place("Demo_Goods", 300, kRoleDriven), 0u);
  view.attach_driver_controls(nullptr);
  ASSERT_TRUE(view.keyboard.handles());
  view.keyboard.handles_for_tests()->notch = view.keyboard.handles()->notch_count;
  view.keyboard.handles_for_tests()->reverser = 1;
  for (int i = 0; i < 400 && view.step_counts.coupler_breaks() == 0; ++i) view.step_trains();
  ASSERT_GE(view.step_counts.coupler_breaks(), 2u) << "the couplers broke one a step";
  EXPECT_EQ(view.units.size(), 2u);
}

}  // namespace
}  // namespace tarvelo::viewer
