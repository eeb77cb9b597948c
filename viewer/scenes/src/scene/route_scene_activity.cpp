// The activity's step inside the route scene's update: a world over this frame's trains and
// signals, made for the call and dropped after it.

#include "route_scene_object.h"
#include "tarvelo/viewer/scenes/scene/scene_activity_world.h"

namespace tarvelo::viewer {

void RouteScene::update_activity(const SceneClock& clock) {
  if (!trains_ || !activity_) return;
  SceneActivityWorld world(*trains_, signals_ ? signals_->system.get() : nullptr);
  if (!activity_->started() && trains_->activity_trains_placed() && status_.ready)
    activity_->start(clock.time_of_day, world);
  activity_->update(clock.dt, clock.time_of_day, world);
}

}  // namespace tarvelo::viewer
