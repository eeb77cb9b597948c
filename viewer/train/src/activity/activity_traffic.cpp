// The activity's traffic, each frame: trains due start, block points whose conditions hold are
// released, the traffic trains' status every minute, and one train at most leaves.
#include <cmath>
#include <iomanip>
#include <iostream>
#include <sstream>

#include "activity/train_activity.h"
#include "core/train_model.h"
#include "roles/track_place.h"
#include "tarvelo/core/ascii.h"
#include "tarvelo/core/vfs.h"
#include "tarvelo/formats/activities/activity.h"
#include "tarvelo/simulation/track/track_network.h"
#include "tarvelo/simulation/track/track_traveller.h"
#include "tarvelo/viewer/train/activity/activity_clock.h"

namespace tarvelo::viewer {
namespace {

// An activity id holds the service in its low 32 bits and the train in its high 32:
// 0x0000000300000007 is train 3 of service 7.
std::uint32_t service_of(std::uint64_t id) { return static_cast<std::uint32_t>(id); }
std::uint32_t train_of(std::uint64_t id) { return static_cast<std::uint32_t>(id >> 32); }

// A negative wanted number stands for any.
bool matches(std::int32_t wanted, std::uint32_t actual) {
  return wanted < 0 || static_cast<std::uint32_t>(wanted) == actual;
}

// A positive finite value, else none.
std::optional<double> positive(double value) {
  if (!std::isfinite(value) || value <= 0) return std::nullopt;
  return value;
}

void log_traffic_train(const std::string& service, const std::string& consist, const std::string& text) {
  std::cout << "activity: traffic " << console_text(service) << " (" << console_text(consist) << "): " << text
            << std::endl;
}

}  // namespace

// Trains started in the first loop are already in model.units when the block points, the report
// and the removals are worked through, all against the one clock value read here.
void TrainActivity::run_traffic(TrainModel& model) {
  if (!activity_ || model.units.empty()) return;
  const double clock = model.day.time_of_day();
  report_waits(model);

  for (TrafficStart& entry : traffic_starts_) {
    // Reached covers the twelve hours after a time: at 10:00 a start at 09:00 is due and one at
    // 21:00 is not. A train whose removal time has also come is marked as started without ever
    // being built.
    if (entry.started || !activity_clock_reached(clock, entry.start_time)) continue;
    if (entry.has_remove_time && activity_clock_reached(clock, entry.remove_time))
      entry.started = 1;  // its time in the world has passed
    else
      start_traffic(model, entry);
  }

  for (ActivityBlockPoint& entry : block_points_) {
    if (entry.released || !entry.point || !model.traffic_control) continue;
    const formats::ActivityBlockPoint& point = *entry.point;
    const std::uint32_t key = block_point_key(static_cast<std::uint32_t>(entry.service), point.id);
    // A point that is not holding at the moment needs no release; it is not marked either, so its
    // conditions are looked at again once it holds.
    if (!model.traffic_control->block_point_holds(key)) continue;
    // The time alone is enough. The other two conditions need a train, so a point with neither of
    // them is done here until its time comes.
    bool holds = point.release_on_time && activity_clock_reached(clock, *point.release_on_time);
    if (!holds && !point.release_on_reach && !point.release_on_approach) continue;
    for (const ViewUnit& unit : model.units) {
      if (holds) break;
      if (!unit.activity_id || !unit.train) continue;
      // Traffic control knows a train by the simulation's id, while the conditions name it by
      // service and train; both are needed below.
      const std::uint64_t train = unit.train->id();
      const std::vector<simulation::TrafficStop>* stops = model.traffic_control->train_stops(train);
      const simulation::TrafficProgress* progress = model.traffic_control->progress(train);
      if (!stops || !progress || !progress->on_run) continue;
      const auto both_match = [&](std::pair<std::int32_t, std::int32_t> who) {
        // -2 stands for the point's own service, other negative numbers for any: on a point of
        // service 7, the pair -2, -1 matches every train of service 7.
        const std::int32_t service = who.first == -2 ? entry.service : who.first;
        return matches(service, service_of(*unit.activity_id)) &&
               matches(who.second, train_of(*unit.activity_id));
      };
      for (const simulation::TrafficStop& stop : *stops) {
        // Distances are measured along one run, so a stop can be compared with the train's
        // position only while both are on the same run.
        if (stop.point != key || stop.run != progress->run) continue;
        // Within 15 m of the point, 10 m of them the train's own room to stop.
        if (point.release_on_reach && both_match(*point.release_on_reach) &&
            progress->position >= stop.distance - 10.0 - 5.0)
          holds = true;
        // Approach is stricter than reach: the train must be standing held at this very point, not
        // just near it.
        if (point.release_on_approach && both_match(*point.release_on_approach) && progress->at_block_point &&
            progress->held_point == key)
          holds = true;
      }
    }
    if (!holds) continue;
    // Traffic control lets the trains go, and the flag keeps the conditions from being tested on
    // this entry again.
    model.traffic_control->set_block_point(key, 0, 0);
    entry.released = 1;
    std::cout << "activity: block point " << entry.service << ' ' << point.id << " released by its condition"
              << std::endl;
  }

  // The absolute difference also catches a clock that goes back: at midnight it falls from 86399
  // to 0, and without it the reports would stop until the next evening.
  if (std::fabs(clock - last_report_) >= 60) {
    last_report_ = clock;
    for (const ViewUnit& unit : model.units) {
      if (!unit.is_traffic || !unit.activity_id || !unit.train) continue;
      std::ostringstream line;
      line << std::fixed << std::setprecision(1);
      line << "traffic " << service_of(*unit.activity_id) << ' ' << train_of(*unit.activity_id) << ": "
           << std::fabs(first_car_speed(*unit.train)) << " m/s";
      const simulation::TrafficProgress* progress =
          model.traffic_control ? model.traffic_control->progress(unit.train->id()) : nullptr;
      const simulation::TracedPath* runs =
          model.traffic_control ? model.traffic_control->runs(unit.train->id()) : nullptr;
      if (progress && runs && progress->on_run && progress->run < runs->runs.size()) {
        // Runs count from 0 and are shown from 1. The test of the run against the list's size
        // above protects the index used here.
        line << ", leg " << progress->run + 1 << '/' << runs->runs.size() << " at " << progress->position
             << " of " << runs->runs[progress->run].length() << " m, way to " << progress->target;
        // A block point's key has the service in its upper 16 bits and the point in its lower 16:
        // 0x00070003 is shown as 7 3.
        if (progress->at_block_point)
          line << ", held by block point " << (progress->held_point >> 16) << ' '
               << (progress->held_point & 0xFFFF);
        else if (progress->target_junction != 0)
          line << ", junction " << progress->target_junction << " taken";
        if (progress->finished) line << ", at its end";
      } else {
        line << ", off its path";
      }
      std::cout << line.str() << std::endl;
    }
  }

  // Starts at 1 because the first unit is the one the player's cab belongs to; it is never taken
  // away here.
  for (std::size_t i = 1; i < model.units.size(); ++i) {
    const ViewUnit& unit = model.units[i];
    if (!unit.is_traffic || !unit.activity_id || !unit.train) continue;
    const std::uint64_t train = unit.train->id();
    const simulation::TrafficProgress* progress =
        model.traffic_control ? model.traffic_control->progress(train) : nullptr;
    const simulation::TracedPath* runs = model.traffic_control ? model.traffic_control->runs(train) : nullptr;
    const float finish = unit.driver_parameters ? unit.driver_parameters->end_speed : 0.0f;
    bool at_end = progress && progress->finished;
    // A train with an end speed comes to the end of its path still moving, so the last metre of
    // the last run counts as the end too: on a run of 1200 m, from 1199 m on.
    if (!at_end && progress && runs && progress->on_run && finish > 0 && progress->run < runs->runs.size() &&
        progress->run + 1 >= runs->runs.size())
      at_end = progress->position >= runs->runs[progress->run].length() - 1.0;
    const bool at_time = unit.has_removal_time && activity_clock_reached(clock, unit.removal_time);
    // The end of the path counts only with remove_at_end, the removal time in any case.
    if (!(at_end && unit.remove_at_end) && !at_time) continue;
    // A train due to go stays while it is within 1000 m of the player and is tested again each
    // frame; force_removal skips this.
    if (!unit.force_removal && model.distance_from_player(unit) < 1000) continue;
    std::cout << "activity: traffic " << service_of(*unit.activity_id) << ' ' << train_of(*unit.activity_id)
              << " (" << console_text(unit.name) << ") removed"
              << (at_time ? " at its remove time" : " at its path's end") << std::endl;
    // The log line above needs the unit, so it comes first. Removing changes model.units, which
    // makes unit and i stale: the loop must end here, and a second train due waits for the next
    // frame.
    model.remove_train(train);
    return;
  }
}

// Builds the train in a local unit and hands it to the model only once it stands on the track, so
// a failure leaves model.units as it was. The entry is marked first, which makes every early
// return final, except the one for a taken place.
void TrainActivity::start_traffic(TrainModel& model, TrafficStart& entry) {
  entry.started = 1;
  const formats::ActivityService* service =
      activity_ ? activity_->find_service(static_cast<std::uint32_t>(entry.service)) : nullptr;
  const formats::ActivityTrain* train =
      service ? service->find_train(static_cast<std::uint32_t>(entry.train)) : nullptr;
  if (!train) return;
  const auto log = [&](const std::string& text) { log_traffic_train(service->name, train->consist, text); };

  simulation::TrafficParams params;
  // Values the activity leaves out go in as 0, and params.check() below decides whether the set
  // can be used.
  params.max_speed = train->max_speed.value_or(0.0f);
  params.acceleration = train->acceleration.value_or(0.0f);
  params.deceleration = train->deceleration.value_or(0.0f);
  params.speed_factor = train->efficiency;
  params.end_speed = std::isfinite(train->finish_speed) ? train->finish_speed : 0.0f;
  params.route_limit = model.speed_limits ? model.speed_limits->default_limit() : -1.0f;
  params.ignore_signals = train->has_flag("IGNORE_SIGNALS");
  params.ignore_limits = train->has_flag("IGNORE_SPEED_LIMITS");
  // The activity's table replaces the default one as a whole; the two are not merged, and a table
  // given empty stays empty.
  if (activity_->traffic_limits) {
    params.curve_limits.clear();
    for (const formats::ActivityTrafficLimit& limit : *activity_->traffic_limits)
      params.curve_limits.emplace_back(limit.distance, limit.speed);
  } else {
    params.curve_limits = simulation::default_traffic_table();
  }
  if (const std::string error = params.check(); !error.empty()) return log(error);

  const formats::TrackPath* path = model.find_path(service->path);
  if (!path) return log("no path " + console_text(service->path));
  const std::optional<simulation::TrackLocation> start = model.path_start(*path);
  if (!start || !model.route.network()) return log("no track at its path's start");

  formats::ConsistDefinition consist =
      model.load_consist(train->consist).value_or(formats::ConsistDefinition{});
  // The second lookup is for a consist that gave neither cars nor an error; an error from the
  // first is reported as it is.
  if (consist.entries.empty() && consist.error.empty() && model.route.vfs())
    consist = formats::load_consist(*model.route.vfs(), train->consist);
  if (!consist.error.empty()) return log("consist: " + consist.error);
  if (consist.entries.empty()) return log("consist: no cars");

  ViewUnit unit;
  TrainModel::WagonStore store;
  if (std::string error = model.build_unit_cars(consist.name, consist.entries, unit, store); !error.empty())
    return log(error);

  // The path's start is where the rear goes, moved on by a positive start_offset; the front is the
  // train's length further. With an offset of 30 m and a train of 200 m the front stands 230 m
  // along.
  simulation::TrackTraveller rear(*model.route.network(), start->node, start->offset, start->forward);
  if (const std::optional<double> offset = positive(train->start_offset))
    rear.move(*offset, simulation::JunctionMode::plain, simulation::kNoHolder);
  simulation::TrackTraveller front = rear;
  front.move(unit.train->length(), simulation::JunctionMode::plain, simulation::kNoHolder);
  if (std::string error =
          put_train_at(*unit.train, model.route.network(), {front.node, front.offset, front.forward});
      !error.empty())
    return log(error);

  // Overlap can be tested only with the train in place, so a train that does not fit must give its
  // track up again before the unit is dropped.
  if (model.train_overlaps(*unit.train)) {
    unit.train->release_track();
    if (service->has_flag("CHECK_IF_BUSY")) {
      entry.started = 0;  // tried again each frame while its time lasts
      // Since the attempt is repeated each frame, waiting_told keeps the message to one.
      if (!entry.waiting_told) log("its place is taken; waiting for it to clear");
      entry.waiting_told = 1;
    } else {
      log("its place is taken");
    }
    return;
  }

  // No early return follows from here on: the stock passes to the model and the cars get their
  // numbers.
  model.consists.keep(std::move(store));
  model.consists.number(unit.cars);
  // Going through 32 unsigned bits first keeps a negative service number from spreading its sign
  // into the train's half.
  const std::uint64_t id = static_cast<std::uint32_t>(entry.service) |
                           (static_cast<std::uint64_t>(static_cast<std::uint32_t>(entry.train)) << 32);
  for (ViewCar& car : unit.cars) car.activity_id = id;
  unit.role = kRoleAi;
  unit.activity_id = id;
  for (const formats::ActivityWagonGroup& group : train->wagon_groups) unit.apply_car_parameters(group);
  // Any type other than freight, in any letter case, counts as 1; with none given the unit keeps
  // its default.
  if (!train->service_type.empty())
    unit.service_kind = core::to_lower_ascii(train->service_type) == "freight" ? 2 : 1;
  // An end speed overrides NO_REMOVE: the train would leave its path moving, so it is removed at
  // the end, and however near the player is.
  const bool finishes = params.end_speed > 0;
  unit.driver_parameters = params;
  unit.is_traffic = true;
  unit.remove_at_end = !service->has_flag("NO_REMOVE") || finishes;
  unit.force_removal = service->has_flag("FORCE_REMOVAL") || finishes;
  unit.has_removal_time = train->remove_time.has_value();
  unit.removal_time = train->remove_time.value_or(0);
  unit.reset_track_history();
  // unit is moved from here, so the rest works on the stored one. The driver parameters have to be
  // set by now, since attaching the controllers uses them.
  model.units.push_back(std::move(unit));
  ViewUnit& placed = model.units.back();
  model.attach_controllers(placed);
  // A path that cannot be resolved is only logged: the train is on the track already and stays
  // there.
  if (const std::string error = model.resolve_activity_path(placed, *service); !error.empty()) log(error);
  if (const std::optional<double> speed = positive(train->startup_speed))
    placed.train->add_speed(static_cast<float>(*speed));
  // Recorded for trains that really stand on the track; failed and waiting ones never get here.
  started_traffic_.push_back(id);
  std::cout << "activity: traffic " << console_text(service->name) << " (" << console_text(train->consist)
            << ", " << placed.cars.size() << " cars) on its path" << std::endl;
}

// Gives the train a new identity and, if the service changes with it, that service's path.
void TrainModel::train_on_path(std::uint64_t old, std::uint64_t now) {
  for (Unit& unit : units) {
    if (unit.activity_id != old) continue;
    unit.activity_id = now;
    // The cars carry the id themselves, and car_value looks them up by it when asked for a uid;
    // the unit's id alone would leave them under the old one.
    for (Car& car : unit.cars) car.activity_id = now;
    const formats::Activity* activity = activity_run.activity();
    // With the service unchanged only the train's number is new, and the path it follows still
    // holds.
    if (!activity || service_of(now) == service_of(old)) continue;
    const formats::ActivityService* service = activity->find_service(service_of(now));
    if (!service || service->path.empty() || unit.role == kRoleStanding) continue;
    // The new id stays even if this fails; the error only goes into the log line.
    const std::string error = resolve_activity_path(unit, *service);
    std::cout << "activity: train " << service_of(now) << ' ' << train_of(now) << " on the path of "
              << console_text(service->name) << (error.empty() ? "" : ": " + console_text(error))
              << std::endl;
  }
}

}  // namespace tarvelo::viewer
