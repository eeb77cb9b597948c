// The route's trains inside the scene: made at attach with the player's start train on its path,
// stepped each frame, and asked for the pose of the player's cars.
#include <cstdio>

#include <algorithm>
#include <filesystem>
#include <utility>

#include "route_scene_object.h"
#include "tarvelo/formats/world/world_tile.h"
#include "tarvelo/simulation/trains/train.h"
#include "tarvelo/viewer/scenes/scene/route_scene_rules.h"
#include "tarvelo/viewer/scenes/scene/scene_actions.h"
#include "tarvelo/viewer/shell/settings/settings_store.h"

namespace tarvelo::viewer {

void RouteScene::attach_trains() {
  if (!overlay_ || !trains_maker_) return;
  trains_ = trains_maker_(setup_.vfs, route_folder_, origin_, &overlay_->network());
  if (!trains_) return;
  trains_->set_rts_config(rts_config());
  // A player in a network game starts above the train the server gives, unless told otherwise:
  // the camera would else stay over the route's origin.
  const bool network_player = setup_.connection && !setup_.console;
  const std::int32_t spawn = std::clamp(setup_.spawn == 0 && network_player ? 3 : setup_.spawn, 0, 3);
  trains_->set_start(setup_.start_mode, static_cast<std::uint8_t>(spawn), spawn == 1);
  if (!setup_.situation.empty()) {
    const std::filesystem::path folder = settings_folder_cached() / "situations" /
                                         std::filesystem::path(std::string(route_folder_.file_name()));
    trains_->set_situation_path(resolve_situation_path(setup_.situation.string(), folder).string());
  }
  if (!setup_.save_situation.empty()) trains_->set_save_name(setup_.save_situation);
  if (!pending_trains_.trains.empty())
    trains_->put_back_trains(std::exchange(pending_trains_.trains, {}), pending_trains_.source);
  if (setup_.activity) trains_->set_activity(setup_.activity, setup_.activity_file.parent());
  if (setup_.activity || setup_.consist.empty()) return;
  // A path that is not the route's own is said, not swapped for another one.
  const StartPath path = start_path_of(setup_.path, route_folder_, setup_.content_root);
  const formats::TrackPath* found = path.error.empty() ? trains_->route_path(path.name) : nullptr;
  if (path.error.empty() && !found)
    return tell_start_train_failure(setup_.path.empty() ? "the route " + route_folder_.text + " has no path"
                                                        : "no path '" + setup_.path + "' in " +
                                                              route_folder_.text + "/PATHS");
  if (!path.error.empty()) return tell_start_train_failure(path.error);
  if (const std::string error = trains_->load_startup_consist(setup_.consist); !error.empty())
    return tell_start_train_failure(error);
  trains_->set_start_path(*found);
}

void RouteScene::update_trains(ViewerCamera& camera, const SceneClock& clock, const SceneInput& input) {
  if (!trains_) return;
  const glm::vec2 cursor = glm::vec2(input.cursor_x, input.cursor_y) * rts_view_scale();
  trains_->handle_cab_input(last_eye_, mouse_ray_, input.clicked, input.keys.shift, input.wheel,
                            input.released, cursor, input.left_held);
  const ActionSet<SceneAction> actions = scene_actions(input);
  if (actions[SceneAction::car_menu]) {
    // Without a cursor over the scene the menu opens at the middle of the view.
    const glm::vec2 at =
        input.cursor_in_window ? glm::vec2(input.cursor_ndc_x, input.cursor_ndc_y) : glm::vec2(0.0f);
    trains_->pick_car_part(last_eye_, last_view_projection_, at);
  }
  if (actions[SceneAction::car_view]) trains_->cycle_car_view(camera);
  if (actions[SceneAction::car_info_pages]) trains_->cycle_car_info_pages(input.keys.shift);
  if (actions[SceneAction::limits_window]) trains_->toggle_limits_window();
  if (actions[SceneAction::stations_window]) trains_->toggle_stations_window();
  if (actions[SceneAction::tape]) trains_->toggle_tape();
  if (actions[SceneAction::tape_status]) trains_->tape_status();
  trains_->set_signal_system(signals_ ? signals_->system.get() : nullptr);
  trains_->set_world_objects(train_world_objects());
  trains_->set_time_of_day(clock.time_of_day);
  trains_->set_season_weather(clock.season, clock.weather);
  // The sky of the last evaluation: this frame's comes after the trains.
  if (sky_state_valid())
    trains_->set_light_environment(environment_->sky_state()->outside_first_window,
                                   environment_->sky_state()->brightness);
  else
    trains_->set_light_environment(false, 1.0f);
  if (models_) trains_->update(input, camera, clock.dt, *models_, audio_engine_);
}

const std::vector<RouteWorldObject>* RouteScene::train_world_objects() {
  if (!streamer_) return nullptr;
  const std::vector<renderer::LoadedObject>& objects = streamer_->loaded_objects();
  if (streamer_->generation() == train_objects_generation_) return &train_objects_;
  train_objects_generation_ = streamer_->generation();
  train_objects_.clear();
  train_objects_.reserve(objects.size());
  for (const renderer::LoadedObject& object : objects) train_objects_.push_back(route_world_object(object));
  return &train_objects_;
}

std::optional<glm::mat4> RouteScene::car_view_pose(std::uint64_t car) const {
  return trains_ ? trains_->player_car_pose(car) : std::nullopt;
}

}  // namespace tarvelo::viewer
