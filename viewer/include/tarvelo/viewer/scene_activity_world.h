#pragma once
// What the route scene's activity world does itself rather than hand to the train view: the
// signal override near a place, and the time limit of the "waithere" action.

#include <optional>

#include "tarvelo/formats/route_position.h"
#include "tarvelo/simulation/signal_system.h"

namespace tarvelo::viewer {

// An activity's signal override: forced head states, or (set off) a release.
struct SignalHeadSetting {
  bool set = false;
  simulation::SignalOverride state;
};

// The signal object nearest the place horizontally and strictly within 10 m; the earlier one
// of two at the same distance.
std::optional<std::size_t> nearest_signal_object(const std::vector<simulation::SignalObject>& signals,
                                                 const formats::RoutePosition& location);

// Sets or releases every signal of the object nearest the place; false without a signal system
// or without an object within 10 m.
bool set_signal_near(simulation::SignalSystem* signals, const formats::RoutePosition& location,
                     const SignalHeadSetting& setting);

// A train's limit for "waithere": the given seconds when above 0, else no limit (infinity).
double activity_time_limit(double limit);

}  // namespace tarvelo::viewer
