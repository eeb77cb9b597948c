#include "tarvelo/simulation/signals/signal_system.h"
#include "tarvelo/simulation/track/speed_limits.h"
#include "tarvelo/simulation/track/track_network.h"
#include "tarvelo/simulation/traffic/traffic_control.h"
#include "tarvelo/simulation/trains/train.h"
#include "tarvelo/simulation/trains/train_contacts.h"
#include "tarvelo/tools/path_driver.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace tarvelo::tools {

namespace {

constexpr double kStep = 0.05;
constexpr double kStationReach = 23;
constexpr double kStopMargin = 8;
constexpr double kEndMargin = 1;
constexpr double kTrainMargin = 10;
constexpr double kBraking = 0.35;  // m/s^2, what the driver plans with

// Keeps the stop that the train reaches first, each with the margin it keeps short of it.
void stop_at(PathTarget& t, double distance, double margin) {
  if (distance - margin < t.stop_distance - t.stop_margin) {
    t.stop_distance = distance;
    t.stop_margin = margin;
  }
}

PathTarget held(int32_t direction) {
  PathTarget t;
  t.direction = direction;
  t.hold = true;
  return t;
}

struct CurveAhead {
  double radius = 0;
  double distance = 0;
  bool found = false;
};

CurveAhead curve_ahead(const simulation::TrackNetwork& network, const simulation::TrackRun& run,
                       double position, double reach) {
  CurveAhead best;
  for (const simulation::TrackLeg& leg : run.legs) {
    const double k = leg.start;
    const double j = leg.length();
    if (position > k + j || k > reach) continue;
    const simulation::NetworkNode* node = network.node(leg.node);
    if (!node) continue;
    for (const simulation::NodeSection& s : node->sections) {
      if (!s.section || !s.section->curved || !(s.section->radius > 0)) continue;
      const double q = leg.forward ? k + (s.start - leg.from) : k + (leg.from - s.start - s.length);
      const double end = std::min(q + s.length, k + j);
      if (position > end) continue;
      const double r = std::max(k, q);
      if (r > reach || !(r < end)) continue;
      if (!best.found || s.section->radius < best.radius)
        best = {s.section->radius, std::max(position, r), true};
    }
  }
  return best;
}

}  // namespace

namespace {

// The least derailing rail force per unit of mass among the cars; -1 when no car tells.
double derail_ratio(const simulation::Train& train) {
  double ratio = -1;
  for (const simulation::TrainCar& car : train.cars()) {
    if (!car.type || !(car.type->derail_rail_force > 0) || !(car.type->mass > 0)) continue;
    const double r = double{car.type->derail_rail_force} / car.type->mass;
    if (ratio < 0 || r < ratio) ratio = r;
  }
  return ratio;
}

double curve_speed_for(double ratio, double radius) {
  if (ratio < 0 || !(radius > 0)) return std::numeric_limits<double>::infinity();
  return 0.85 * std::sqrt(ratio * radius);
}

}  // namespace

double curve_speed_limit(const simulation::Train& train, double radius) {
  return curve_speed_for(derail_ratio(train), radius);
}

PathTarget plan_path_target(const simulation::Train& train, simulation::TrafficControl& traffic,
                            const simulation::SignalSystem* signals, const simulation::SpeedLimits& limits,
                            simulation::TrainCategory category, float& wait,
                            std::span<simulation::Train* const> trains) {
  // One look-up of the train's entry a plan, not one for each of its parts.
  const simulation::TrafficEntry* entry = traffic.entry(train.id());
  const simulation::TrafficProgress* progress = entry ? &entry->progress : nullptr;
  const simulation::TracedPath* runs = entry ? &entry->traced : nullptr;
  if (!progress || !runs || !progress->on_run || progress->finished || train.any_derailed() ||
      !train.network() || progress->run >= runs->runs.size())
    return held(1);
  const simulation::TrackRun& run = runs->runs[progress->run];
  const int32_t direction = progress->front_ahead ? 1 : -1;
  const double position = progress->position;
  const double speed = train.cars().empty() ? 0.0 : std::fabs(train.cars().front().speed);

  PathTarget t;
  t.direction = direction;
  // The end of the run is where the train is to stand; the end of its way short of it (a
  // junction it waits for) is a point to stop before.
  const bool way_to_the_end = progress->target >= run.length();
  t.stop_distance = std::min(run.length(), progress->target) - position;
  t.stop_margin = way_to_the_end ? kEndMargin : kStopMargin;
  if (progress->next_stop < run.stops.size() &&
      run.stops[progress->next_stop].kind == simulation::kPointWait) {
    const simulation::RunStop& stop = run.stops[progress->next_stop];
    const double d = stop.distance - position;
    stop_at(t, d, kStopMargin);
    if (d < kStationReach && speed < 0.05) {
      if (wait < 0) wait = stop.wait;
      wait -= static_cast<float>(kStep);
      if (wait <= 0) {
        wait = -1;
        traffic.pass_stop(train.id());
      }
      return held(direction);
    }
  }
  const simulation::SpeedLimit limit = limits.evaluate(train, category, 3000);
  t.limit_now = limit.current;
  // (speed, distance): the next limit, the next signal's speed and the next curve at most, held
  // in place since a plan is made at every tick.
  std::pair<double, double> targets[3];
  size_t target_count = 0;
  auto add_target = [&](double target_speed, double distance) {
    targets[target_count++] = {target_speed, distance};
  };
  if (limit.next >= 0) add_target(limit.next, limit.next_distance);
  if (signals) {
    const simulation::NextSignal next = signals->train_state(train);
    if (next.valid) {
      if (next.aspect < 2) stop_at(t, next.distance, kStopMargin);
      if (next.speed > 0) add_target(next.speed, next.distance);
    }
  }
  // The same for every car: worked out once a plan, not once per car on a curve.
  const double ratio = derail_ratio(train);
  for (const simulation::TrainCar& car : train.cars()) {
    if (!(car.curve_radius > 0)) continue;
    const double v = curve_speed_for(ratio, car.curve_radius);
    if (std::isfinite(v) && (t.limit_now < 0 || t.limit_now > v)) t.limit_now = static_cast<float>(v);
  }
  // A train ahead, seen as far as four braking distances and 100 m: the signals ahead still
  // show clear while the train in front has not passed them.
  if (!trains.empty()) {
    const double sight = 4 * speed * speed / (2 * kBraking) + 100;
    if (const auto ahead = train.train_ahead(direction > 0, trains, sight))
      stop_at(t, ahead->distance, kTrainMargin);
  }
  const double reach = position + speed * speed / double{0.7f} + 300;
  if (const CurveAhead curve = curve_ahead(*train.network(), run, position, reach); curve.found) {
    const double v = curve_speed_for(ratio, curve.radius);
    if (std::isfinite(v)) add_target(v, std::max(0.0, curve.distance - position));
  }
  double best = std::numeric_limits<double>::infinity();
  for (size_t i = 0; i < target_count; ++i) {
    const auto [s, d] = targets[i];
    // The speed from which braking at 0.35 m/s^2 reaches s, 30 m short of the target.
    const double a = std::sqrt(s * s + 0.7 * std::max(d - 30, 0.0));
    if (a < best) {
      best = a;
      t.target_speed = static_cast<float>(s);
      t.target_distance = d;
    }
  }
  return t;
}

}  // namespace tarvelo::tools
