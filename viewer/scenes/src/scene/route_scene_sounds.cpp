// The route's world sounds in the scene. They exist only with a sound engine, so that a run
// without sound reads no world sound file at all.

#include <cstdio>

#include "route_scene_object.h"
#include "tarvelo/viewer/shell/capture/sound_trace.h"

namespace tarvelo::viewer {

void RouteScene::attach_world_sounds(audio::VoiceSink* audio) {
  audio_ = audio;
  world_sounds_.reset();
  if (audio_ && setup_.vfs)
    world_sounds_ = std::make_unique<audio::WorldSounds>(setup_.vfs, route_folder_, origin_, 1);
}

void RouteScene::update_world_sounds(float dt, const glm::vec3& eye, float outside) {
  if (!world_sounds_ || !audio_) return;
  if (outside != traced_outside_ && sound_trace_enabled()) {
    traced_outside_ = outside;
    std::fprintf(stderr, "[sound] the world heard at %.2f\n", outside);
  }
  // No cab or passenger override of the listener: a cab lets the world in at `outside`.
  world_sounds_->update(dt, {eye.x, eye.y, eye.z}, 0, *audio_, outside);
}

}  // namespace tarvelo::viewer
