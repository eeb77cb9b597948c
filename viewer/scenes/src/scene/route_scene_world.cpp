// The route scene's world parts: its environment and light, the scenery lamps, the track overlay
// and the world labels.

#include <imgui.h>

#include "route_scene_object.h"
#include "tarvelo/formats/world/environment_file.h"
#include "tarvelo/renderer/models/frustum.h"
#include "tarvelo/renderer/terrain/route_streamer.h"
#include "tarvelo/renderer/terrain/world_placement.h"
#include "tarvelo/viewer/scenes/labels/world_label_drawing.h"
#include "tarvelo/viewer/shell/frame/frame_settings_start.h"
#include "tarvelo/viewer/shell/settings/rts_config.h"

namespace tarvelo::viewer {

namespace {

constexpr float kCarLabelRange = 60.0f;  // m

}  // namespace

std::unique_ptr<EnvironmentChoice> RouteScene::make_environment_choice() const {
  std::vector<formats::RouteEnvironment> entries;
  for (const auto& [name, file] : environment_entries_) entries.push_back({name, file});
  // The loader holds its own share of the file system, which therefore lives as long as the choice
  // can call it. Without a file system each environment reads as a default one.
  std::shared_ptr<core::Vfs> vfs = setup_.vfs;
  auto choice = std::make_unique<EnvironmentChoice>(
      std::move(entries), route_folder_, [vfs](const core::VirtualPath& path) {
        return vfs ? formats::load_environment(*vfs, path) : formats::EnvironmentFile{};
      });
  // The hooks hold the scene by plain pointer, so the choice must not outlive it. They test the
  // parts when called, not now, so a part made later is still served.
  choice->set_hooks(
      [this](std::uint8_t season, std::uint8_t weather) {
        if (terrain_) terrain_->set_season(season, weather);
      },
      [this](const formats::EnvironmentFile& file, const std::vector<core::VirtualPath>& search) {
        // Water is optional in the file; without it the terrain is handed null.
        if (terrain_) terrain_->load_water_layers(file.water ? &*file.water : nullptr, search);
        if (sky_layers_ && setup_.vfs) sky_layers_->load(file, *setup_.vfs, search);
        if (precipitation_) precipitation_->configure(file.precipitation, file.wind_layers, search);
        if (smoke_) smoke_->set_wind(file.wind_layers);
      });
  return choice;
}

// The choice is made on the first call and kept; load is then called each frame with the current
// season and weather.
void RouteScene::load_environment(const SceneClock& clock) {
  if (!environment_) environment_ = make_environment_choice();
  environment_->load(clock.season, clock.weather);
}

void RouteScene::evaluate_environment(const SceneClock& clock, const formats::RoutePosition& eye) {
  // The sun's path depends on the latitude of the eye's tile row, not of the origin's.
  environment_->evaluate(clock.time_of_day, clock.dt, eye.tile_z, clock.season);
}

// Joins the environment's light with the scene's own lamps and, if switched on, the native sky.
// Before the environment exists a fixed light stands in, without lamps.
SceneEnvironment RouteScene::route_environment() {
  if (!environment_) return fixed_light_environment();
  EnvironmentExtras extras;
  extras.rings = &light_rings_;
  // Points at the scene's one list of cab lamps, which each call clears and fills again.
  extras.interior_lights = cab_lamp_records();
  // The own sky's atmosphere colours the fog and the horizon; before its first update it gives
  // its grey default.
  if (sky_ && scene_switches().native_sky) {
    extras.native_sky = true;
    extras.sky_ambient = sky_->fog_colour();
    extras.sky_fog_ring = sky_->fog_ring();
    extras.sky_cloud_shadow = sky_->cloud_shadow();
  }
  return environment_->environment(extras);
}

const std::string& RouteScene::rts_config() {
  // A flag, not a test for empty text, marks the config as read, so an empty result is not read
  // again each frame.
  if (!rts_config_read_) {
    rts_config_ = read_rts_config(setup_.content_root);
    rts_config_read_ = true;
  }
  return rts_config_;
}

float RouteScene::rts_view_scale() {
  return viewer::rts_view_scale(rts_config(), last_viewport_height_, last_fov_);
}

void RouteScene::update_scenery_lights(const glm::vec3& eye, float frame_time) {
  // Zero or less means not read yet; both distances are then taken together from the config.
  if (view_distance_ <= 0.0f) {
    const RtsViewDistances distances = rts_view_distances(rts_config());
    view_distance_ = distances.view;
    max_light_distance_ = distances.max_light;
  }
  SceneryLightFrame frame;
  frame.eye = eye;
  frame.frame_time = frame_time;
  frame.view_distance = view_distance_;
  frame.max_light_distance = max_light_distance_;
  frame.experimental = experimental_shading_;
  const SceneSwitches switches = scene_switches();
  frame.light_range = switches.light_range;
  frame.headlight_reach = switches.headlight_reach;
  // Taken from the last view's matrix, as this runs during the update.
  frame.frustum = renderer::frustum_planes(last_view_projection_);
  frame.flashlight = flashlight_;
  frame.camera_forward = last_forward_;
  // Without a sky state the frame keeps its default daylight and night values, and sky_valid is
  // not set here.
  if (environment_ && environment_->sky_state()) {
    frame.sky_valid = true;
    frame.daylight = environment_->sky_state()->brightness;
    frame.night = environment_->sky_state()->outside_first_window;
  }
  frame.train_lights = trains_ ? trains_->light_cones() : nullptr;
  // Cleared but kept for its storage. With no streamer or models the lights are still updated,
  // with an empty list, so the train lights and the flashlight go on.
  scenery_objects_.clear();
  if (streamer_ && models_) collect_scenery_objects(streamer_->loaded_objects(), *models_, scenery_objects_);
  scenery_lights_.update(frame, scenery_objects_, light_rings_);
}

// Collects the labels that are switched on, each kind within its own range of the last eye, then
// hands them on together so that they are placed as one set. Cab captions do not depend on the
// label switch.
void RouteScene::draw_world_labels() {
  std::vector<WorldLabel> labels;
  std::vector<WorldLine> lines;
  if (labels_ && overlay_) overlay_->junction_labels(labels, last_eye_, 600.0f);
  if (names_ && overlay_) overlay_->platform_labels(labels, lines, last_eye_, 2000.0f);
  if (labels_ && signals_) signals_->add_signal_labels(labels, last_eye_, 600.0f);
  if (signal_names_ && signals_) signals_->add_name_labels(labels, last_eye_);
  if (trains_) {
    trains_->collect_cab_captions(labels, last_eye_, alt_held_);
    if (labels_) trains_->collect_car_labels(labels, last_eye_, kCarLabelRange);
  }
  const ImVec2 display = ImGui::GetIO().DisplaySize;
  // With a line renderer the lines are converted into line_list_, cleared first so that they do
  // not pile up over the frames. Otherwise ImGui draws them at once, behind its windows.
  if (lines_) {
    line_list_.clear();
    for (const WorldLine& line : lines) line_list_.push_back(to_renderer_line(line));
  } else {
    draw_world_lines(ImGui::GetBackgroundDrawList(), lines, last_view_projection_, display.x, display.y);
  }
  draw_label_list(std::move(labels));
}

// Visibility comes from an occlusion query whose answer may arrive in a later call. Each call
// applies an answer if there is one, places and draws the labels with what is known, then asks
// about the new boxes. The tag ties an answer to the request it belongs to.
void RouteScene::draw_label_list(std::vector<WorldLabel> labels) {
  if (occlusion_) {
    std::uint64_t tag = 0;
    std::vector<bool> visible;
    if (occlusion_->take_results(tag, visible)) label_occlusion_.apply_results(tag, visible);
  }
  const ImGuiIO& io = ImGui::GetIO();
  const std::vector<PlacedLabel> placed = label_occlusion_.place(
      labels, last_view_projection_, last_eye_, io.DisplaySize.x, io.DisplaySize.y, occlusion_ != nullptr);
  draw_placed_labels(ImGui::GetBackgroundDrawList(), placed);
  if (occlusion_) {
    const std::uint64_t tag = label_occlusion_.finish_request();
    // ImGui's display size is in its own units, while the query is given framebuffer pixels: a
    // width of 1280 at scale 2 becomes 2560.
    occlusion_->request(label_occlusion_.boxes(), tag, io.DisplaySize.x * io.DisplayFramebufferScale.x,
                        io.DisplaySize.y * io.DisplayFramebufferScale.y);
  }
}

}  // namespace tarvelo::viewer
