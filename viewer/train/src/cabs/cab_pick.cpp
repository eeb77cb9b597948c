// The cab control under the cursor's ray, with animated switches tested where they are drawn,
// and the animation frames of one switch state.
#include <algorithm>
#include <cmath>
#include <optional>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_inverse.hpp>

#include "tarvelo/renderer/models/render_model.h"
#include "tarvelo/viewer/train/cabs/cab_geometry.h"

namespace tarvelo::viewer {
namespace {

// Entry distance of the ray into the box over [0, reach]; none on a miss.
std::optional<float> slab(const glm::vec3& o, const glm::vec3& d, glm::vec3 low, glm::vec3 high,
                          float reach) {
  // The millimetre on each side gives flat boxes some thickness and forgives rounding at the
  // faces.
  low -= glm::vec3(0.001f);
  high += glm::vec3(0.001f);
  // Starting at 0 makes a ray that begins inside the box enter at 0. On one axis, o = 0 and d =
  // 0.5 with faces at 1 and 2 give about 2 and 4.
  float t0 = 0.0f, t1 = reach;
  for (int a = 0; a < 3; ++a) {
    // Parallel to this pair of faces there is nothing to divide by: the ray runs between them all
    // the way or misses the box.
    if (std::abs(d[a]) < 1e-9f) {
      if (o[a] < low[a] || o[a] > high[a]) return std::nullopt;
      continue;
    }
    float near = (low[a] - o[a]) / d[a], far = (high[a] - o[a]) / d[a];
    if (near > far) std::swap(near, far);
    t0 = std::max(t0, near);
    t1 = std::min(t1, far);
    if (t0 > t1) return std::nullopt;
  }
  return t0;
}

// A radius of 0 or less means the control can be reached from any distance.
bool within(const std::array<float, 3>& position, float radius, const glm::vec3& eye) {
  return radius <= 0 || glm::distance(eye, glm::vec3(position[0], position[1], position[2])) <= radius;
}

}  // namespace

// Finds the nearest triangle hit, first on animated switches and then on everything else, and asks
// part_owner whose it is. If that gives no control in range, switches without triangles are tried
// by their position. `dir` must have unit length, as distances along the ray are compared with
// `reach`.
CabPick CabView::control_at_ray(const glm::vec3& eye, const glm::vec3& dir, float reach) const {
  if (!geometry) return {};
  const Geometry& g = *geometry;
  const std::size_t n = g.parents.size();
  std::vector<std::uint8_t> skip(excluded_parts);
  if (skip.size() < n) skip.resize(n, 0);
  // A skip mask that leaves out every node; the loop clears one switch's nodes for its own test
  // and sets them again afterwards.
  std::vector<std::uint8_t> only(n, 1);
  CabRayHit best;

  const formats::ShapeModel* shape = g.shape.get();
  if (shape && !shape->animations.empty() && !switch_frames.empty()) {
    for (std::size_t i = 0; i < switch_parts.size() && i < switch_frames.size(); ++i) {
      const std::int32_t k = switch_parts[i].part;
      const float frame = switch_frames[i];
      // animate_parts leaves -1 for a switch it did not pose by frame; such a switch stays in the
      // rest-pose test below.
      if (k < 0 || std::size_t(k) >= n || std::size_t(k) >= shape->matrices.size() || frame < 0) continue;
      if (i >= switch_nodes.size() || switch_nodes[i].empty()) continue;
      // Masked before the ray is tried, so a moved switch cannot be hit at its rest place even
      // when the ray misses it where it is drawn.
      for (const std::int32_t node : switch_nodes[i]) skip[std::size_t(node)] = 1;
      if (switch_box_min[i].x > switch_box_max[i].x) continue;
      // The ray carried into the rest pose, where the triangles and the box are.
      const glm::mat4 parent = cab_parent_rest_matrix(*shape, k);
      const glm::mat4 rest = renderer::shape_matrix(shape->matrices[std::size_t(k)]);
      const glm::mat4 posed = renderer::shape_matrix(shape->node_matrix_at(0, std::size_t(k), frame));
      // Undoes the drawn pose and applies the rest pose. If a lever is drawn 2 cm to the right of
      // its rest place, the ray moves 2 cm to the left.
      const glm::mat4 m = (parent * rest) * glm::inverse(parent * posed);
      const glm::vec3 o(m * glm::vec4(eye, 1.0f));
      const glm::vec3 to = glm::vec3(m * glm::vec4(dir, 0.0f));
      const float length = glm::length(to);
      if (!(length > 0)) continue;
      const glm::vec3 d = to / length;
      const std::optional<float> entry = slab(o, d, switch_box_min[i], switch_box_max[i], reach);
      // The triangles lie within the box, so a box entered beyond the best hit cannot hold a
      // nearer one.
      if (!entry || (best.found && *entry > best.distance)) continue;
      for (const std::int32_t node : switch_nodes[i]) only[std::size_t(node)] = 0;
      const CabRayHit hit = g.ray_hit(o, o + d * reach, CabRayQuery{only, d, o, reach});
      for (const std::int32_t node : switch_nodes[i]) only[std::size_t(node)] = 1;
      if (hit.found && (!best.found || hit.distance < best.distance)) best = hit;
    }
  }
  const CabRayHit hit = g.ray_hit(eye, eye + dir * reach, CabRayQuery{skip, dir, eye, reach});
  if (hit.found && (!best.found || hit.distance < best.distance)) best = hit;

  float fallback_reach = reach;
  if (best.found) {
    const std::int32_t owner =
        best.node >= 0 && std::size_t(best.node) < part_owner.size() ? part_owner[std::size_t(best.node)] : 0;
    if (owner > 0 && std::size_t(owner) <= interior.switches.size()) {
      const auto& s = interior.switches[std::size_t(owner) - 1];
      if (within(s.position, s.radius, eye)) return {true, std::uint64_t(owner) - 1, best.distance, true};
    } else if (owner < 0 && std::size_t(~owner) < interior.displays.size()) {
      const auto& d = interior.displays[std::size_t(~owner)];
      if (within(d.position, d.radius, eye)) return {false, std::uint64_t(~owner), best.distance, true};
    }
    // What was hit blocks the view, but a control's position may lie just behind the surface: a
    // hit at 1.20 m lets the search run to 1.25 m.
    fallback_reach = best.distance + 0.05f;
  }
  CabPick pick;
  float best_miss = 0.04f;
  for (std::size_t i = 0; i < interior.switches.size(); ++i) {
    // Switches with a valid centre have triangles and were already tested by them.
    if (i < switch_centres.size() && switch_centres[i].valid) continue;
    const auto& s = interior.switches[i];
    if (s.radius > 0 && !within(s.position, s.radius, eye)) continue;
    const Point at = switch_position(i);
    if (!at.valid) continue;
    const float t = glm::dot(dir, at.point - eye);
    if (t < 0 || t > fallback_reach) continue;
    const float miss = glm::distance(at.point, eye + t * dir);
    // The limit starts at 4 cm from the ray and shrinks with each match, so the switch closest to
    // the ray wins, not the one closest to the eye. On a tie the later one wins.
    if (miss > best_miss) continue;
    best_miss = miss;
    pick = {true, i, t, true};
  }
  return pick;
}

// Animation frames between neighbouring states, or 0 where there is nothing to step through. With
// 30 frames a second, an anim_time of 0.5 and 3 states, 30 frames are wanted, and 29 / 2 gives
// 14.5.
float CabView::frames_per_state(std::size_t switch_index) const {
  if (!geometry || switch_index >= switch_parts.size() || switch_index >= interior.switches.size()) return 0;
  if (switch_parts[switch_index].part < 0 || !(switch_parts[switch_index].frames > 0)) return 0;
  const auto& s = interior.switches[switch_index];
  const std::int32_t states = s.state_count;
  if (states <= 1 || !std::isfinite(s.anim_time) || s.anim_time < 0) return 0;
  const double wanted = double(geometry->frame_rate) * s.anim_time * double(states - 1);
  // Capped before the cast, as a double too large for the integer type has no defined result.
  std::int64_t frames = wanted < 1e9 ? static_cast<std::int64_t>(wanted) : 1000000000;
  // A time too short for a whole frame gives one frame per state, so the result is exactly 1.
  if (frames == 0) frames = states;
  if (frames <= 1) return 0;
  return float(double(frames - 1) / double(states - 1));
}

}  // namespace tarvelo::viewer
