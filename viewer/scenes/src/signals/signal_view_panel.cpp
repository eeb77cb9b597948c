// The "Signals" section of the route scene's panel: loading state, the system's size and last
// step, the lamps with their toggles, the next signal of the player's train and the nearest head.

#include "tarvelo/core/speed_units.h"
#include "tarvelo/viewer/scenes/signals/signal_view.h"

#include "tarvelo/simulation/trains/train.h"
#include "tarvelo/viewer/shell/text/text_table.h"

#include <imgui.h>

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

namespace tarvelo::viewer {
void SignalView::draw_window() {
  if (!ImGui::CollapsingHeader(tr("Signals"), ImGuiTreeNodeFlags_DefaultOpen)) return;
  // The English status line goes to the log; the panel composes its own in the language chosen.
  if (!system) {
    const bool failed = loaded && !loaded->error.empty();
    // These two lines have no pair in the text table and stay English.
    ImGui::TextUnformatted(failed ? ("signals: " + loaded->error).c_str() : "loading signals...");
    return;
  }
  ImGui::TextUnformatted(trf("Signals: %zu objects, %zu heads, %zu scripts", system->signals.size(),
                             system->heads.size(),
                             compiled_script_count(loaded ? loaded->scripts.get() : nullptr))
                             .c_str());

  ImGui::TextUnformatted(trf("Last step: %zu chain runs, %zu free runs; %zu heads run every step",
                             static_cast<size_t>(system->chain_runs), static_cast<size_t>(system->free_runs),
                             static_cast<size_t>(system->every_step_heads))
                             .c_str());
  ImGui::TextUnformatted(trf("Lights drawn: %zu", lights.size()).c_str());
  ImGui::SameLine();
  ImGui::Checkbox(tr("Lights"), &lights_on);
  ImGui::SameLine();
  ImGui::Checkbox(tr("Aspect posts"), &aspect_posts);

  if (player_train) {
    const simulation::NextSignal next = system->train_state(*player_train);
    if (next.valid) {
      std::string limit;
      if (next.speed >= 0.0f)  // whole km/h, cut rather than rounded
        limit =
            " (" + trf("limit %.0f km/h", std::trunc(core::kmh_of(static_cast<double>(next.speed)))) + ")";
      ImGui::TextUnformatted(trf("Next signal: %s in %.0f m%s",
                                 formats::signal_aspect_name(static_cast<formats::SignalAspect>(next.aspect)),
                                 next.distance, limit.c_str())
                                 .c_str());
    } else {
      ImGui::TextUnformatted(tr("Next signal: none ahead"));
    }
    const bool any = !last_passed.empty();
    const std::string last = last_passed + (last_passed_at_danger ? " (passed at danger)" : "");
    ImGui::TextUnformatted(trf("Passed %zu signals, %zu at danger%s%s", static_cast<size_t>(passed),
                               static_cast<size_t>(passed_at_danger), any ? tr("; last: ") : "", last.c_str())
                               .c_str());
  }

  if (!ImGui::TreeNode(tr("Nearest head"))) return;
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
    ImGui::TextUnformatted(trf("Head %u, %.0f m away: %s, item %u, node %u at %.1f m %s", index, best,
                               head.type ? head.type->name.c_str() : "?", head.track_item, head.node,
                               head.offset, head.forward ? tr("forward") : tr("backward"))
                               .c_str());
    ImGui::TextUnformatted(trf("Aspect %s, draw state %.0f, speed %.1f, mode %.0f",
                               head_aspect_name(head.state), head.draw_state, head.speed, head.mode)
                               .c_str());
    // Elsewhere these two go by each other's names (next_signal_state for the block state,
    // block_state for the route-set state); the values shown are the system's block_state and
    // route_set queries under the labels the scripts use.
    const bool stale = head.script && head.script->reads_local_before_write;
    // The two labels are the scripts' own words; the text table has no pair for the line.
    ImGui::Text("block_state %d, route_set %d%s", system->block_state(index, 0), system->route_set(index, 0),
                stale ? ", reads a stale local" : "");
    for (const auto& [name, value] : system->script_variables(index))
      ImGui::Text("  local %s = %g", name.c_str(), static_cast<double>(value));
  }
  ImGui::TreePop();
}

}  // namespace tarvelo::viewer
