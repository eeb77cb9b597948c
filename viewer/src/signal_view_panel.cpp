// The "Signals" section of the route scene's panel: loading state, the system's size and last
// step, the lamps with their toggles, the next signal of the player's train and the nearest head.

#include "tarvelo/viewer/signal_view.h"

#include "tarvelo/simulation/train.h"

#include <imgui.h>

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

namespace tarvelo::viewer {
void SignalView::draw_window() {
  if (!ImGui::CollapsingHeader("Signals", ImGuiTreeNodeFlags_DefaultOpen)) return;
  if (system && loaded && loaded->scripts) {
    ImGui::Text("Signals: %zu objects, %zu heads, %zu scripts", system->signals.size(), system->heads.size(),
                compiled_script_count(loaded->scripts.get()));
  } else {
    ImGui::TextUnformatted(status.c_str());
  }
  if (!system) return;

  ImGui::Text("Last step: %zu chain runs, %zu free runs; %zu heads run every step",
              static_cast<size_t>(system->chain_runs), static_cast<size_t>(system->free_runs),
              static_cast<size_t>(system->every_step_heads));
  ImGui::Text("Lights drawn: %zu", lights.size());
  ImGui::SameLine();
  ImGui::Checkbox("Lights", &lights_on);
  ImGui::SameLine();
  ImGui::Checkbox("Aspect posts", &aspect_posts);

  if (player_train) {
    const simulation::NextSignal next = system->train_state(*player_train);
    if (next.valid) {
      std::string limit;
      if (next.speed >= 0.0f)
        limit = " (limit " + std::to_string(static_cast<int64_t>(next.speed * 3.6f)) + " km/h)";
      ImGui::Text("Next signal: %s in %.0f m%s",
                  formats::signal_aspect_name(static_cast<formats::SignalAspect>(next.aspect)), next.distance,
                  limit.c_str());
    } else {
      ImGui::TextUnformatted("Next signal: none ahead");
    }
    const bool any = !last_passed.empty();
    ImGui::Text("Passed %zu signals, %zu at danger%s%s", static_cast<size_t>(passed),
                static_cast<size_t>(passed_at_danger), any ? "; last: " : "", any ? last_passed.c_str() : "");
  }

  if (!ImGui::TreeNode("Nearest head")) return;
  int64_t nearest = -1;
  float best = 1e9f;
  for (size_t h = 0; h < system->heads.size(); ++h) {
    const uint32_t s = system->heads[h].signal;
    if (s >= system->signals.size()) continue;
    const formats::WorldObjectPlacement& p = system->signals[s].placement;
    const float distance = glm::distance(eye, local_point(p.tile_x, p.tile_z, p.x, p.y, p.z));
    if (distance < best) {
      best = distance;
      nearest = static_cast<int64_t>(h);
    }
  }
  if (nearest >= 0) {
    const auto index = static_cast<uint32_t>(nearest);
    const simulation::SignalHead& head = system->heads[index];
    ImGui::Text("Head %u, %.0f m away: %s, item %u, node %u at %.1f m %s", index, best,
                head.type ? head.type->name.c_str() : "?", head.track_item, head.node, head.offset,
                head.forward ? "forward" : "backward");
    ImGui::Text("Aspect %s, draw state %.0f, speed %.1f, mode %.0f", head_aspect_name(head.state),
                head.draw_state, head.speed, head.mode);
    // Elsewhere these two go by each other's names (next_signal_state for the block state,
    // block_state for the route-set state); the values shown are the system's block_state and
    // route_set queries under the labels the scripts use.
    const bool stale = head.script && head.script->reads_local_before_write;
    ImGui::Text("block_state %d, route_set %d%s", system->block_state(index, 0), system->route_set(index, 0),
                stale ? ", reads a stale local" : "");
    for (const auto& [name, value] : system->script_variables(index))
      ImGui::Text("  local %s = %g", name.c_str(), static_cast<double>(value));
  }
  ImGui::TreePop();
}

}  // namespace tarvelo::viewer
