#pragma once
// The small automatic driver of traffic trains: the constraints ahead of a train gathered into
// a plan, and the plan turned into one acceleration demand per step.

#include "tarvelo/simulation/track/speed_limits.h"
#include "tarvelo/simulation/track/track_run.h"

#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace tarvelo::simulation {

class SignalSystem;
struct NextSignal;
class TrafficControl;
class TrackNetwork;
class Train;

// (radius bound in m, speed in m/s), bounds falling.
using CurveTable = std::vector<std::pair<float, float>>;
const CurveTable& default_traffic_table();
// The speed of the last pair whose bound exceeds the radius; 0 when none does.
float curve_speed(const CurveTable& table, double radius);

struct TrafficParams {
  float max_speed = 33;
  float acceleration = 0.4f;
  float deceleration = 0.5f;  // not positive: the acceleration brakes too
  float speed_factor = 1;
  float end_speed = 0;
  float route_limit = -1;
  bool ignore_signals = false;
  bool ignore_limits = false;
  CurveTable curve_limits;

  // Empty when the parameters can drive a train.
  std::string check() const;
  float braking() const { return deceleration > 0 ? deceleration : acceleration; }
};

TrafficParams traffic_params_for(const Train& train, float route_limit);

struct TrainTarget {
  float speed = 0;
  double distance = 0;  // ahead of the train's position along the run
  uint8_t kind = 0;     // 1: another train ahead

  bool operator==(const TrainTarget&) const = default;
};
using TargetList = std::vector<TrainTarget>;

struct TargetPlan {
  int32_t direction = 1;  // -1 when the train runs rear first
  bool holding = false;
  float limit = -1;
  TargetList targets;
};

// What curve targets need beyond the stretch: the factor, the train's position and the curve
// speed added last (a chain of sections of one curve adds one target).
struct CurveTargets {
  const TrafficParams& params;
  double position = 0;
  float previous = -1;
  TargetList& targets;
};
// The targets of the next signal ahead.
void add_signal_targets(TargetPlan& plan, const NextSignal& signal, float speed_factor);
void curve_targets(const TrackNetwork& network, const TrackRun& run, double from, double to,
                   CurveTargets& context);

class TrafficDriver {
 public:
  explicit TrafficDriver(TrafficParams params) : params_(std::move(params)) {}

  // Sets demand, target speed and throttle, and the train's traffic acceleration.
  void control(double dt, Train& train, const TargetPlan& plan);

  const TrafficParams& params() const { return params_; }
  // New limits for a train under way; what it demands now stays.
  void set_params(TrafficParams params) { params_ = std::move(params); }
  float demand() const { return demand_; }
  float target_speed() const { return target_speed_; }
  float throttle() const { return throttle_; }

 private:
  TrafficParams params_;
  float demand_ = 0;
  float target_speed_ = 0;
  float throttle_ = 0.1f;
};

// `wait` is the unit's counter, -1 while no wait is under way.
TargetPlan plan_train_target(const Train& train, TrafficControl& control, const SignalSystem* signals,
                             const SpeedLimits* limits, TrainCategory category, const TrafficDriver& driver,
                             float& wait, std::span<Train* const> trains);

}  // namespace tarvelo::simulation
