// The route scene's two skies: the content's sky layers with their sun and moon, and the
// program's own sky, which advances with the evaluated sky state and draws its clouds, its
// atmosphere tables and the water's reflection probe.

#include "route_scene_object.h"
#include "tarvelo/viewer/shell/frame/frame_settings_start.h"

namespace tarvelo::viewer {

bool RouteScene::sky_state_valid() const { return environment_ && environment_->sky_state(); }

bool RouteScene::own_sky_active() const {
  return viewer::own_sky_active(sky_ != nullptr, sky_state_valid(), scene_switches().native_sky);
}

void RouteScene::update_sky(const SceneClock& clock, const formats::RoutePosition& eye) {
  if (!sky_ || !sky_state_valid()) return;
  SkyFrame frame;
  frame.eye = eye;
  frame.file = environment_->current();
  frame.setting_cover = scene_switches().cloud_cover;
  frame.weather = clock.weather;
  frame.dt = clock.dt;
  frame.time_speed = clock.speed;
  sky_->update(sky_input(*environment_->sky_state(), frame));
}

// Behind everything: with the own sky only the satellites, which the own sky then surrounds.
void RouteScene::draw_sky_background(WGPURenderPassEncoder pass, const FrameView& view) {
  if (!sky_layers_ || !sky_state_valid()) return;
  const renderer::SkyEnvironment& state = *environment_->sky_state();
  if (own_sky_active())
    sky_layers_->draw_face(pass, view.projection, view.view, state, 0);
  else
    sky_layers_->draw(pass, view.projection, view.view, state);
}

// After the opaque models, so that it fills only the pixels nothing was drawn on.
void RouteScene::draw_own_sky(WGPURenderPassEncoder pass, const FrameView& view) {
  if (own_sky_active()) sky_->draw(pass, view.projection, view.view, 0);
}

void RouteScene::record_sky_clouds(WGPUCommandEncoder encoder, const FrameView& view) {
  if (!own_sky_active()) return;
  sky_->record_clouds(encoder, view.projection, view.view, std::uint32_t(view.width),
                      std::uint32_t(view.height));
}

void RouteScene::record_sky_tables_and_probe(WGPUCommandEncoder encoder) {
  const bool own = own_sky_active();
  if (own) sky_->record_tables(encoder);
  // Without water in the loaded tiles nothing reflects the probe, whose sky is among the dearest
  // shaders to build: it waits for the first water.
  if (!sky_layers_ || !sky_state_valid() || !terrain_ || !terrain_->native_water_loaded()) return;
  const renderer::SkyEnvironment& state = *environment_->sky_state();
  renderer::SkyLayers::FaceCallback faces;
  // Without the own sky no callback: the probe's faces then hold the content's layers alone.
  if (own)
    faces = [this, &state](WGPURenderPassEncoder pass, const glm::mat4& projection, const glm::mat4& view,
                           std::uint32_t face) {
      sky_layers_->draw_face(pass, projection, view, state, face);
      sky_->draw(pass, projection, view, face);
    };
  sky_layers_->record_probe(encoder, state, faces);
}

}  // namespace tarvelo::viewer
