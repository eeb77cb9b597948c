/*
 * Provides constant daylight: white sun, half-strength ambient light and a grey background, with
 * the light direction computed from two fixed angles in degrees.
 */
#include "tarvelo/viewer/shell/window/viewer_scene.h"

#include "tarvelo/renderer/effects/light_rings.h"

namespace tarvelo::viewer {

SceneEnvironment fixed_light_environment() {
  SceneEnvironment env;
  env.sun_colour = {1.0f, 1.0f, 1.0f, 1.0f};
  env.ambient_colour = {0.5f, 0.5f, 0.5f, 1.0f};
  env.light_direction = renderer::light_direction(135.0f, 45.0f);
  env.sun_way = {0.0f, 1.0f};
  env.clear_color = {0.35f, 0.35f, 0.35f, 1.0f};
  return env;
}

}  // namespace tarvelo::viewer
