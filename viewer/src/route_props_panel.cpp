/*
 * Draws the route panel with ImGui from a state snapshot and lets the user flip the caller's
 * switches in place. The three world toggles go through a helper that also saves each change,
 * while culling and labels change only the caller's variable. Labels and formats pass through
 * panel_text before they reach ImGui, so a replaced text must keep the same conversions in the
 * same order.
 */
#include "tarvelo/viewer/route_props_panel.h"

#include <imgui.h>

#include "panel_text.h"
#include "tarvelo/viewer/settings_store.h"

namespace tarvelo::viewer {

namespace {

// A checkbox whose change is saved at once as "1" or "0".
void saved_checkbox(const char* label, const char* key, bool& value) {
  // Checkbox returns true only in the frame of a click, after flipping value, so the new state is
  // saved once per change and not on every frame.
  if (ImGui::Checkbox(panel_text(label), &value)) save_setting(key, value ? "1" : "0");
}

}  // namespace

void draw_world_toggles(WorldToggles& toggles) {
  saved_checkbox("Cars on the roads", "world_traffic", toggles.traffic);
  ImGui::SameLine();
  saved_checkbox("Rain and snow", "world_precipitation", toggles.precipitation);
  ImGui::SameLine();
  saved_checkbox("Diesel smoke", "world_smoke", toggles.smoke);
}

void draw_route_props(const RoutePanelState& s, bool& culling, WorldToggles& toggles, bool& labels) {
  ImGui::Text(panel_text("Local XYZ: %.1f, %.1f, %.1f"), s.eye.x, s.eye.y, s.eye.z);
  ImGui::Text(panel_text("Tile X/Z: %d, %d"), s.eye.tile_x, s.eye.tile_z);
  // The sun line depends on the sky: without one, s.sun is not shown even if it is set.
  if (s.sky) {
    ImGui::Text(panel_text("Sky: %s%s"), s.sky->c_str(), "");
    if (s.sun) ImGui::Text(panel_text("Sun: azimuth %.1f, elevation %.1f"), s.sun->first, s.sun->second);
  } else {
    ImGui::TextUnformatted(panel_text("Sky: no environment"));
  }
  // The casts to std::size_t here and below match %zu, since a variadic call does not convert a
  // count of another width.
  if (s.terrain)
    ImGui::Text(panel_text("Terrain: %zu tiles, %zu loading"), std::size_t(s.terrain->first),
                std::size_t(s.terrain->second));
  ImGui::Text(
      panel_text("Lights: %zu scenery lamps lit nearby, %zu in the rings, %zu in the nearest one (of 9)"),
      std::size_t(s.lamps_lit), std::size_t(s.lamps_in_rings), std::size_t(s.lamps_nearest));
  ImGui::Checkbox(panel_text("Distance and frustum culling"), &culling);
  draw_world_toggles(toggles);
  ImGui::TextDisabled(panel_text("Water %zu patches, cars %zu, %s %zu, smoke puffs %zu"),
                      std::size_t(s.water_patches), std::size_t(s.cars),
                      panel_text(s.snow ? "snowflakes" : "raindrops"), std::size_t(s.particles),
                      std::size_t(s.smoke_puffs));
  ImGui::Text(panel_text("Tiles: %zu/%zu  |  Instances: %zu"), std::size_t(s.tiles_ready),
              std::size_t(s.tiles), std::size_t(s.instances));
  ImGui::Text(panel_text("Drawn: %zu within %.0f m"), std::size_t(s.drawn), 1800.0);
  // Printed unformatted because a percent sign in this text would otherwise be read as a
  // conversion.
  if (s.world_sounds) ImGui::TextUnformatted(s.world_sounds->c_str());
  ImGui::Text(panel_text("Models: %zu GPU, %zu CPU queued, %zu pending"), std::size_t(s.gpu_models),
              std::size_t(s.cpu_queued), std::size_t(s.pending_loads));
  ImGui::Checkbox(panel_text("Labels: junctions and signals (L)"), &labels);
}

void draw_no_train_panel() { ImGui::TextDisabled("%s", panel_text("No train yet.")); }

}  // namespace tarvelo::viewer
