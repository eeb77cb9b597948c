// The route's world sounds in the scene. They exist only with a sound engine, so that a run
// without sound reads no world sound file at all.

#include "route_scene_object.h"

namespace tarvelo::viewer {

void RouteScene::attach_world_sounds(audio::VoiceSink* audio) {
  audio_ = audio;
  world_sounds_.reset();
  if (audio_ && setup_.vfs)
    world_sounds_ = std::make_unique<audio::WorldSounds>(setup_.vfs, route_folder_, origin_, 1);
}

void RouteScene::update_world_sounds(float dt, const glm::vec3& eye, float outside) {
  // Heard from outside: no cab or passenger override of the listener.
  if (world_sounds_ && audio_) world_sounds_->update(dt, {eye.x, eye.y, eye.z}, 0, *audio_, outside);
}

}  // namespace tarvelo::viewer
