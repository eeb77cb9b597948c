/*
 * Draws the route part of an ImGui panel: position, sky, terrain, lights and counts as text, and
 * the checkboxes for the world. The figures come from a state that is only read, while most
 * checkboxes write straight into the caller's flags. Of these, the three world toggles are also
 * saved as settings; the others last only as long as the caller keeps them.
 */
#include "tarvelo/viewer/scenes/scene/route_props_panel.h"

#include <imgui.h>

#include "tarvelo/viewer/shell/settings/settings_store.h"
#include "tarvelo/viewer/shell/text/text_table.h"

namespace tarvelo::viewer {

namespace {

// A checkbox whose change is saved at once as "1" or "0".
void saved_checkbox(const char* label, const char* key, bool& value) {
  // Checkbox returns true only in the frame of the click, so the setting is written once per
  // change and not in every frame.
  if (ImGui::Checkbox(label, &value)) save_setting(key, value ? "1" : "0");
}

}  // namespace

void draw_world_toggles(WorldToggles& toggles) {
  saved_checkbox(tr("Cars on the roads"), "world_traffic", toggles.traffic);
  ImGui::SameLine();
  saved_checkbox(tr("Rain and snow"), "world_precipitation", toggles.precipitation);
  ImGui::SameLine();
  saved_checkbox(tr("Diesel smoke"), "world_smoke", toggles.smoke);
}

void draw_route_props(const RoutePanelState& s, bool& culling, WorldToggles& toggles, bool& labels) {
  ImGui::TextUnformatted(trf("Local XYZ: %.1f, %.1f, %.1f", s.eye.x, s.eye.y, s.eye.z).c_str());
  ImGui::TextUnformatted(trf("Tile X/Z: %d, %d", s.eye.tile_x, s.eye.tile_z).c_str());
  // The sun's line is nested here, so it appears only together with a sky; its pair holds the
  // azimuth first and the elevation second.
  if (s.sky) {
    ImGui::TextUnformatted(trf("Sky: %s%s", s.sky->c_str(), "").c_str());
    if (s.sun)
      ImGui::TextUnformatted(trf("Sun: azimuth %.1f, elevation %.1f", s.sun->first, s.sun->second).c_str());
  } else {
    ImGui::TextUnformatted(tr("Sky: no environment"));
  }
  if (s.terrain)
    ImGui::TextUnformatted(
        trf("Terrain: %zu tiles, %zu loading", std::size_t(s.terrain->first), std::size_t(s.terrain->second))
            .c_str());
  ImGui::TextUnformatted(
      trf("Lights: %zu scenery lamps lit nearby, %zu in the rings, %zu in the nearest one (of 9)",
          std::size_t(s.lamps_lit), std::size_t(s.lamps_in_rings), std::size_t(s.lamps_nearest))
          .c_str());
  ImGui::Checkbox(tr("Distance and frustum culling"), &culling);
  draw_world_toggles(toggles);
  // TextDisabled takes a format string, so the finished text goes through "%s" and a percent sign
  // in it stays a plain character. One particle count serves both kinds of weather, and s.snow
  // chooses its label.
  ImGui::TextDisabled(
      "%s", trf("Water %zu patches, cars %zu, %s %zu, smoke puffs %zu", std::size_t(s.water_patches),
                std::size_t(s.cars), s.snow ? tr("snowflakes") : tr("raindrops"), std::size_t(s.particles),
                std::size_t(s.smoke_puffs))
                .c_str());
  ImGui::TextUnformatted(trf("Tiles: %zu/%zu  |  Instances: %zu", std::size_t(s.tiles_ready),
                             std::size_t(s.tiles), std::size_t(s.instances))
                             .c_str());
  // The 1800 m is written here and does not come from the state.
  ImGui::TextUnformatted(trf("Drawn: %zu within %.0f m", std::size_t(s.drawn), 1800.0).c_str());
  // The line is left out when the state holds no world sounds.
  if (const auto& w = s.world_sounds)
    ImGui::TextUnformatted(trf("World sounds: %zu sources (%zu active, %zu voices), %zu scripts, %zu clips",
                               std::size_t(w->sources), std::size_t(w->active), std::size_t(w->voices),
                               std::size_t(w->scripts), std::size_t(w->clips))
                               .c_str());
  ImGui::TextUnformatted(trf("Models: %zu GPU, %zu CPU queued, %zu pending", std::size_t(s.gpu_models),
                             std::size_t(s.cpu_queued), std::size_t(s.pending_loads))
                             .c_str());
  ImGui::Checkbox(tr("Labels: junctions and signals (L)"), &labels);
}

std::optional<bool> draw_on_foot_checkbox(bool on_foot) {
  // on_foot is a copy, so a click does not change the caller's state: the wanted value is returned
  // in that frame, and nullopt in all others. The caller carries out the switch.
  if (!ImGui::Checkbox(tr("On foot (arrows walk, Enter at a cab door gets in)"), &on_foot))
    return std::nullopt;
  return on_foot;
}

void draw_name_toggles(bool& names, bool& signal_names) {
  ImGui::Checkbox(tr("Names (F7)"), &names);
  ImGui::SameLine();
  ImGui::Checkbox(tr("Signal names (Ctrl+F7)"), &signal_names);
}

void draw_no_train_panel() { ImGui::TextDisabled("%s", tr("No train yet.")); }

}  // namespace tarvelo::viewer
