/*
 * Gathers what a train must slow down for into one plan: the end of its movement, waiting points,
 * signals, speed limits, curves and the train ahead. Distances are counted from the train's
 * position on its current run, as the traffic control last left it, so the control's target has to
 * be up to date before this is called. The driver then weighs the targets against each other, so
 * their order here carries no priority.
 */
#include "tarvelo/simulation/signals/signal_system.h"
#include "tarvelo/simulation/track/track_network.h"
#include "tarvelo/simulation/traffic/traffic_control.h"
#include "tarvelo/simulation/traffic/traffic_driver.h"
#include "tarvelo/simulation/trains/train.h"

#include <algorithm>
#include <cmath>

namespace tarvelo::simulation {
namespace {

constexpr double kStep = 0.05;
constexpr double kWaitReach = 16;
constexpr double kMaxLookAhead = 3000;

}  // namespace

void add_signal_targets(TargetPlan& plan, const NextSignal& signal, float speed_factor) {
  if (!signal.valid) return;
  // Stop and stop-and-proceed: stand 10 m short of the signal.
  if (signal.aspect == 0 || signal.aspect == 1) plan.targets.push_back({0, signal.distance - 10, 0});
  // Not an alternative to the stop above: a stop signal that also has a speed puts both targets.
  if (signal.speed > 0) plan.targets.push_back({signal.speed * speed_factor, signal.distance, 0});
}

void curve_targets(const TrackNetwork& network, const TrackRun& run, double from, double to,
                   CurveTargets& context) {
  const float k = context.params.speed_factor;
  for (const TrackLeg& leg : run.legs) {
    const double leg_end = leg.start + leg.length();
    if (!(leg_end > from && leg.start < to)) continue;
    const NetworkNode* node = network.node(leg.node);
    if (!node) continue;
    for (const NodeSection& s : node->sections) {
      if (!s.section || !s.section->curved || !(s.section->radius > 0)) continue;
      // The section's stretch along the run.
      const double a0 =
          leg.forward ? leg.start + (s.start - leg.from) : leg.start + (leg.from - s.start - s.length);
      // On a backward leg the section's far end comes first: with the leg at 100 from offset 50, a
      // section at 20 of length 10 lies at 120 to 130. The stretch is then cut to the leg.
      const double a = std::max(leg.start, a0);
      const double b = std::min(a0 + s.length, leg_end);
      if (!(b > a) || !(a < to && b > from)) continue;
      const float c = curve_speed(context.params.curve_limits, s.section->radius);
      if (!(c > 0) || c == context.previous) continue;
      // A curve the train is already in gets distance 0, which the driver applies at once as a
      // limit.
      context.targets.push_back({c * k, std::max(0.0, std::max(from, a) - context.position), 0});
      context.previous = c;
    }
  }
}

TargetPlan plan_train_target(const Train& train, TrafficControl& control, const SignalSystem* signals,
                             const SpeedLimits* limits, TrainCategory category, const TrafficDriver& driver,
                             float& wait, std::span<Train* const> trains) {
  TargetPlan plan;
  const TrafficProgress* progress = control.progress(train.id());
  const TracedPath* traced = control.runs(train.id());
  if (!progress || !traced || !progress->on_run || progress->finished ||
      progress->run >= traced->runs.size() || !train.network() || !train.front() || !train.rear() ||
      train.cars().empty()) {
    plan.holding = true;
    return plan;
  }
  const TrafficParams& params = driver.params();
  const TrackRun& run = traced->runs[progress->run];
  plan.direction = progress->front_ahead ? 1 : -1;
  const double p = progress->position;
  const double v = std::fabs(double{train.cars().front().speed});
  const float k = params.speed_factor;
  const double b = params.braking();
  const double length = run.length();

  // The target is the end of the run. The end speed applies just where the whole path finishes in
  // an end point; at other run ends the train stops, 1 m short.
  if (progress->target >= length - 0.5) {
    const bool path_end =
        progress->run + 1 == traced->runs.size() && !run.stops.empty() && run.stops.back().kind == kPointEnd;
    const float speed = path_end ? std::max(0.0f, params.end_speed) : 0.0f;
    plan.targets.push_back({speed, speed == 0 ? length - p - 1 : length - p, 0});
  } else {
    // The target lies within the run, at a junction or block point, and the train stands 10 m
    // short of it.
    plan.targets.push_back({0, progress->target - p - 10, 0});
  }

  if (progress->next_stop < run.stops.size() && run.stops[progress->next_stop].kind == kPointWait) {
    const RunStop& stop = run.stops[progress->next_stop];
    plan.targets.push_back({0, stop.distance - p - 1, 0});
    // A negative wait means the timer is not running. It loses 0.05 per call whatever the tick's
    // length, so a wait of 10 takes about 200 calls. The early return drops no needed target,
    // since holding already brings the permitted speed to 0.
    if (stop.distance - p < kWaitReach && v < 0.05) {
      if (wait < 0) wait = stop.wait;
      wait -= static_cast<float>(kStep);
      plan.holding = true;
      if (wait <= 0) {
        wait = -1;
        control.pass_stop(train.id());
      }
      return plan;
    }
  }

  const double fastest = std::max(double{params.max_speed}, v);
  // Covers the driver's braking zone of four braking distances, plus 300, up to the cap: a top
  // speed of 20 with b = 0.5 gives 1900. The floor under b keeps the division finite.
  const double look = std::min(4 * fastest * fastest / (2 * std::max(0.05, b)) + 300, kMaxLookAhead);

  if (!params.ignore_signals && signals) add_signal_targets(plan, signals->train_state(train), k);

  if (!params.ignore_limits && limits) {
    const SpeedLimit limit = limits->evaluate(train, category, look);
    if (limit.current >= 0) plan.limit = limit.current * k;
    for (const auto& [speed, distance] : limits->limits_ahead(train, category, look, 4)) {
      plan.targets.push_back({speed * k, distance, 0});
    }
  }

  if (!params.curve_limits.empty()) {
    // The cars' own radii count as well as the track ahead, so the limit lasts until the last car
    // has left the curve.
    for (const TrainCar& car : train.cars()) {
      if (!(car.curve_radius > 0)) continue;
      const float c = curve_speed(params.curve_limits, car.curve_radius);
      if (c > 0 && (plan.limit < 0 || plan.limit > c * k)) plan.limit = c * k;
    }
    CurveTargets context{params, p, -1, plan.targets};
    curve_targets(*train.network(), run, p, p + look, context);
  }

  if (!trains.empty()) {
    const double reach = 4 * v * v / (2 * std::max(0.05, b)) + 100;
    if (const auto ahead = train.train_ahead(plan.direction > 0, trains, reach)) {
      // Kind 1 makes the driver brake harder than for the other targets.
      plan.targets.push_back({0, ahead->distance - 10, 1});
    }
  }
  return plan;
}

}  // namespace tarvelo::simulation
