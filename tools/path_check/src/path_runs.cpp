/*
 * Drives trains over the given paths in fixed steps, reports trouble as it happens and ends with a
 * summary per train. After placing the trains, drive_path repeats one tick: plan and work the
 * handles of each train, settle contacts, move the trains, step traffic control and then signals,
 * report signals passed at danger, and retire trains that have arrived. The vector trains owns
 * them to the end, while list holds those still on the track and is what contacts, traffic and
 * signals are given. Traffic control and signals outlive the run, so a train has to leave the
 * track on arrival or with its summary.
 */
#include "path_runs.h"

#include "tarvelo/core/speed_units.h"
#include "tarvelo/formats/route/path_file.h"
#include "tarvelo/formats/signals/signal_config.h"
#include "tarvelo/formats/stock/consist.h"
#include "tarvelo/formats/stock/consist_stock.h"
#include "tarvelo/simulation/signals/signal_system.h"
#include "tarvelo/simulation/track/speed_limits.h"
#include "tarvelo/simulation/track/track_network.h"
#include "tarvelo/simulation/traffic/path_tracing.h"
#include "tarvelo/simulation/traffic/traffic_control.h"
#include "tarvelo/simulation/trains/keyboard_controller.h"
#include "tarvelo/simulation/trains/train.h"
#include "tarvelo/simulation/trains/train_contacts.h"
#include "tarvelo/simulation/trains/train_event.h"
#include "tarvelo/tools/path_check.h"
#include "tarvelo/tools/printf_text.h"

#include <algorithm>
#include <cmath>
#include <ostream>

