// The track control window inside the route scene: made after the trains (offline, or for a
// dispatcher's console), toggled by its checkbox and Ctrl+Shift+F7 or Ctrl+Alt+F7, given the camera before
// each draw, and its camera moves carried out on the free camera.

#include <imgui.h>

#include <cmath>

#include "route_scene_object.h"
#include "tarvelo/formats/world/terrain_tile.h"
#include "tarvelo/renderer/terrain/world_placement.h"
#include "tarvelo/viewer/scenes/scene/route_props_panel.h"
#include "tarvelo/viewer/scenes/scene/route_scene_rules.h"
#include "tarvelo/viewer/scenes/scene/scene_actions.h"
#include "tarvelo/viewer/shell/text/text_table.h"

namespace tarvelo::viewer {

void RouteScene::attach_track_control() {
  if (!overlay_ || !trains_ || !track_control_maker_) return;
  // In a player's network game the server owns the world; only a console steers it from here,
  // through the client's requests.
  const bool console = net_ && net_->console_login();
  if (setup_.connection && !console) return;
  track_control_ = track_control_maker_(overlay_->network(), origin_);
  if (!track_control_) return;
  if (net_) track_control_->use_play_client(*net_, *trains_);
  track_control_->open() = setup_.track_control || console;
}

void RouteScene::draw_track_control(ViewerCamera& camera) {
  if (!track_control_ || !trains_) return;
  ImGui::Checkbox(tr("Track control (Ctrl+Shift+F7, Ctrl+Alt+F7)"), &track_control_->open());
  ImGui::SameLine();
  draw_name_toggles(names_, signal_names_);
  track_control_->set_camera(camera.eye(), camera.forward(), origin_);
  track_control_->draw(*trains_, signals_ ? signals_->system.get() : nullptr);
  if (net_ && net_->console_login()) track_control_->draw_console(*trains_, *net_);
}

void RouteScene::draw_capture_interface(ViewerCamera& camera) {
  if (activity_) activity_->draw_windows();
  draw_tape_window(false);
  draw_screen_messages();
  if (!track_control_ || !track_control_->is_open() || !trains_) return;
  track_control_->set_camera(camera.eye(), camera.forward(), origin_);
  track_control_->draw(*trains_, signals_ ? signals_->system.get() : nullptr);
}

void RouteScene::update_track_control(ViewerCamera& camera, const SceneInput& input) {
  const ActionSet<SceneAction> actions = scene_actions(input);
  if (tape_window_ && actions[SceneAction::tape_window]) tape_window_->open() = !tape_window_->open();
  if (!track_control_) return;
  if (actions[SceneAction::track_control]) track_control_->open() = !track_control_->open();
  const std::optional<TrackControlTeleport> teleport = track_control_->take_teleport();
  if (!teleport || !std::isfinite(teleport->point.x) || !std::isfinite(teleport->point.z)) return;
  glm::vec3 at = renderer::local_position(teleport->point, origin_);
  if (teleport->face) {
    at.y += 1.7f;
  } else {
    const core::VirtualPath tiles = route_folder_.join("TILES").value_or(route_folder_);
    const formats::TerrainTile tile =
        formats::read_terrain_tile(*setup_.vfs, tiles, teleport->point.tile_x, teleport->point.tile_z);
    at.y = tile.error.empty()
               ? terrain_height_at(tile, teleport->point.x, teleport->point.z, origin_.y) + 1.7f
               : camera.eye().y;
  }
  camera.flying = true;
  camera.fly_position = at;
  camera.yaw = teleport->yaw;
  camera.pitch = 0.0f;
}

}  // namespace tarvelo::viewer
