// The activity runtime's frame: one update over 2000 taking-part events, each with a
// reachlocation and a wagonstate trigger, against a world of constant answers; and the same
// trigger blocks walked once with the same name comparisons, number readings and world calls,
// written inline; the two in turn.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include "bench_in_turn.h"
#include "tarvelo/formats/activities/activity.h"
#include "tarvelo/formats/text/text_numbers.h"
#include "tarvelo/viewer/panels/activity_blocks.h"
#include "tarvelo/viewer/panels/activity_runtime.h"

namespace {

using namespace tarvelo;

// The start event that many_events() puts in front is not counted, so the text holds 2001 events.
constexpr int kEvents = 2000;

// The train stands at every place, still; its brake cylinder never passes the threshold, so
// every trigger is asked and no event fires.
struct ConstantWorld final : viewer::ActivityWorld {
  bool player_drives(viewer::ActivityTrainId) override { return false; }
  bool train_at_location(viewer::ActivityTrainId, const viewer::ActivityLocation& at, double radius,
                         std::string_view) override {
    // True for every event here, as x runs from 0.5 to 1999.5, yet the answer still depends on the
    // location and radius that the caller has read.
    return at.x < radius + 1e9;
  }
  viewer::ActivityCarValue car_value(const viewer::ActivityCarRef&, std::string_view, std::string_view name,
                                     std::int32_t, std::int32_t) override {
    // Names are told apart by length alone: any other name of eight letters would also read 0.
    // "BrakeCylinder" has 13 and reads 1, below the events' threshold of 10.
    return {name.size() == 8 ? 0.0 : 1.0, true};  // "Velocity" 0, the rest 1
  }
  // No train events, no started traffic and empty setters: nothing that is asked or sent changes
  // the world, so its answers are the same at every update.
  std::vector<viewer::TrainCoupling> take_train_events() override { return {}; }
  void reassign_train(viewer::ActivityTrainId, viewer::ActivityTrainId) override {}
  bool set_signal_near(const viewer::ActivityLocation&, const viewer::SignalOverrideRequest&) override {
    return false;
  }
  void send_sound_trigger(std::int32_t, std::int32_t, const viewer::ActivityCarRef&) override {}
  void apply_car_range(viewer::ActivityTrainId, const formats::ActivityWagonGroup&) override {}
  std::vector<viewer::ActivityTrainId> take_started_traffic() override { return {}; }
  void set_block_point(std::uint32_t, std::int32_t, bool, double) override {}
  void set_train_parameters(viewer::ActivityTrainId, float, float, float) override {}
  void set_train_time_limit(viewer::ActivityTrainId, double) override {}
};

// Writes the activity as text and parses it, so each call gives a separate copy. Event 1 acts at
// the activity's start and asks for wagon state tracking of train 1 1, the train that the triggers
// of events 2 to 2001 name. Those differ only in their id and the location's x.
std::shared_ptr<const formats::Activity> many_events() {
  std::string text =
      "SIMISA@@@@@@@@@@JINX0a0t______\r\n\r\nTr_Activity_Header ( Name ( \"Bench\" ) ActivityStarts ( 10:00 "
      ") "
      ")\r\nServices ( Service ( ID ( 1 ) Type ( Player ) ServiceTrains ( Train ( ID ( 1 ) ) ) ) )\r\n"
      "GlobalEvents ( Event ( ID ( 1 ) Action ( ActivityStarts ( ) ) Outcome ( StartWagonStateTracking ( "
      "TrainID ( 1 1 ) ) ) )\r\n";
  for (int i = 0; i < kEvents; ++i)
    text +=
        "Event ( ID ( " + std::to_string(i + 2) +
        " ) Permanent ( 1 ) Action ( ReachLocation ( Location ( 0 0 " + std::to_string(i) +
        ".5 2 -30 ) TrainID ( 1 1 ) Radius ( 150 ) Reach ( wagon_all ) SpeedNotAbove ( 0.5 ) ) WagonState ( "
        "TrainID ( 1 1 ) WagonNum ( 0 ) Above ( WAGON BrakeCylinder 0 0 10 ) ) ) )\r\n";
  return std::make_shared<const formats::Activity>(formats::parse_activity(text + ")\r\n"));
}

// The leading number of a value as strtod reads it; the fallback when nothing converts.
double number(const formats::TextBlock* b, std::size_t i, double fallback) {
  // A null block gives the fallback too, so the result of find_child can be passed straight in: a
  // trigger without a radius block gets 10.
  if (!b || i >= b->values.size()) return fallback;
  std::size_t used = 0;
  const double v = formats::c_strtod(b->values[i], &used);
  return used ? v : fallback;
}

// The same trigger blocks walked once, inline: the events whose triggers all hold.
int plain_walk(const formats::Activity& activity, ConstantWorld& world) {
  const viewer::ActivityTrainId player = viewer::activity_train(1, 1);
  int holding = 0;
  for (const formats::ActivityEvent& e : activity.events) {
    // An event without triggers does not hold. The loop below stops at the first trigger that
    // fails, so the order of the blocks decides how much is asked of the world.
    bool holds = !e.action.empty();
    for (const formats::TextBlock& t : e.action) {
      if (!holds) break;
      if (t.name == "reachlocation") {
        const formats::TextBlock* id = t.find_child("trainid");
        const viewer::ActivityTrainId train =
            id && id->values.size() >= 2
                ? viewer::activity_train(std::uint32_t(number(id, 0, 0)), std::uint32_t(number(id, 1, 0)))
                : player;
        const formats::TextBlock* l = t.find_child("location");
        // A location needs all five values, two whole numbers and three coordinates. With fewer
        // the trigger fails, and the continue leads to the break at the top of the loop.
        if (!l || l->values.size() < 5) {
          holds = false;
          continue;
        }
        const viewer::ActivityLocation at{formats::saturate_to_i32(number(l, 0, 0)),
                                          formats::saturate_to_i32(number(l, 1, 0)), number(l, 2, 0),
                                          number(l, 3, 0), number(l, 4, 0)};
        const double radius = number(t.find_child("radius"), 0, 10);
        const std::string reach = t.child_text("reach");
        holds = world.train_at_location(train, at, radius, reach);
        const formats::TextBlock* above = t.find_child("speednotabove");
        // The speed is asked for only once the location holds. Here 0 <= 0.5, so the walk goes on
        // to the wagonstate trigger and each event costs two world calls for the car's values.
        if (holds && above) {
          const viewer::ActivityCarValue v = world.car_value({train, 0, false}, "WAGON", "Velocity", 0, 0);
          holds = v.valid && v.value <= number(above, 0, 0);
        }
      } else if (t.name == "wagonstate") {
        const formats::TextBlock* id = t.find_child("trainid");
        const viewer::ActivityTrainId train =
            id && id->values.size() >= 2
                ? viewer::activity_train(std::uint32_t(number(id, 0, 0)), std::uint32_t(number(id, 1, 0)))
                : player;
        const viewer::ActivityCarRef car{
            train, formats::saturate_to_i32(number(t.find_child("wagonnum"), 0, 0)), false};
        // Nothing else uses this text; the call keeps the compiler from dropping the look-up, so
        // its cost stays in the walk.
        benchmark::DoNotOptimize(t.child_text("wagonid"));
        // all_true starts true, so computed has to show that at least one comparison was made;
        // without it a trigger with no usable "above" block would hold.
        bool any_true = false, all_true = true, computed = false;
        for (const formats::TextBlock& c : t.children) {
          if (c.name != "above" || c.values.size() < 5) continue;
          const viewer::ActivityCarValue v =
              world.car_value(car, c.values[0], c.values[1], formats::saturate_to_i32(number(&c, 2, 0)),
                              formats::saturate_to_i32(number(&c, 3, 0)));
          // The values are a type, a name, two numbers and the threshold: "WAGON BrakeCylinder 0 0
          // 10" compares 1 > 10, which is false. An invalid answer counts as false too.
          const bool r = v.valid && v.value > number(&c, 4, 0);
          computed = true;
          any_true = any_true || r;
          all_true = all_true && r;
        }
        // With an "any" child one true comparison is enough, otherwise all must be true. The
        // events here have one comparison and it fails, so plain_walk returns 0.
        holds = computed && (t.find_child("any") ? any_true : all_true);
      } else {
        // A trigger of any other name fails its event.
        holds = false;
      }
    }
    holding += holds;
  }
  return holding;
}

// The update and the plain walk, in turn.
void BM_update_and_walk(benchmark::State& state) {
  viewer::ActivityRuntime runtime(many_events());
  // The runtime's messages go to a function that drops them, so no output is timed.
  runtime.set_log([](const std::string&) {});
  ConstantWorld world;
  // 36000 s is 10:00, the start time in the activity's header. The runtime is started once, before
  // the first update and outside the timed work.
  runtime.start(36000, world);
  double t = 36000;
  // The walk has its own parsed copy of the same text and shares no blocks with the runtime.
  const std::shared_ptr<const formats::Activity> activity = many_events();
  // The clock moves on by the same 0.02 s that is passed as the frame's length, so the two agree
  // from update to update.
  bench::in_turn(
      state, "update_ns", [&] { runtime.update(0.02f, t += 0.02, world); }, "plain_walk_ns",
      [&] { benchmark::DoNotOptimize(plain_walk(*activity, world)); });
  state.SetItemsProcessed(state.iterations() * kEvents);
}
BENCHMARK(BM_update_and_walk)->Name("update_and_walk")->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
