// Whether an event's triggers hold: all of them at once, each asked of the runtime's own state or
// of the world.

#include <cmath>
#include <string_view>

#include "activity_runtime_state.h"
#include "tarvelo/formats/text/text_numbers.h"
#include "tarvelo/viewer/panels/activity_blocks.h"
#include "tarvelo/viewer/train/activity/activity_clock.h"
#include "tarvelo/viewer/train/activity/activity_records.h"

namespace tarvelo::viewer {

namespace {

constexpr double day = 86400;

// Seconds since the timer's start, across midnight.
double timer_seconds(double clock, double start) {
  // fmod keeps the sign of its first argument, so a start before midnight gives a negative
  // remainder. With start 86390 and clock 10 it is -86380, and adding a day gives 20 seconds.
  double since = std::fmod(clock - start, day);
  if (since < 0) since += day;
  return since;
}

// The first four tests compare a value with the one seen before and hold only at the change; the
// other six look at the current value alone.
enum class Test {
  inc_past,
  dec_past,
  set_to,
  set_not_to,
  equal,
  not_equal,
  above,
  above_or_equal,
  below,
  below_or_equal
};

struct TestName {
  std::string_view name;
  Test test;
};
constexpr TestName test_names[] = {
    {"incpast", Test::inc_past}, {"decpast", Test::dec_past},
    {"setto", Test::set_to},     {"setnotto", Test::set_not_to},
    {"equal", Test::equal},      {"notequal", Test::not_equal},
    {"above", Test::above},      {"aboveorequal", Test::above_or_equal},
    {"below", Test::below},      {"beloworequal", Test::below_or_equal},
};

// Matches the exact lower-case name. The pointer goes into the constant table, so it stays valid;
// null tells the caller that the child block is not a test.
const Test* test_of(std::string_view name) {
  for (const TestName& t : test_names)
    if (t.name == name) return &t.test;
  return nullptr;
}

bool is_edge(Test t) {
  return t == Test::inc_past || t == Test::dec_past || t == Test::set_to || t == Test::set_not_to;
}

// A NaN value fails all six comparisons, not_equal included.
bool level(Test t, double v, double thr) {
  switch (t) {
    case Test::equal:
      // Equality allows 0.001 either way because the values are floating point.
      return std::abs(v - thr) < 0.001;
    case Test::not_equal:
      return std::abs(v - thr) >= 0.001;
    case Test::above:
      return v > thr;
    case Test::above_or_equal:
      return v >= thr;
    case Test::below:
      return v < thr;
    case Test::below_or_equal:
      return v <= thr;
    default:
      return false;
  }
}

bool edge(Test t, double p, double v, double thr) {
  switch (t) {
    case Test::inc_past:
      // Reaching the threshold counts as passing it: with threshold 10, going from 9 to 10 holds,
      // and going on from 10 to 11 does not.
      return p < thr && thr <= v;
    case Test::dec_past:
      return p > thr && thr >= v;
    case Test::set_to:
      // Holds only on arrival at the threshold; a value that stays there does not hold again.
      return std::abs(p - thr) >= 0.001 && std::abs(v - thr) < 0.001;
    case Test::set_not_to:
      return std::abs(p - thr) < 0.001 && std::abs(v - thr) >= 0.001;
    default:
      return false;
  }
}

// "a-b-c" of three unsigned decimal numbers.
bool three_numbers(std::string_view text, std::uint32_t out[3]) {
  for (int i = 0; i < 3; ++i) {
    if (text.empty() || text.front() < '0' || text.front() > '9') return false;
    std::uint64_t v = 0;
    while (!text.empty() && text.front() >= '0' && text.front() <= '9') {
      // Clamping after each digit keeps v within 32 bits, so the next v * 10 cannot overflow 64
      // bits however long the number is.
      v = std::min<std::uint64_t>(v * 10 + std::uint64_t(text.front() - '0'), 0xFFFFFFFFu);
      text.remove_prefix(1);
    }
    out[i] = std::uint32_t(v);
    if (i < 2) {
      if (text.empty() || text.front() != '-') return false;
      text.remove_prefix(1);
    }
  }
  // Trailing text makes the whole id invalid, so "1-2-3x" is refused.
  return text.empty();
}

}  // namespace

// Asks the triggers in file order and stops at the first that does not hold, so a later wagonstate
// trigger neither looks up nor records values in that call. The checking flag matters only to
// wagonstate triggers.
bool ActivityRuntime::check_condition(RuntimeEvent& event, ActivityWorld& world,
                                      const std::vector<TrainCoupling>& couplings, bool checking) {
  const Impl& s = *impl_;
  const std::vector<formats::TextBlock>& triggers = event.definition->action;
  // Without this, an event with no triggers would pass the loop and count as fulfilled.
  if (triggers.empty()) return false;
  const ActivityTrainId fallback = default_train(event.service);
  for (const formats::TextBlock& t : triggers) {
    const std::string& name = t.name;
    bool holds = false;
    if (name == "activitystarts" || name == "onstart" || name == "onmenuselect" ||
        name == "onclosemessagebox") {
      // These names never hold when asked here; having their own branch keeps them out of the
      // message for unknown conditions below.
      holds = false;
    } else if (name == "playerboardstrain") {
      holds = formats::lower_copy(t.child_text("area")) != "exterior" &&
              world.player_drives(block_train_id(t, fallback));
    } else if (name == "reachlocation") {
      const std::optional<ActivityLocation> at = read_activity_location(t.find_child("location"));
      const ActivityTrainId train = block_train_id(t, fallback);
      double radius = child_number(t, "radius", 10);
      if (std::isnan(radius)) radius = 10;
      holds = at && world.train_at_location(train, *at, radius, t.child_text("reach"));
      const formats::TextBlock* not_above = t.find_child("speednotabove");
      const formats::TextBlock* not_below = t.find_child("speednotbelow");
      // Speed is asked for only once the train is in place. Both bounds are inclusive, and a speed
      // that cannot be read makes the condition fail.
      if (holds && (not_above || not_below)) {
        const ActivityCarValue speed = world.car_value({train, 0, false}, "WAGON", "Velocity", 0, 0);
        holds = speed.valid && !(not_above && speed.value > block_number(not_above, 0, 0)) &&
                !(not_below && speed.value < block_number(not_below, 0, 0));
      }
    } else if (name == "couplecars") {
      const formats::TextBlock* other = t.find_child("conjtrainid");
      if (other && other->values.size() >= 2) {
        const ActivityTrainId a = block_train_id(t, fallback);
        const ActivityTrainId b = activity_train(std::uint32_t(block_integer(other, 0, 0)),
                                                 std::uint32_t(block_integer(other, 1, 0)));
        // The pair matches in either order, since a coupling may name the two trains the other way
        // round.
        for (const TrainCoupling& c : couplings)
          if ((c.first == a && c.second == b) || (c.first == b && c.second == a)) holds = true;
      }
    } else if (name == "wagonstate") {
      holds = check_wagon_state(event, t, fallback, world, checking);
    } else if (name == "activateontime") {
      const std::optional<std::int32_t> at =
          t.values.empty() ? std::nullopt : formats::parse_clock_time(t.values.front());
      holds = at && activity_clock_reached(s.clock, *at);
    } else if (name == "activatebytimer") {
      double seconds = block_number(&t, 0, 0);
      if (std::isnan(seconds)) seconds = 0;
      // A missing or NaN duration counts as 0, which holds at once because the elapsed time is
      // never negative.
      holds = timer_seconds(s.clock, event.timer_start) >= seconds;
    } else {
      // An unknown condition leaves holds false, so the event cannot be fulfilled through it.
      print_once(name, "activity: condition " + console_text(name) + " not run yet");
    }
    if (!holds) return false;
  }
  return true;
}

// Evaluates the test children of one wagonstate trigger on a single car and joins them with "and",
// or with "or" when an "any" child is present. With checking set, edge tests record their values
// but cannot hold, while level tests work as usual.
bool ActivityRuntime::check_wagon_state(RuntimeEvent& event, const formats::TextBlock& trigger,
                                        ActivityTrainId fallback, ActivityWorld& world, bool checking) {
  const ActivityTrainId train = block_train_id(trigger, fallback);
  // Outside a checking call, a train that is not in tracked_trains fails before any value is read
  // or recorded.
  if (!checking && impl_->tracked_trains.count(train) == 0) return false;
  ActivityCarRef car{train, block_integer(trigger.find_child("wagonnum"), 0, 0), false};
  std::uint32_t numbers[3];
  // A well-formed wagonid replaces both the train and the car number read above: "0-12-3" means
  // car 3 of train 0, 12, with the reference's last flag set. A malformed one leaves the earlier
  // reference in place.
  if (const std::string id = trigger.child_text("wagonid"); !id.empty() && three_numbers(id, numbers))
    car = {activity_train(numbers[0], numbers[1]),
           std::int32_t(std::min<std::uint32_t>(numbers[2], 0x7FFFFFFF)), true};
  const bool any = trigger.find_child("any") != nullptr;
  // joined starts at the neutral value of its operator, true for "and" and false for "or".
  // computed keeps a trigger without usable tests from holding through that initial true.
  bool computed = false, joined = !any;
  for (std::size_t i = 0; i < trigger.children.size(); ++i) {
    const formats::TextBlock& c = trigger.children[i];
    const Test* test = test_of(c.name);
    // Children that are not tests, such as trainid, are passed over here. A test needs five
    // values: the first four select the car value and the fifth is the threshold.
    if (!test || c.values.size() < 5) continue;
    const std::string& value_name = c.values[1];
    const ActivityCarValue answer =
        world.car_value(car, c.values[0], value_name, block_integer(&c, 2, 0), block_integer(&c, 3, 0));
    // One unknown value fails the whole trigger, even with "any" and an earlier test that held.
    if (!answer.valid) {
      print_once("WagonState " + value_name,
                 "activity: WagonState " + console_text(value_name) + " not known here");
      return false;
    }
    double thr = block_number(&c, 4, 0);
    if (std::isnan(thr)) thr = 0;
    const double v = answer.value;
    bool result = false;
    if (is_edge(*test)) {
      const auto previous = event.previous_values.find(i);
      const bool had = previous != event.previous_values.end();
      const double p = had ? previous->second : 0;
      // The new value is stored after the old one is copied out and whatever the result, so the
      // next call compares against it. With incpast 5 and readings 4, 6, 6, the first only
      // records, the second holds and the third does not.
      event.previous_values[i] = v;
      result = had && !checking && edge(*test, p, v, thr);
    } else {
      result = level(*test, v, thr);
    }
    computed = true;
    // The loop does not stop once the outcome is settled, because later edge tests must still
    // record their values.
    joined = any ? (joined || result) : (joined && result);
  }
  return computed && joined;
}

}  // namespace tarvelo::viewer
