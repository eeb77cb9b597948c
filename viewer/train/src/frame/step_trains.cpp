// The step of all trains: trains that meet are coupled or collide, resting standing trains
// sleep, traffic trains are driven, every local train steps and its events become sounds,
// counters and messages, broken couplers split their trains, and the traffic control advances.
#include <cmath>
#include <cstdio>

#include "core/train_model.h"
#include "tarvelo/simulation/traffic/traffic_driver.h"
#include "tarvelo/viewer/shell/text/text_table.h"
#include "tarvelo/viewer/train/frame/step_texts.h"

namespace tarvelo::viewer {
namespace {

constexpr float kWakeSpeed = 0.01f;
constexpr float kRestSpeed = 0.3f;
constexpr float kSleepAfter = 30.0f;  // seconds at rest
constexpr float kHeldSpeed = 0.05f;   // a held traffic train's wait runs down below this

float first_speed(const simulation::Train& train) {
  return train.cars().empty() ? 0.0f : std::abs(train.cars()[0].speed);
}

}  // namespace

void TrainModel::step_trains() {
  // Contacts: local trains first, then the remote ones, which are not tested among themselves.
  std::vector<simulation::Train*>& all = frame.empty_all_trains();
  std::vector<std::uint8_t> remote_flags;
  for (int pass = 0; pass < 2; ++pass)
    for (const Unit& unit : units)
      if (unit.train && unit.remote == (pass == 1)) {
        all.push_back(unit.train.get());
        remote_flags.push_back(pass == 1 ? 1 : 0);
      }
  for (const simulation::TrainContact& contact : simulation::collide_trains(all, remote_flags)) {
    if (contact.kind == static_cast<std::uint8_t>(simulation::TrainContactKind::coupled)) {
      const std::size_t joined =
          couple_units(contact.first, contact.second, contact.end == 1, contact.same_ends != 0);
      if (joined < units.size()) {
        windows.show_message(trf("coupled: %zu cars; the hoses and cocks by hand (the car menu at the joint)",
                                 units[joined].cars.size()));
        break;  // the Units have changed under the rest of the list
      }
    } else if (contact.kind == static_cast<std::uint8_t>(simulation::TrainContactKind::coupling_asked)) {
      ask_coupling(*contact.first, *contact.second, contact.end == 1, contact.same_ends != 0);
    } else if (contact.kind == static_cast<std::uint8_t>(simulation::TrainContactKind::hard_buffers)) {
      windows.show_message(collision_text(contact.force));
    } else {
      windows.show_message("buffers: the couplers are open or not automatic");
    }
  }

  for (Unit& unit : units) {
    if (unit.remote || !unit.train) continue;
    simulation::Train& train = *unit.train;
    const bool standing = unit.role == kRoleStanding;
    if (train.asleep()) {
      if (!standing || first_speed(train) > kWakeSpeed) {
        train.set_asleep(false);
        unit.standing_time = 0;
      }
    } else if (standing && train.network() && !train.any_derailed()) {
      unit.standing_time =
          first_speed(train) < kRestSpeed ? unit.standing_time + static_cast<float>(kStepSeconds) : 0.0f;
      if (unit.standing_time > kSleepAfter) train.set_asleep(true);
    } else {
      unit.standing_time = 0;
    }
  }

  std::vector<simulation::Train*>& placed = frame.empty_placed_trains();
  bool placed_listed = false;
  for (Unit& unit : units) {
    if (unit.role != kRoleAi || !unit.traffic_driver || !unit.train || !unit.train->network() ||
        unit.remote || !traffic_control)
      continue;
    if (!placed_listed) {
      for (const Unit& other : units)
        if (other.train && other.train->network()) placed.push_back(other.train.get());
      placed_listed = true;
    }
    const auto kind = static_cast<simulation::TrainCategory>(limit_category(unit));
    simulation::TargetPlan plan =
        simulation::plan_train_target(*unit.train, *traffic_control, route.signals(), speed_limits.get(),
                                      kind, *unit.traffic_driver, unit.station_wait, placed);
    if (unit.wait_time > 0) {
      plan.holding = true;
      if (first_speed(*unit.train) < kHeldSpeed) unit.wait_time -= kStepSeconds;
    }
    unit.traffic_driver->control(kStepSeconds, *unit.train, plan);
  }

  // One break a Unit: the first reported, since the split renumbers the cars behind it.
  std::vector<std::pair<std::size_t, std::uint64_t>> breaks;
  for (std::size_t m = 0; m < units.size(); ++m) {
    Unit& unit = units[m];
    if (unit.remote || !unit.train) continue;
    unit.train->step();
    bool broken = false;
    for (const simulation::TrainEvent& event : simulation::take_train_events(*unit.train)) {
      Car* car = event.car < unit.cars.size() ? &unit.cars[event.car] : nullptr;
      const auto kind = static_cast<simulation::TrainEventKind>(event.kind);
      step_counts.count(kind, m == 0);
      switch (kind) {
        case simulation::TrainEventKind::rail_joint:
          if (car) car->track_events.insert(car->track_events.end(), {0, 2});
          break;
        case simulation::TrainEventKind::node_change:
          if (car) car->track_events.push_back(1);
          break;
        case simulation::TrainEventKind::end_of_track:
          break;
        case simulation::TrainEventKind::coupler_overload:
          if (!broken) breaks.emplace_back(m, std::uint64_t{event.car} + 1);
          broken = true;
          break;
        case simulation::TrainEventKind::derailed:
          windows.show_message(derailment_text(event.car + 1, m == 0, network_game.on()));
          // On standard error, with the other log lines of the trains: a probe's answers own the
          // standard output.
          std::fprintf(stderr, "train %s: %s\n", unit.name.c_str(),
                       derailment_log_line(event.car + 1, m == 0, network_game.on()).c_str());
          std::fflush(stderr);
          break;
      }
    }
  }
  for (auto it = breaks.rbegin(); it != breaks.rend(); ++it) {
    split_unit(it->first, it->second, false, false);
    windows.show_message(
        trf("train damaged: the coupler behind car %zu broke", static_cast<std::size_t>(it->second)));
  }

  if (traffic_control) {
    all.clear();
    for (const Unit& unit : units)
      if (unit.train) all.push_back(unit.train.get());
    traffic_control->step(all);
  }
}

}  // namespace tarvelo::viewer
