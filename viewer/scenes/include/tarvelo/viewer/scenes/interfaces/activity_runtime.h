#pragma once
// An activity's events, messages and journal as they run. The route scene holds one only with a
// track network and an activity; this declares what the scene asks of it so far, and the
// activity's own subsystem implements it.

#include "tarvelo/viewer/scenes/interfaces/activity_world.h"

namespace tarvelo::viewer {

class ActivityRuntime {
 public:
  virtual ~ActivityRuntime() = default;
  virtual bool started() const = 0;
  // Once, when its trains are placed and the scene is ready; the world lives for the call only.
  virtual void start(double time_of_day, ActivityWorld& world) = 0;
  virtual void update(float dt, double time_of_day, ActivityWorld& world) = 0;
};

}  // namespace tarvelo::viewer