namespace tarvelo::tools {

namespace {

// Has to match the 0.05 s that step_count divides by and that plan_path_target counts its waits
// in; otherwise a run would not last the seconds asked for.
constexpr double kStep = 0.05;
constexpr size_t kLastLines = 12;

simulation::TrainCategory category_of(const PathTrain& t) {
  return t.freight ? simulation::TrainCategory::freight : simulation::TrainCategory::passenger;
}

double speed_of(const simulation::Train& train) {
  return train.cars().empty() ? 0.0 : std::fabs(train.cars().front().speed);
}

const char* aspect_name(int aspect) {
  return formats::signal_aspect_name(static_cast<formats::SignalAspect>(std::clamp(aspect, 0, 9)));
}

std::string cut(std::string text, size_t most) {
  if (text.size() > most) text.resize(most);
  return text;
}

// Built, resolved, traced and placed, or dropped with its line.
std::unique_ptr<PathTrain> place_train(const PathRunContext& c, const formats::TrackPath& path, int number,
                                       std::ostream& out) {
  auto t = std::make_unique<PathTrain>();
  t->label = path.path_name + (number == 1 ? " ahead" : "") + " " + path.name;
  if (const std::string error = make_consist_train(c.vfs, c.consist, *t); !error.empty()) {
    out << printf_text("  %s: %s\n", path.name.c_str(), error.c_str());
    return nullptr;
  }
  c.error.clear();
  const simulation::RoutePath resolved = simulation::resolve_path(c.network, path, &c.error);
  if (!resolved.valid) {
    out << printf_text("  %s: %s\n", path.name.c_str(), c.error.c_str());
    return nullptr;
  }
  simulation::TracedPath traced = simulation::trace_path(c.network, resolved);
  if (!traced.error.empty() || traced.runs.empty()) {
    out << printf_text("  %s: %s\n", path.name.c_str(), traced.error.c_str());
    return nullptr;
  }
  const simulation::TrackRun& first = traced.runs.front();
  // With a 200 m train and 500 m of following distance, the plain train goes to 200 m and the one
  // ahead to 700 m; on a first run of 600 m the latter is cut to 600 m.
  const double along = std::min(t->train->length() + (number == 1 ? c.following : 0.0), first.length());
  // Each placement says its own reason, never one left from an earlier train.
  c.error.clear();
  const auto at = first.location_at(along);
  if (!at || !t->train->put_on_track(&c.network, at->node, at->offset, at->forward, &c.error)) {
    out << printf_text("  %s: cannot place: %s\n", path.name.c_str(), c.error.c_str());
    return nullptr;
  }
  t->driver = std::make_unique<PathDriver>();
  t->driver->handles = simulation::make_keyboard_controller(*t->train, std::numeric_limits<uint64_t>::max());
  c.traffic.assign(t->train->id(), path, std::move(traced));
  return t;
}

void report_passed_signal(const PathRunContext& c, PathTrain& t, const simulation::PassedSignal& event,
                          std::ostream& out) {
  ++t.passed_at_danger;
  const simulation::TrafficProgress* p = c.traffic.progress(t.train->id());
  const bool known = event.signal >= 0 && static_cast<size_t>(event.signal) < c.signals.signals.size();
  const uint32_t uid = known ? c.signals.signals[event.signal].placement.uid : 0;
  out << printf_text(
      "    %s passed signal object %u (UiD %u) at %s, %.0f km/h, at %.0f m, way reserved to %.0f m\n",
      t.label.c_str(), static_cast<uint32_t>(event.signal), uid, aspect_name(event.aspect),
      core::kmh_of(double(speed_of(*t.train))), p ? p->position : -1.0, p ? p->target : -1.0);
  if (known) {
    for (const uint32_t h : c.signals.signals[event.signal].heads) {
      if (h >= c.signals.heads.size()) continue;
      const simulation::SignalHead& head = c.signals.heads[h];
      out << printf_text("      head %u %s: now %s, block %d, route %d\n", h,
                         head.type ? head.type->name.c_str() : "?", aspect_name(head.aspect_index()),
                         c.signals.block_state(h, 0), c.signals.route_set(h, 0));
    }
  }
  for (const std::string& line : t.last_lines) out << "      " << line << '\n';
  // Cross-check of the train's position: a traveller is sent from the rear over the train's
  // length. A large distance means that this walk does not lead to where the front is.
  const auto rear = t.train->rear();
  const auto front = t.train->front();
  if (rear && front) {
    simulation::TrackTraveller moved = *rear;
    moved.move(t.train->length(), simulation::JunctionMode::plain, simulation::kNoHolder);
    out << printf_text("      rear + length lands %.2f m from the front\n",
                       moved.pose().distance_to(front->pose().position()));
  }
}

void report_derailment(const PathRunContext& c, const PathTrain& t, uint32_t index, std::ostream& out) {
  const auto cars = t.train->cars();
  if (index >= cars.size()) return;
  const simulation::TrainCar& car = cars[index];
  const simulation::TrafficProgress* p = c.traffic.progress(t.train->id());
  const double v = std::fabs(car.speed);
  const double r = car.curve_radius;
  // The force that holds the car in the curve, in kN: 80000 kg at 20 m/s on a 400 m radius gives
  // 80 kN. Without a radius it is 0.
  const double force = r > 0 ? car.mass() * v * v / r / 1000 : 0.0;
  out << printf_text(
      "    derailment: car %u, %.0f km/h, curve radius %.0f m, kind %d, at %.0f m of the leg; m v^2/R %.0f "
      "kN vs "
      "DerailRailForce %.0f kN\n",
      index + 1, core::kmh_of(double(v)), r, int{car.derailed}, p ? p->position : -1.0, force,
      car.type ? car.type->derail_rail_force / 1000 : 0.0);
}

std::string leg_text(const PathRunContext& c, const PathTrain& t) {
  const uint64_t id = t.train->id();
  const simulation::TrafficProgress* p = c.traffic.progress(id);
  const simulation::TracedPath* runs = c.traffic.runs(id);
  if (!p || !runs) return "-";
  const double length = p->run < runs->runs.size() ? runs->runs[p->run].length() : 0.0;
  std::string leg = cut(printf_text("leg %zu/%zu at %.0f of %.0f m%s", static_cast<size_t>(p->run + 1),
                                    runs->runs.size(), p->position, length, p->finished ? ", ARRIVED" : ""),
                        199);
  if (!p->finished && p->waits) leg += ", waits at junction " + std::to_string(p->target_junction);
  return leg;
}

void leave_track(const PathRunContext& c, PathTrain& t) {
  c.traffic.remove_train(t.train->id());
  t.train->release_track();
}

// A train at the end of its path leaves the track, as traffic does in the simulator: standing
// there it would hold the last block for good, and a second train on the same path could
// never finish.
void retire(const PathRunContext& c, PathTrain& t, std::vector<simulation::Train*>& list) {
  // Leg and kilometre are taken first: leave_track removes the traffic entry and the track
  // position they are read from.
  t.retired_leg = leg_text(c, t);
  t.retired_km = c.limits.ordinate(*t.train);
  leave_track(c, t);
  // Out of list, so the other trains no longer see it ahead or touch it; the object stays in
  // trains for the summary.
  std::erase(list, t.train.get());
  t.retired = true;
}

void summarise(const PathRunContext& c, PathTrain& t, std::ostream& out) {
  const std::string leg = t.retired ? t.retired_leg : leg_text(c, t);
  const std::optional<double> km = t.retired ? t.retired_km : c.limits.ordinate(*t.train);
  if (km) out << printf_text("    at km %.3f\n", *km);
  out << printf_text(
      "  %-14s %s; ran %.0f m, top %.0f km/h, worst over the limit %+.1f km/h, %zu stops, %zu signals passed "
      "at "
      "danger%s\n",
      t.label.c_str(), leg.c_str(), t.distance_run, core::kmh_of(double(t.top_speed)),
      core::kmh_of(double(t.worst_excess)), t.stops, t.passed_at_danger,
      t.train->any_derailed() ? ", DERAILED" : "");
  // A train that did not arrive is still registered here; left so, it would keep its entry in the
  // traffic control that the next path's run uses too.
  if (!t.retired) leave_track(c, t);
}

}  // namespace

// Defined here, where Train is a complete type: the header only declares it, and the unique_ptr
// needs the full type to delete it. Members go in reverse order, so the train is destroyed before
// the cars it points into.
PathTrain::~PathTrain() = default;

std::string make_consist_train(const core::Vfs& vfs, const std::string& consist, PathTrain& t) {
  const formats::ConsistDefinition definition = formats::load_consist(vfs, consist);
  if (!definition.error.empty()) return "consist: " + definition.error;
  std::vector<simulation::Train::CarSpec> specs;
  for (const auto& entry : definition.entries) {
    // The deque keeps its elements in place as it grows at the end, so the pointers handed to
    // specs stay valid; a vector could move them.
    t.cars.push_back(formats::load_entry_stock(vfs, entry));
    if (!t.cars.back().error.empty())
      return formats::entry_name_as_written(entry) + ": " + t.cars.back().error;
    // One carriage is enough to make it a passenger train, which decides the category its speed
    // limits are looked up for.
    if (t.cars.back().type == formats::WagonType::carriage) t.freight = false;
    specs.push_back({&t.cars.back(),
                     static_cast<uint8_t>(entry.flip ? 1 : 0),
                     entry.has_hand_brake_percent ? entry.hand_brake_percent / 100 : 0.0f,
                     {}});
  }
  // The defaults: one coupler step, breaks and derailments on, built-in brakes, the simple swing.
  const simulation::TrainSettings settings;
  t.train = std::make_unique<simulation::Train>(std::move(specs), settings);
  return {};
}

void drive_path(const PathRunContext& c, const std::vector<const formats::TrackPath*>& paths,
                std::ostream& out) {
  std::vector<std::unique_ptr<PathTrain>> trains;
  for (const formats::TrackPath* path : paths) {
    for (int number = 0; number < (c.following > 0 ? 2 : 1); ++number)
      if (auto t = place_train(c, *path, number, out)) trains.push_back(std::move(t));
  }
  std::vector<simulation::Train*> list;
  for (const auto& t : trains) list.push_back(t->train.get());
  // One step before the loop lets the first plans work from current progress and signal states.
  // Traffic goes before signals, here and in the loop, as the signals' callback asks it for the
  // distance left.
  c.traffic.step(list);
  c.signals.step(list, kStep);

  size_t contacts = 0;
  const uint64_t steps = step_count(c.seconds);
  for (uint64_t s = 0; s < steps; ++s) {
    // Stays true when no train is still under way: a derailed train counts as done, and so does
    // one without progress. With no train placed at all, the run ends after one tick.
    bool finished = true;
    for (const auto& t : trains) {
      if (t->retired) continue;
      const simulation::TrafficProgress* p = c.traffic.progress(t->train->id());
      // All plans are made before any train moves, so each sees the others at the same moment.
      const PathTarget target =
          plan_path_target(*t->train, c.traffic, &c.signals, c.limits, category_of(*t), t->waiting, list);
      const double speed = speed_of(*t->train);
      if (p && p->on_run && !p->finished && !t->train->any_derailed()) {
        finished = false;
        t->top_speed = std::max(t->top_speed, speed);
        const simulation::SpeedLimit limit = c.limits.evaluate(*t->train, category_of(*t), 3000);
        // Without a positive limit nothing is compared. The excess starts at 0 and keeps the
        // largest: 21.5 m/s under a limit of 20 m/s gives 1.5 m/s, shown as +5.4 km/h.
        if (limit.current > 0) t->worst_excess = std::max(t->worst_excess, speed - limit.current);
      }
      t->driver->step(kStep, *t->train, target);
      const simulation::NextSignal next = c.signals.train_state(*t->train);
      t->last_lines.push_back(
          cut(printf_text("next signal %u at %.1f m: %s; speed %.1f km/h, stop in %.0f m, "
                          "target %.0f km/h",
                          static_cast<uint32_t>(next.signal), next.distance,
                          next.valid ? aspect_name(next.aspect) : "-", core::kmh_of(double(speed)),
                          target.stop_distance, core::kmh_of(double(t->driver->aimed_speed))),
              159));
      if (t->last_lines.size() > kLastLines) t->last_lines.pop_front();
    }
    contacts += simulation::collide_trains(list, {}).size();
    for (const auto& t : trains) {
      if (t->retired) continue;
      t->train->step();
      const double v = speed_of(*t->train);
      t->distance_run += v * kStep;
      // Two thresholds keep a creeping train from counting stop after stop: it is moving above 0.3
      // m/s and remains so down to 0.05. Speeds of 0.4, 0.1, 0.04, 0.2 and 0.04 m/s count one
      // stop.
      if (t->moving && v < 0.05) ++t->stops;
      t->moving = v > 0.3 || (t->moving && v >= 0.05);
      for (const simulation::TrainEvent& e : simulation::take_train_events(*t->train))
        if (e.kind == static_cast<uint8_t>(simulation::TrainEventKind::derailed))
          report_derailment(c, *t, e.car, out);
    }
    c.traffic.step(list);
    c.signals.step(list, kStep);
    for (const simulation::PassedSignal& event : c.signals.take_pending()) {
      // The same bound as in plan_path_target: aspects 0 and 1 are to be stopped at, from 2 on
      // passing is no event to report.
      if (event.aspect >= 2) continue;
      for (const auto& t : trains)
        if (t->train->id() == event.train) report_passed_signal(c, *t, event, out);
    }
    // The flag dates from the top of this tick: when the last train arrives now, it is retired
    // below and the next tick ends the loop.
    if (finished) break;
    for (const auto& t : trains) {
      const simulation::TrafficProgress* p = t->retired ? nullptr : c.traffic.progress(t->train->id());
      // Retiring changes list but not trains, so this loop stays valid. A derailed train is not
      // retired: it stays on the track, in the others' way, until its summary.
      if (p && p->finished && !t->train->any_derailed()) retire(c, *t, list);
    }
  }
  for (const auto& t : trains) summarise(c, *t, out);
  if (contacts > 0) out << printf_text("  trains touched %zu times\n", contacts);
}

}  // namespace tarvelo::tools
