/*
 * Collects the live counters of the route scene into plain state structs, once for the drawn panel
 * and once for the statistics line. Optional scene parts are tested before they are read, so a
 * scene without terrain, trains or smoke leaves those fields at their defaults. The panel first
 * fills its state, then lets the scene's other parts draw their windows in a fixed order.
 */
#include "route_scene_object.h"
#include "tarvelo/renderer/terrain/forest_clearance.h"
#include "tarvelo/renderer/terrain/world_placement.h"
#include "tarvelo/viewer/scenes/scene/content_section.h"
#include "tarvelo/viewer/scenes/scene/route_props_panel.h"

namespace tarvelo::viewer {

namespace {

// Compared with LoadedObject::kind in statistics(). They must keep the numbering the streamer
// reports, or objects are silently counted under the wrong heading.
constexpr int forest_kind = 7, level_crossing_kind = 8, pickup_kind = 9, dyntrack_kind = 11,
              platform_kind = 12;

}  // namespace

void RouteScene::draw_panel(ViewerCamera& camera) {
  RoutePanelState state;
  // The camera's eye is relative to the scene origin; converting it gives a position that stays
  // the same when the origin moves.
  state.eye = renderer::route_position_from_local(camera.eye(), origin_);
  // Covers both a null environment and a null sky state, so the dereferences below need no test of
  // their own.
  if (sky_state_valid()) {
    const renderer::SkyEnvironment& sky = *environment_->sky_state();
    state.sky = environment_->name() + (sky.outside_first_window ? " (night)" : "");
    if (!sky.satellites.empty() && sky.satellites.front().visible)
      state.sun = std::make_pair(sky.satellites.front().azimuth, sky.satellites.front().elevation);
  }
  if (terrain_) {
    state.terrain = std::make_pair(std::uint64_t(terrain_->resident_tile_count()),
                                   std::uint64_t(terrain_->loading_tile_count()));
    state.water_patches = terrain_->water_quad_count();
  }
  if (streamer_) {
    const renderer::StreamerStatistics st = streamer_->statistics();
    // Ready tiles are what remains: 25 wanted, 3 loading and 2 failed give 20.
    state.tiles_ready = st.wanted_tiles - st.loading_tiles - st.failed_tiles;
    state.tiles = st.wanted_tiles;
    state.instances = st.objects;
    state.pending_loads = st.model_requests;
  }
  if (models_) {
    const renderer::ModelLibrary::Statistics st = models_->statistics();
    state.gpu_models = st.models;
    state.cpu_queued = st.loading;
  }
  state.drawn = submitted_objects_;
  state.lamps_lit = scenery_lights_.lit_count();
  state.lamps_in_rings = light_rings_.ringed_count;
  state.lamps_nearest = light_rings_.ring_lights[0].size();
  if (world_sounds_) state.world_sounds = world_sounds_->statistics();
  if (precipitation_) {
    state.particles = precipitation_->particle_count();
    state.snow = precipitation_->snow();
  }
  if (smoke_) state.smoke_puffs = smoke_->puff_count();
  draw_route_props(state, culling_, toggles_, labels_);
  // The condition tests whether the checkbox returned a value, not whether that value is true, so
  // a returned false also reaches return_to_driven_cab.
  if (trains_)
    if (const std::optional<bool> on_foot = draw_on_foot_checkbox(trains_->engineer_mode() == 3))
      trains_->return_to_driven_cab(*on_foot, last_eye_);
  if (overlay_) overlay_->draw_panel();
  if (trains_) trains_->draw_overlay();
  draw_screen_messages();
  if (signals_) signals_->draw_window();
  draw_track_control(camera);
  draw_inspector();
  draw_tape_window(true);
  if (activity_) activity_->draw_windows();
  if (trains_) trains_->draw_info_windows();
  // Without a model library this passes a null pointer.
  draw_content_section(setup_, models_.get(), last_reload_batch_);
  draw_world_labels();
}

void RouteScene::draw_train_panel() {
  if (trains_)
    trains_->draw_trains_window();
  else
    draw_no_train_panel();
}

RouteStatistics RouteScene::statistics() const {
  RouteStatistics s;
  if (terrain_) {
    s.water_quads = terrain_->water_quad_count();
    s.native_water = terrain_->native_water();
    s.water_tiles_drawn = terrain_->water_tiles_drawn();
    // Stays within the terrain branch because the probe is only recorded when terrain with water
    // is loaded.
    s.sky_probe = sky_layers_ && sky_layers_->probe_active();
    s.terrain_tiles = terrain_->resident_tile_count();
  }
  // These counts come from a free function, so they are filled even without terrain.
  const renderer::ForestTreeCounts trees = renderer::forest_tree_counts();
  s.trees_kept = trees.kept;
  s.trees_removed = trees.removed;
  if (streamer_) {
    // The list is rebuilt only when tiles change, so reading it here costs a walk, no load.
    for (const renderer::LoadedObject& object : streamer_->loaded_objects()) {
      // Each comparison adds 0 or 1, and the five kinds differ, so one object raises at most one
      // count.
      s.forests += object.kind == forest_kind;
      s.level_crossings += object.kind == level_crossing_kind;
      s.pickups += object.kind == pickup_kind;
      s.dynamic_tracks += object.kind == dyntrack_kind;
      s.platforms += object.kind == platform_kind;
    }
    const renderer::StreamerStatistics st = streamer_->statistics();
    s.world_tiles_ready = st.wanted_tiles - st.loading_tiles - st.failed_tiles;
    s.world_tiles = st.wanted_tiles;
    s.instances = st.objects;
  }
  if (crossings_) s.closed_crossings = crossings_->closed_count();
  if (road_traffic_) {
    s.car_spawners = road_traffic_->spawner_count();
    s.cars = road_traffic_->car_count();
  }
  if (precipitation_) {
    s.particles = precipitation_->particle_count();
    s.snow = precipitation_->snow();
  }
  if (smoke_) s.smoke_puffs = smoke_->puff_count();
  // Before the first train is placed the field keeps its default.
  if (trains_ && trains_->first_train_placed()) s.trains = trains_->status_line();
  return s;
}

std::string RouteScene::stats_line() const { return route_stats_line(statistics()); }

}  // namespace tarvelo::viewer
