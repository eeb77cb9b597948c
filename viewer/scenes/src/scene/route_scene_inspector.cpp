// The inspector inside the route scene: toggled by F12, drawn in the panel pass, choosing with a
// click that the train view then does not see, outlined in the main pass, and its camera moves
// carried out on the free camera.

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "route_scene_object.h"
#include "tarvelo/viewer/scenes/scene/scene_actions.h"

namespace tarvelo::viewer {

InspectorWorld RouteScene::inspector_world() const {
  InspectorWorld world;
  if (streamer_) world.objects = &streamer_->loaded_objects();
  world.models = models_.get();
  world.content = setup_.vfs.get();
  world.trains = trains_.get();
  world.content_root = setup_.content_root;
  return world;
}

void RouteScene::update_inspector(ViewerCamera& camera, SceneInput& input) {
  if (!inspector_) return;
  if (scene_actions(input)[SceneAction::inspector]) inspector_->open() = !inspector_->open();
  if (input.clicked && mouse_ray_ && inspector_->chooses_with_click()) {
    inspector_->choose_at(last_eye_, *mouse_ray_, inspector_world());
    input.clicked = false;
  }
  const std::optional<InspectorCameraMove> move = inspector_->take_camera_request();
  if (!move) return;
  const glm::vec3 way = move->target - move->eye;
  const float length = glm::length(way);
  if (!std::isfinite(length) || length <= 0.0f) return;
  const glm::vec3 d = way / length;
  // The engineer goes back to the driven cab, where he moves the camera no more, and the camera
  // stops following the train, so that it stays where the inspector puts it.
  if (trains_) {
    if (trains_->engineer_mode() != 0) trains_->return_to_driven_cab(false, last_eye_);
    trains_->set_camera_follows(false);
  }
  camera.flying = true;
  camera.fly_position = move->eye;
  camera.yaw = std::atan2(-d.x, -d.z);
  camera.pitch = std::asin(std::clamp(-d.y, -1.0f, 1.0f));
  camera.target = move->target;
}

void RouteScene::draw_inspector() {
  if (inspector_) inspector_->draw(inspector_world());
}

std::string RouteScene::inspector_report() const {
  return inspector_ ? inspector_->report(inspector_world()) : std::string();
}

}  // namespace tarvelo::viewer
