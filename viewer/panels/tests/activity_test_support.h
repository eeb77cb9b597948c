/*
 * Turns short activity texts into parsed activities and runs them against a world that tests
 * control. A test builds the activity with globals() or activity_of(), hands it to an ActivityRun,
 * sets the fake world's answers, and then calls start() and update(). Each of these clears the
 * kept log lines, passes the world to the runtime and returns just what that call logged. The
 * world's answers stay in force between calls, except for the queued couplings and traffic, which
 * are handed over once.
 */
#pragma once
// Small activities written in the file's own notation, and a world that writes down each call
// and answers what the test sets.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tarvelo/formats/activities/activity.h"
#include "tarvelo/viewer/panels/activity_blocks.h"
#include "tarvelo/viewer/panels/activity_runtime.h"

namespace tarvelo::viewer::testing {

// An activity starting at 10:00 with the blocks given (GlobalEvents, Services, ActivityMenus ...).
inline std::shared_ptr<const formats::Activity> activity_of(const std::string& blocks) {
  // The blocks are appended after the closed header, so they have to be complete top-level blocks.
  // The start at 10:00 matches the default of 36000 seconds in ActivityRun::start().
  const std::string text =
      "SIMISA@@@@@@@@@@JINX0a0t______\r\n\r\nTr_Activity_Header ( Name ( \"Test run\" ) "
      "ActivityStarts ( 10:00 ) Duration ( 1:00 ) )\r\n" +
      blocks;
  auto a = std::make_shared<formats::Activity>(formats::parse_activity(text));
  return a;
}

// Global events: each "ID ( n ) ..." body in its own Event block.
inline std::shared_ptr<const formats::Activity> globals(const std::vector<std::string>& events,
                                                        const std::string& more = {}) {
  // With no events this still writes an empty GlobalEvents block, and the further blocks follow it
  // on a line of their own.
  std::string blocks = "GlobalEvents (";
  for (const std::string& e : events) blocks += " Event ( " + e + " )";
  return activity_of(blocks + " )\r\n" + more);
}

// Only player_drives, train_at_location, car_value and reassign_train add to the calls; the other
// methods leave no entry there.
struct FakeWorld final : ActivityWorld {
  std::vector<std::string> calls;
  std::map<ActivityTrainId, bool> at;
  std::map<std::string, double> values;  // by name as asked
  std::vector<TrainCoupling> couplings;
  std::vector<ActivityTrainId> traffic;

  bool player_drives(ActivityTrainId) override { return calls.push_back("drives"), false; }
  bool train_at_location(ActivityTrainId train, const ActivityLocation&, double radius,
                         std::string_view) override {
    calls.push_back("at " + std::to_string(radius));
    // The count is checked first so that asking about a train the test never set answers false
    // without adding it to the map.
    return at.count(train) != 0 && at[train];
  }
  ActivityCarValue car_value(const ActivityCarRef& car, std::string_view, std::string_view name, std::int32_t,
                             std::int32_t) override {
    // Car 3 of train 1 1, asked by car id for a value named speed, is written as "value 1/1 3 id
    // speed".
    calls.push_back("value " + std::to_string(service_of(car.train)) + "/" +
                    std::to_string(train_of(car.train)) + " " + std::to_string(car.car) +
                    (car.by_car_id ? " id " : " ") + std::string(name));
    // The lookup goes by name alone, so every car gives the same value. A name that was not set
    // gives a default ActivityCarValue.
    const auto it = values.find(std::string(name));
    return it == values.end() ? ActivityCarValue{} : ActivityCarValue{it->second, true};
  }
  // The exchange leaves the list empty, so a coupling is reported to the runtime once;
  // take_started_traffic works the same way.
  std::vector<TrainCoupling> take_train_events() override { return std::exchange(couplings, {}); }
  void reassign_train(ActivityTrainId from, ActivityTrainId to) override {
    calls.push_back("reassign " + std::to_string(service_of(from)) + " " + std::to_string(service_of(to)) +
                    " " + std::to_string(train_of(to)));
  }
  bool set_signal_near(const ActivityLocation&, const SignalOverrideRequest&) override { return false; }
  void send_sound_trigger(std::int32_t, std::int32_t, const ActivityCarRef&) override {}
  void apply_car_range(ActivityTrainId, const formats::ActivityWagonGroup&) override {}
  std::vector<ActivityTrainId> take_started_traffic() override { return std::exchange(traffic, {}); }
  void set_block_point(std::uint32_t, std::int32_t, bool, double) override {}
  void set_train_parameters(ActivityTrainId, float, float, float) override {}
  void set_train_time_limit(ActivityTrainId, double) override {}
};

// A runtime whose lines are kept.
struct ActivityRun {
  ActivityRuntime runtime;
  FakeWorld world;
  std::vector<std::string> lines;
  explicit ActivityRun(std::shared_ptr<const formats::Activity> activity) : runtime(std::move(activity)) {
    // The callback keeps the address of this object, so a run has to stay where it was
    // constructed.
    runtime.set_log([this](const std::string& line) { lines.push_back(line); });
  }
  // The lines of one call.
  std::vector<std::string> start(double t = 36000) {
    // Lines logged between calls, for instance while a message is closed, are dropped here as
    // well.
    lines.clear();
    runtime.start(t, world);
    return lines;
  }
  // The step dt is not worked out from t: a test that needs a clock to advance has to pass both.
  std::vector<std::string> update(double t, float dt = 0.1f) {
    lines.clear();
    runtime.update(dt, t, world);
    return lines;
  }
  std::size_t fired(const std::vector<std::string>& got) const {
    std::size_t n = 0;
    // Both parts are needed: a line about an event that carries no " at " is not a firing.
    for (const std::string& l : got)
      n += l.starts_with("activity: event ") && l.find(" at ") != std::string::npos;
    return n;
  }
};

// Player service 1 with train 1, so that train 1 1 is the player's.
inline const std::string player_service =
    "Services ( Service ( ID ( 1 ) Type ( Player ) ServiceTrains ( Train ( ID ( 1 ) ) ) ) )\r\n";

}  // namespace tarvelo::viewer::testing
