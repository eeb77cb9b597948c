// What each outcome of a fired event does, to the runtime's own state or through the world.

#include <cmath>
#include <limits>
#include <sstream>

#include "activity_runtime_state.h"
#include "tarvelo/formats/signals/signal_config.h"
#include "tarvelo/formats/text/text_numbers.h"
#include "tarvelo/viewer/panels/activity_blocks.h"
#include "tarvelo/viewer/shell/text/text_table.h"
#include "tarvelo/viewer/train/activity/activity_records.h"

namespace tarvelo::viewer {

namespace {

// Below -1.5 the running event's service, up to -0.5 the global events, else the number.
std::uint32_t outcome_service(double value, std::uint32_t own) {
  // NaN would fail both comparisons below and reach the conversion, so it is caught first. For a
  // running event of service 5, the value -2 gives 5, -1 gives 0 and 7 gives 7.
  if (std::isnan(value)) return own;
  if (value < -1.5) return own;
  if (value < -0.5) return 0;
  return formats::saturate_to_u32(value);
}

std::string location_text(const ActivityLocation& at) {
  std::ostringstream out;
  out << at.tile_x << ' ' << at.tile_z << ' ' << at.x << ' ' << at.z;
  return out.str();
}

float as_float(double value, float fallback) {
  return std::isnan(value) ? fallback : formats::narrow_to_float(value);
}

}  // namespace

// Runs one outcome of a fired event. The result tells run_outcomes whether it may go straight on
// with the next outcome of the same list; only a suspension returns false. The list passed in is
// the caller's working copy, written back afterwards, so changes to its train or suspension last.
bool ActivityRuntime::run_action(PendingOutcomes& list, const formats::TextBlock& outcome,
                                 ActivityWorld& world) {
  Impl& s = *impl_;
  const std::string& name = outcome.name;
  const ActivityTrainId train = block_train_id(outcome, list.train);
  if (name == "suspend") {
    const double seconds = block_number(&outcome, 0, 0);
    // A positive number is a wait in seconds, which update counts down. Zero, a negative number or
    // NaN waits without end, until an activateevent outcome sets the suspension back to 0.
    list.suspended = seconds > 0 ? seconds : std::numeric_limits<double>::infinity();
    return false;
  }
  if (name == "showmessage" || name == "postmessage" || name == "showhint") {
    show_message(outcome);
  } else if (name == "setmainmenu") {
    s.main_menu = block_integer(&outcome, 0, -1);
    print("activity: menu " + std::to_string(s.main_menu));
    // The notice appears only if the activity has a menu of that number; the number itself is kept
    // either way, and -1 stands for none.
    if (const formats::ActivityMenu* menu = s.activity->find_menu_item(s.main_menu)) {
      s.notice_text = trf("A report is possible: F8 (%s)", menu->name.c_str());
      s.notice_time = 6;
    }
  } else if (name == "showactivitymenu") {
    // Without a number the current menu stays selected. The window opens only if that menu exists,
    // otherwise it is closed.
    s.main_menu = block_integer(&outcome, 0, s.main_menu);
    s.menu_open = s.activity->find_menu_item(s.main_menu) != nullptr;
  } else if (name == "enableevent" || name == "disableevent" || name == "activateevent" ||
             name == "increaseactivationlevel" || name == "setactivationlevel") {
    switch_events(list, outcome);
  } else if (name == "signaloverride") {
    const std::optional<ActivityLocation> at = read_activity_location(outcome.find_child("position"));
    if (at) {
      SignalOverrideRequest request;
      // With a cancel block the signal is let go, and the mode, aspect and draw state are not even
      // read. Each of these has its own flag, so the world can tell a given value from a default.
      request.hold = outcome.find_child("cancel") == nullptr;
      if (request.hold) {
        if (const std::string mode = formats::lower_copy(outcome.child_text("signalmode")); !mode.empty()) {
          request.mode_given = true;
          // Unknown mode words fall through to 0, but mode_given is still set for them.
          request.mode = (mode == "shunting" || mode == "shunt") ? 1
                         : mode == "failed"                      ? 2
                         : mode == "excluded"                    ? 3
                                                                 : 0;
        }
        // The name is taken from the second value, hence the size check. An unknown aspect name
        // leaves aspect_given unset.
        if (const formats::TextBlock* aspect = outcome.find_child("setaspect");
            aspect && aspect->values.size() >= 2)
          if (const auto known = formats::signal_aspect_from_name(aspect->values[1])) {
            request.aspect = static_cast<std::uint8_t>(*known);
            request.aspect_given = true;
          }
        if (const formats::TextBlock* draw = outcome.find_child("setdrawstate");
            draw && draw->values.size() >= 2) {
          request.draw_state = block_integer(draw, 1, 0);
          request.draw_state_given = true;
        }
      }
      if (world.set_signal_near(*at, request))
        print("activity: signal at " + location_text(*at) + (request.hold ? " held" : " let go"));
      else
        print("activity: SignalOverride: no signal at " + location_text(*at));
    }
  } else if (name == "assignservice") {
    const formats::TextBlock* id = outcome.find_child("newid");
    const double service = block_number(id, 0, -1);
    // Both numbers must be present. A NaN service fails the comparison too, so the outcome is then
    // skipped.
    if (id && id->values.size() >= 2 && service >= 0) {
      const double number = block_number(id, 1, 0);
      const std::uint32_t new_service = formats::saturate_to_u32(service);
      // A negative train number keeps the present one: train 2 of service 3 with the new id "7 -1"
      // becomes train 2 of service 7.
      const std::uint32_t new_train =
          (number < 0 || std::isnan(number)) ? train_of(list.train) : formats::saturate_to_u32(number);
      const ActivityTrainId old_id = list.train, new_id = activity_train(new_service, new_train);
      // The world renames the train first, then each place here that stores the old id follows. A
      // stale id in player_train, tracked_trains or the list would make later outcomes address a
      // train that no longer goes by it.
      world.reassign_train(old_id, new_id);
      if (s.player_train == old_id) s.player_train = new_id;
      if (s.tracked_trains.erase(old_id) != 0) s.tracked_trains.insert(new_id);
      // The old service is removed before start_service adds the new one. If both are the same
      // number, the service therefore still counts as started at the end.
      s.started_services.erase(list.service);
      list.train = new_id;
      print("activity: train " + std::to_string(service_of(old_id)) + " " + std::to_string(train_of(old_id)) +
            " is now service " + std::to_string(new_service) + "'s train " + std::to_string(new_train));
      // This can fire "onstart" events, which append to the pending list while run_outcomes is
      // walking it.
      start_service(new_service);
    }
  } else if (name == "releaseblockpoint" || name == "enableblockpoint") {
    if (outcome.values.size() >= 2) {
      const std::uint32_t service = outcome_service(block_number(&outcome, 0, 0), list.service);
      const std::int32_t block = block_integer(&outcome, 1, 0);
      const bool enable = name == "enableblockpoint";
      // Only enabling reads a distance; releasing passes 0.
      double distance = enable ? child_number(outcome, "distance", 0) : 0;
      if (std::isnan(distance)) distance = 0;
      world.set_block_point(service, block, enable, distance);
      print("activity: block point " + std::to_string(service) + " " + std::to_string(block) +
            (enable ? " enabled" : " released"));
    }
  } else if (name == "modifyvelocity") {
    // A missing or unreadable value is handed on as -1, separately for each of the three.
    world.set_train_parameters(train, as_float(block_number(&outcome, 0, -1), -1),
                               as_float(block_number(&outcome, 1, -1), -1),
                               as_float(block_number(&outcome, 2, -1), -1));
  } else if (name == "waithere") {
    const double seconds = block_number(&outcome, 0, 0);
    world.set_train_time_limit(train, std::isnan(seconds) ? 0 : seconds);
  } else if (name == "startwagonstatetracking") {
    // Tracking is switched on unless the enable block says 0, so the bare outcome starts it.
    if (block_integer(outcome.find_child("enable"), 0, 1) == 0)
      s.tracked_trains.erase(train);
    else
      s.tracked_trains.insert(train);
  } else if (name == "checkwagonstate") {
    check_wagon_events(train, world);
  } else if (name == "sendsoundtrigger") {
    world.send_sound_trigger(block_integer(&outcome, 0, -1), block_integer(&outcome, 1, 0),
                             {train, block_integer(outcome.find_child("num"), 0, 0), false});
  } else if (name == "modifywagons") {
    if (const formats::TextBlock* parameters = outcome.find_child("wagonparameters")) {
      for (const formats::ActivityWagonGroup& group : formats::parse_wagon_groups(*parameters)) {
        world.apply_car_range(train, group);
        // The group is applied first; keywords without an implementation are then reported once
        // per keyword for the whole run, not per train.
        for (const std::string& other : group.other_keywords)
          print_once("ModifyWagons " + other,
                     "activity: ModifyWagons " + console_text(other) + " not run yet");
      }
    }
  } else if (name == "successfullycompleteactivity") {
    end_activity(1);
  } else if (name == "activityfailed") {
    end_activity(2);
  } else {
    // An unknown outcome is reported once and skipped, and the list goes on with the next one.
    print_once(name, "activity: outcome " + console_text(name) + " not run yet");
  }
  return true;
}

// Handles the outcomes that act on other events. With fewer than two values the target is the
// running event and the first value is the level; otherwise the values are service, event id and
// level. So "2" means level 2 for the event itself, while "-1 12 2" means level 2 for global event
// 12.
void ActivityRuntime::switch_events(const PendingOutcomes& list, const formats::TextBlock& outcome) {
  Impl& s = *impl_;
  const std::string& name = outcome.name;
  std::uint32_t service = list.service;
  std::uint32_t id = list.definition->id;
  double level_value = 0;
  if (outcome.values.size() < 2) {
    level_value = block_number(&outcome, 0, 0);
  } else {
    service = outcome_service(block_number(&outcome, 0, 0), list.service);
    id = std::uint32_t(block_integer(&outcome, 1, 0));
    level_value = block_number(&outcome, 2, 0);
  }
  const std::int32_t level = std::isnan(level_value) ? 0 : formats::saturate_to_i32(level_value);
  // Indexes, not references: firing appends to the pending list, never to the events.
  for (std::size_t i = 0; i < s.events.size(); ++i) {
    RuntimeEvent& e = s.events[i];
    if (e.service != service || e.definition->id != id) continue;
    if (name == "enableevent" || name == "disableevent") {
      e.enabled = name == "enableevent";
      // Switching in either direction restarts the event's timer and forgets its last result, so a
      // permanent event whose condition already holds can fire again once enabled.
      e.timer_start = s.clock;
      e.last_result = false;
    } else if (name == "increaseactivationlevel") {
      // The sum is formed in double and then saturated: 2147483647 plus 1 stays at 2147483647
      // instead of overflowing.
      e.activation_level = formats::saturate_to_i32(double(e.activation_level) + double(level));
    } else if (name == "setactivationlevel") {
      e.activation_level = level;
    } else {
      bool resumed = false;
      // Activation first wakes the suspended lists of that event, which go on after their suspend
      // outcome. Only if there were none is the event fired afresh, and then it must be enabled
      // and not be the event now running, which would otherwise restart itself endlessly. The
      // activation level is not consulted here.
      for (PendingOutcomes& p : s.pending)
        if (p.definition == e.definition && p.suspended > 0) {
          p.suspended = 0;
          resumed = true;
        }
      if (!resumed && e.enabled && e.definition != list.definition) fire_event(e);
    }
  }
}

// Tests on demand the events that have a wagonstate trigger for the given train. A trigger that
// names no train stands for the default train of its event's service. No couplings are passed, and
// last_result is left alone, so the regular check in update keeps its own edge.
void ActivityRuntime::check_wagon_events(ActivityTrainId train, ActivityWorld& world) {
  Impl& s = *impl_;
  for (std::size_t i = 0; i < s.events.size(); ++i) {
    RuntimeEvent& e = s.events[i];
    if (!s.takes_part(e)) continue;
    const ActivityTrainId fallback = default_train(e.service);
    bool names = false;
    for (const formats::TextBlock& b : e.definition->action)
      if (b.name == "wagonstate" && block_train_id(b, fallback) == train) names = true;
    if (names && check_condition(e, world, {}, true)) fire_event(e);
  }
}

}  // namespace tarvelo::viewer
