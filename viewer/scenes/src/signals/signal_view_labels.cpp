// The signal view's on-screen labels: a label per signal object with the state of its heads,
// the names of the route's signal units fading out with distance, and a marker line from each
// head to its place on the track.

#include "tarvelo/viewer/scenes/signals/signal_view.h"

#include "tarvelo/simulation/track/track_network.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>

namespace tarvelo::viewer {
// Turns the signal system's current state into world labels and lines for one frame, appended to
// vectors that the caller owns. The signal labels and head markers read heads and placements live
// from the system, while the unit names come from the name list filled once when the system is
// built. Until the system exists the three methods add nothing. Distance from the eye decides what
// is kept: the caller's limit for labels and markers, a fixed 150 m for names.
void SignalView::add_signal_labels(std::vector<WorldLabel>& labels, const glm::vec3& eye_at,
                                   float max_distance) const {
  if (!system) return;
  for (const simulation::SignalObject& signal : system->signals) {
    const formats::WorldObjectPlacement& p = signal.placement;
    const glm::vec3 at = local_point(p.tile_x, p.tile_z, p.x, p.y, p.z);
    if (glm::distance(eye_at, at) > max_distance) continue;
    std::string text = "signal uid " + std::to_string(p.uid);
    // The highest lamp over the signal's heads, never below 1 m, lifts the label clear of the
    // model: a top lamp at 5.5 puts the text 6.7 above the object's origin.
    float top = 1.0f;
    bool danger = false;
    for (const uint32_t index : signal.heads) {
      if (index >= system->heads.size()) continue;
      const simulation::SignalHead& head = system->heads[index];
      if (head.type)
        for (const formats::SignalLight& light : head.type->lights) top = std::max(top, light.y);
      text += "\n#" + std::to_string(index) + " " + (head.type ? head.type->name : std::string("?")) + "  " +
              head_aspect_name(head.state) + " (" + std::to_string(static_cast<int64_t>(head.draw_state)) +
              ")";
      if (head.enabled != 0.0f) text += "  [train]";
      // One head at state 1 or below turns the whole label red, whatever the others show.
      if (head.state <= 1.0f) danger = true;
    }
    WorldLabel label;
    label.position = {at.x, at.y + 1.2f + top, at.z};
    label.text = std::move(text);
    label.colour = danger ? pack_colour(255, 96, 96) : pack_colour(128, 255, 128);
    label.occlusion_tested = true;
    labels.push_back(std::move(label));
  }
}

void SignalView::add_name_labels(std::vector<WorldLabel>& labels, const glm::vec3& eye_at) const {
  if (!system) return;
  for (const SignalNameLabel& unit : name_labels) {
    const formats::RoutePosition& p = unit.position;
    const glm::vec3 at = local_point(p.tile_x, p.tile_z, p.x, p.y + 3.0, p.z);
    const float distance = glm::distance(eye_at, at);
    if (distance > 150.0f) continue;
    // Full strength up to 30 m, then linear to nothing at 150 m: at 90 m the opacity is 1 - 60/120
    // = 0.5, an alpha of 127.
    const float opacity = distance <= 30.0f ? 1.0f : 1.0f - (distance - 30.0f) / 120.0f;
    WorldLabel label;
    label.position = at;
    label.text = unit.name;
    label.colour = pack_colour(255, 230, 64, static_cast<uint8_t>(std::clamp(opacity, 0.0f, 1.0f) * 255.0f));
    label.occlusion_tested = true;
    labels.push_back(std::move(label));
  }
}

void SignalView::add_head_markers(std::vector<renderer::WorldLine>& out, const glm::vec3& eye_at,
                                  float max_distance) const {
  if (!system) return;
  for (const simulation::SignalHead& head : system->heads) {
    // A head without a track position or a valid signal has no line to draw.
    if (!head.located || head.signal >= system->signals.size()) continue;
    const formats::WorldObjectPlacement& p = system->signals[head.signal].placement;
    const glm::vec3 a = local_point(p.tile_x, p.tile_z, p.x, p.y + 1.0, p.z);
    if (glm::distance(eye_at, a) > max_distance) continue;
    const auto pose = network.location_at(head.node, head.offset);
    if (!pose) continue;
    const glm::vec3 b = local_point(pose->tile_x, pose->tile_z, pose->x, pose->y + 0.4, pose->z);
    out.push_back({a, b, {255, 255, 255, 224}, 2.0f});
    // A heading of 0 points along +z, so the thick bar lies along the track, 3 m long and centred
    // on the head's place.
    const glm::vec3 along(std::sin(pose->heading), 0.0f, std::cos(pose->heading));
    out.push_back({b - 1.5f * along, b + 1.5f * along, {255, 255, 255, 255}, 5.0f});
  }
}

}  // namespace tarvelo::viewer
