#pragma once
// The tests' way into the route scene: they hand it fake parts where the higher libraries put
// theirs, and look at what it did with them.

#include "scene/route_scene_object.h"

namespace tarvelo::viewer {

struct RouteScenePeer {
  RouteScene& scene;
  std::unique_ptr<SceneTrains>& trains() { return scene.trains_; }
  std::unique_ptr<SignalView>& signals() { return scene.signals_; }
  std::unique_ptr<SceneActivity>& activity() { return scene.activity_; }
  std::unique_ptr<PlayClient>& play_client() { return scene.net_; }
  SceneTrackControl* track_control() { return scene.track_control_.get(); }
  void attach_track_control() { scene.attach_track_control(); }
  SceneStatus& status() { return scene.status_; }
  std::unique_ptr<renderer::CabScreens>& cab_screens() { return scene.cab_screens_; }
  audio::VoiceSink*& audio() { return scene.audio_; }
  TrackOverlay& overlay() { return *scene.overlay_; }
  const WorldToggles& toggles() const { return scene.toggles_; }
  void rebase(ViewerCamera& camera) { scene.rebase(camera); }
  void update_activity(const SceneClock& clock) { scene.update_activity(clock, SceneInput{}); }
  audio::WorldSounds* world_sounds() { return scene.world_sounds_.get(); }
  // The own sky, waited for when it is still being made.
  renderer::Sky* sky() {
    scene.take_gpu_parts(true);
    return scene.sky_.get();
  }
  renderer::SkyLayers* sky_layers() { return scene.sky_layers_.get(); }
  renderer::LightRings& light_rings() { return scene.light_rings_; }
  renderer::TextureVariant texture_variant(const SceneClock& clock) const {
    return scene.texture_variant(clock);
  }
  void install_signal_callbacks() { scene.install_signal_callbacks(); }
  bool& experimental_shading() { return scene.experimental_shading_; }
  std::unique_ptr<SceneInspector>& inspector() { return scene.inspector_; }
  glm::vec3& last_eye() { return scene.last_eye_; }
  void update_inspector(ViewerCamera& camera, SceneInput& input) { scene.update_inspector(camera, input); }
};

}  // namespace tarvelo::viewer
