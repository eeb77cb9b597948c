// The route scene's rain and snow and the weather sound that follows what is drawn.

#include <algorithm>
#include <cmath>

#include "route_scene_object.h"

namespace tarvelo::viewer {

glm::vec4 RouteScene::particle_light() {
  if (!precipitation_ && !smoke_) return glm::vec4(1.0f);
  const SceneEnvironment light = route_environment();
  if (!light.from_environment) return glm::vec4(1.0f);
  return glm::vec4(glm::vec3(light.sun_colour) + glm::vec3(light.ambient_colour), 1.0f);
}

void RouteScene::update_precipitation(float dt, const glm::vec3& eye, const glm::vec3& forward,
                                      const glm::vec4& light) {
  if (!precipitation_) return;
  // Across the view, level: the sprites turn to the camera about the vertical.
  glm::vec3 side(-forward.z, 0.0f, forward.x);
  const float length = std::hypot(side.x, side.z);
  side = length > 1e-6f ? side / length : glm::vec3(1, 0, 0);
  precipitation_->spawn(dt, eye, side, toggles_.precipitation ? 1.0f : 0.0f, light);
}

void RouteScene::update_smoke(float dt, const glm::vec4& light) {
  if (!smoke_) return;
  // The train view lists the exhaust outlets; without it (or with "world_smoke" off) the old puffs
  // finish and nothing new comes. The list is made afresh each frame: it is kept for its storage.
  smoke_sources_.clear();
  if (trains_ && toggles_.smoke) trains_->exhaust_smoke(smoke_sources_);
  smoke_->update(dt, smoke_sources_, light);
}

void RouteScene::update_weather_sound(float dt, const glm::vec3& position, float outside) {
  if (!weather_sound_) return;
  const bool raining = precipitation_ && precipitation_->particle_count() > 0;
  const bool snow = precipitation_ && precipitation_->snow();
  weather_sound_->update(dt, raining, snow, position, outside, audio_);
}

}  // namespace tarvelo::viewer
