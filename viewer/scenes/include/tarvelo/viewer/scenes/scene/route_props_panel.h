#pragma once
// The route scene's section of the main panel, drawn with Dear ImGui inside the caller's window.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tarvelo/audio/world_sounds.h"
#include "tarvelo/formats/route/route_position.h"
#include "tarvelo/viewer/scenes/scene/route_scene_rules.h"

namespace tarvelo::viewer {

// What the panel shows, read from the scene's parts when it is drawn.
struct RoutePanelState {
  formats::RoutePosition eye;                  // the camera's place in the route
  std::optional<std::string> sky;              // the environment name with " (night)"; none before the first
  std::optional<std::pair<float, float>> sun;  // azimuth and elevation
  std::optional<std::pair<std::uint64_t, std::uint64_t>> terrain;  // loaded and loading tiles
  std::uint64_t lamps_lit = 0, lamps_in_rings = 0, lamps_nearest = 0;
  std::uint64_t water_patches = 0, cars = 0, particles = 0, smoke_puffs = 0;
  bool snow = false;
  std::uint64_t tiles_ready = 0, tiles = 0, instances = 0;
  std::uint64_t drawn = 0;
  std::uint64_t gpu_models = 0, cpu_queued = 0, pending_loads = 0;
  std::optional<audio::WorldSoundStatistics> world_sounds;  // when they exist
};

// Draws the lines and checkboxes; a changed world toggle is saved at once under its key.
void draw_route_props(const RoutePanelState& state, bool& culling, WorldToggles& toggles, bool& labels);
// The three world checkboxes on one line.
void draw_world_toggles(WorldToggles& toggles);
// The on-foot checkbox, ticked while the engineer walks; the new state when the player changed it.
std::optional<bool> draw_on_foot_checkbox(bool on_foot);
// The names and signal names checkboxes on one line.
void draw_name_toggles(bool& names, bool& signal_names);
// The trains tab without a train view.
void draw_no_train_panel();

}  // namespace tarvelo::viewer
