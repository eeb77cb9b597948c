// The triggers of activity events over a fake world: timers and times across midnight, places,
// speeds, wagon states with their edge tests, and names the runtime does not know.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "activity_test_support.h"

namespace tarvelo::viewer {
namespace {

using testing::ActivityRun;
using ::testing::ElementsAre;
using testing::globals;
using testing::player_service;

TEST(ActivityConditions, TimersAndTimesOfDayAcrossMidnight) {
  const struct {
    std::string action;
    double start;
    double at;
    bool holds;
  } cases[] = {
      {"ActivateByTimer ( )", 36000, 36000, true},
      {"ActivateByTimer ( 30 )", 36000, 36029, false},
      {"ActivateByTimer ( 30 )", 36000, 36030, true},
      {"ActivateByTimer ( 30 )", 86390, 19, false},  // the time of day wrapped at midnight
      {"ActivateByTimer ( 30 )", 86390, 20, true},
      {"ActivateOnTime ( 9:00 )", 36000, 36000, true},  // earlier the same morning: at once
      {"ActivateOnTime ( 10:00:30 )", 36000, 36029, false},
      {"ActivateOnTime ( 10:00:30 )", 36000, 36030, true},
      {"ActivateOnTime ( 0:30 )", 82800, 82800, false},  // 23:00: not before midnight
      {"ActivateOnTime ( 0:30 )", 82800, 1800, true},
      {"ActivateOnTime ( half past )", 36000, 36000, false},
  };
  for (const auto& c : cases) {
    ActivityRun r(globals({"ID ( 1 ) Action ( " + c.action + " )"}));
    r.start(c.start);
    EXPECT_EQ(r.fired(r.update(c.at)), c.holds ? 1u : 0u) << c.action << " at " << c.at;
  }
}

TEST(ActivityConditions, PlacesRadiusAndSpeedLimits) {
  const ActivityTrainId train = activity_train(1, 1);
  const struct {
    std::string action;
    std::optional<double> speed;
    bool holds;
    std::vector<std::string> calls;
  } cases[] = {
      {"ReachLocation ( Location ( 0 0 1 2 ) )", 0.0, false, {}},
      {"ReachLocation ( Location ( 0 0 1 2 3 ) Radius ( wide ) )", 5.0, true, {"at 10.000000"}},
      {"ReachLocation ( Location ( 0 0 1 2 3 ) SpeedNotAbove ( 0 ) )",
       0.0,
       true,
       {"at 10.000000", "value 1/1 0 Velocity"}},
      {"ReachLocation ( Location ( 0 0 1 2 3 ) SpeedNotAbove ( 0 ) )",
       0.2,
       false,
       {"at 10.000000", "value 1/1 0 Velocity"}},
      {"ReachLocation ( Location ( 0 0 1 2 3 ) SpeedNotBelow ( 3 ) )",
       std::nullopt,
       false,
       {"at 10.000000", "value 1/1 0 Velocity"}},
  };
  for (const auto& c : cases) {
    ActivityRun r(globals({"ID ( 1 ) Action ( " + c.action + " )"}, player_service));
    r.start();
    r.world.at[train] = true;
    if (c.speed) r.world.values["Velocity"] = *c.speed;
    EXPECT_EQ(r.fired(r.update(36001)), c.holds ? 1u : 0u) << c.action;
    EXPECT_EQ(r.world.calls, c.calls) << c.action;
  }
}

TEST(ActivityConditions, CoupledTrainsInEitherOrder) {
  ActivityRun r(
      globals({"ID ( 1 ) Permanent ( 1 ) Action ( CoupleCars ( TrainID ( 1 1 ) ConjTrainID ( 3 2 ) ) )"},
              player_service));
  r.start();
  r.world.couplings = {{activity_train(3, 2), activity_train(1, 1)}};
  EXPECT_EQ(r.fired(r.update(36001)), 1u);
  EXPECT_EQ(r.fired(r.update(36002)), 0u);  // each coupling once
}

const std::string tracked = "StartWagonStateTracking ( TrainID ( 1 1 ) )";

// Wagon-state events, with tracking started at the start; the values the world gives per update.
std::vector<std::size_t> wagon_fires(const std::vector<std::string>& events,
                                     const std::vector<double>& values, bool track = true) {
  std::vector<std::string> all = events;
  all.push_back("ID ( 9 ) Action ( ActivityStarts ( ) ) Outcome ( " + (track ? tracked : std::string()) +
                " )");
  ActivityRun r(globals(all, player_service));
  r.start();
  std::vector<std::size_t> out;
  double t = 36000;
  for (double v : values) {
    r.world.values["BrakeCylinder"] = v;
    out.push_back(r.fired(r.update(t += 1)));
  }
  return out;
}

std::string wagon_event(int id, const std::string& tests) {
  return "ID ( " + std::to_string(id) + " ) Permanent ( 1 ) Action ( WagonState ( TrainID ( 1 1 ) " + tests +
         " ) )";
}

TEST(ActivityConditions, WagonStateEdgesNeedASampleBeforeAndOnlyTrackedTrainsAreTested) {
  const std::string inc = "IncPast ( WAGON BrakeCylinder 0 0 2 )";
  // The first sample only records.
  EXPECT_THAT(wagon_fires({wagon_event(1, inc)}, {3, 1, 3}), ElementsAre(0, 0, 1));
  EXPECT_THAT(wagon_fires({wagon_event(1, inc)}, {1, 3}, false), ElementsAre(0, 0));
  // Level tests; "any" joins by or; a test with fewer than five values is passed over.
  EXPECT_THAT(
      wagon_fires({wagon_event(1, "Above ( WAGON BrakeCylinder 0 0 2 ) Below ( WAGON BrakeCylinder 0 0 1 )")},
                  {3}),
      ElementsAre(0));
  EXPECT_THAT(wagon_fires({wagon_event(1,
                                       "Any ( ) Above ( WAGON BrakeCylinder 0 0 2 ) Below ( WAGON "
                                       "BrakeCylinder 0 0 1 )")},
                          {3}),
              ElementsAre(1));
  EXPECT_THAT(wagon_fires({wagon_event(1, "Any ( ) Above ( WAGON BrakeCylinder 0 0 )")}, {3}),
              ElementsAre(0));
  // Two triggers of one event with a test at the same child index share its last value: the
  // second sees the value the first just recorded, so it never sees an edge.
  EXPECT_THAT(wagon_fires({"ID ( 1 ) Permanent ( 1 ) Action ( WagonState ( TrainID ( 1 1 ) " + inc +
                           " ) WagonState ( TrainID ( 1 1 ) " + inc + " ) )"},
                          {1, 3}),
              ElementsAre(0, 0));
}

TEST(ActivityConditions, WagonIdsUnknownValuesAndUnknownTriggersPrintOnce) {
  ActivityRun r(globals({"ID ( 1 ) Action ( ActivityStarts ( ) ) Outcome ( " + tracked + " )",
                         wagon_event(2, "WagonNum ( 2 ) WagonID ( 5-6 ) Equal ( WAGON Sand 0 0 1 )"),
                         wagon_event(3, "WagonID ( 1-1-77 ) Equal ( WAGON Sand 0 0 1 )"),
                         "ID ( 4 ) Action ( Somewhere ( ) )", "ID ( 5 ) Action ( Somewhere ( ) )"},
                        player_service));
  r.start();
  EXPECT_THAT(r.update(36001), ElementsAre("activity: WagonState Sand not known here",
                                           "activity: condition somewhere not run yet"));
  EXPECT_THAT(r.world.calls, ElementsAre("value 1/1 2 Sand", "value 1/1 77 id Sand"));
  EXPECT_THAT(r.update(36002), ElementsAre());
}

}  // namespace
}  // namespace tarvelo::viewer
