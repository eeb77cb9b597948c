/*
 * Projects world lines and labels onto the screen and hides labels that an occlusion test found
 * covered. Each frame, place() projects the labels and collects a depth point for those to be
 * tested, and finish_request() files their keys under a new tag. The answer for that tag comes
 * back later through apply_results(), which replaces the set of hidden keys that later place()
 * calls consult. Labels are matched between frames by key, so a key has to stay the same for as
 * long as the label does.
 */
#include "tarvelo/viewer/world_labels.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/vec4.hpp>

namespace tarvelo::viewer {
namespace {
constexpr std::uint64_t fnv_prime = 1099511628211ull;
}  // namespace

renderer::WorldLine to_renderer_line(const WorldLine& line) {
  renderer::WorldLine out;
  out.from = line.from;
  out.to = line.to;
  // The packed colour is taken apart from the lowest byte up: 0xD0FFF0A0 becomes A0, F0, FF, D0.
  out.colour = {std::uint8_t(line.colour), std::uint8_t(line.colour >> 8), std::uint8_t(line.colour >> 16),
                std::uint8_t(line.colour >> 24)};
  out.width = line.thickness;
  return out;
}

std::uint64_t fnv1a64(std::string_view bytes, std::uint64_t hash) {
  for (unsigned char c : bytes) {
    hash ^= c;
    hash *= fnv_prime;
  }
  return hash;
}

namespace {

// The cell index of a coordinate, saturated, so a position far off or not a number still gives one.
std::uint64_t cell_of(float c) {
  // Cells are a quarter of a unit wide, and floor keeps them even across zero: 1.3 falls in cell 5
  // and -0.1 in cell -1, where truncation would put it in cell 0.
  const double cell = std::floor(double(c) * 4.0);
  // Converting a NaN or an out-of-range double to an integer is undefined, so those cases are
  // settled first; 9.2e18 lies just below the largest int64_t.
  const std::int64_t u = std::isnan(cell)  ? 0
                         : cell >= 9.2e18  ? INT64_MAX
                         : cell <= -9.2e18 ? INT64_MIN
                                           : std::int64_t(cell);
  return std::uint64_t(u);
}

}  // namespace

// A key of 0 means none was given, and one is made from the text and the position's cells. Such a
// label keeps its key while it moves within a cell; crossing into another gives a new key, and
// earlier occlusion results no longer apply to it.
std::uint64_t label_key(const WorldLabel& label) {
  if (label.key != 0) return label.key;
  const std::uint64_t u[3] = {cell_of(label.position.x), cell_of(label.position.y),
                              cell_of(label.position.z)};
  // FNV-1a of each cell's eight bytes, lowest first; the three run side by side.
  std::uint64_t h[3] = {14695981039346656037ull, 14695981039346656037ull, 14695981039346656037ull};
  for (int i = 0; i < 8; ++i)
    for (int axis = 0; axis < 3; ++axis) h[axis] = (h[axis] ^ ((u[axis] >> (8 * i)) & 0xFF)) * fnv_prime;
  std::uint64_t key = fnv1a64(label.text);
  // Multiplying before each XOR makes the order of the axes count, so swapping x and z gives a
  // different key.
  for (int axis = 0; axis < 3; ++axis) key = h[axis] ^ (key * 1000003ull);
  return key;
}

std::optional<std::pair<glm::vec2, glm::vec2>> project_world_line(const WorldLine& line,
                                                                  const glm::mat4& view_projection,
                                                                  float width, float height) {
  glm::vec4 a = view_projection * glm::vec4(line.from, 1.0f);
  glm::vec4 b = view_projection * glm::vec4(line.to, 1.0f);
  constexpr float near_w = 0.1f;
  // Dividing by a w near or below zero would throw a point far off or mirror it, so the end behind
  // the limit is moved along the line to w = 0.1. With a.w = -0.9 and b.w = 1.1 the factor is 1.0
  // / 2.0, the midpoint. At most one end is moved, since two ends behind the limit return here.
  if (a.w < near_w && b.w < near_w) return std::nullopt;
  if (a.w < near_w) a = a + (b - a) * ((near_w - a.w) / (b.w - a.w));
  if (b.w < near_w) b = b + (a - b) * ((near_w - b.w) / (a.w - b.w));
  auto screen = [&](const glm::vec4& c) {
    return glm::vec2((c.x / c.w * 0.5f + 0.5f) * width, (0.5f - c.y / c.w * 0.5f) * height);
  };
  const glm::vec2 p = screen(a), q = screen(b);
  // Only a line with both ends beyond the same edge is dropped; one that passes outside a corner
  // can still be returned.
  if ((p.x < 0 && q.x < 0) || (p.y < 0 && q.y < 0) || (p.x > width && q.x > width) ||
      (p.y > height && q.y > height))
    return std::nullopt;
  return std::make_pair(p, q);
}

// Requests older than the tag are discarded as unanswered. A tag that isn't pending changes
// nothing, so the last known hidden set stays in force.
void WorldLabelOcclusion::apply_results(std::uint64_t tag, const std::vector<bool>& visible) {
  while (!pending_.empty() && pending_.front().tag < tag) pending_.pop_front();
  if (pending_.empty() || pending_.front().tag != tag) return;
  const Pending& record = pending_.front();
  occluded_.clear();
  // Keys and results pair up by position, in the order place() added the boxes; a key without a
  // result counts as visible.
  const size_t n = std::min(record.keys.size(), visible.size());
  for (size_t i = 0; i < n; ++i)
    if (!visible[i]) occluded_.insert(record.keys[i]);
  pending_.pop_front();
}

// Returns the labels farthest first, so that drawing them in order puts near ones on top. Each
// result points into `labels`, which must not be resized or destroyed while the results are in
// use.
std::vector<PlacedLabel> WorldLabelOcclusion::place(std::vector<WorldLabel>& labels,
                                                    const glm::mat4& view_projection, const glm::vec3& eye,
                                                    float width, float height, bool testing) {
  boxes_.clear();
  box_keys_.clear();
  std::vector<std::pair<float, size_t>> order;
  order.reserve(labels.size());
  for (size_t i = 0; i < labels.size(); ++i) {
    const glm::vec3 d = labels[i].position - eye;
    order.emplace_back(glm::dot(d, d), i);
  }
  std::stable_sort(order.begin(), order.end(),
                   [](const auto& a, const auto& b) { return a.first > b.first; });

  std::vector<PlacedLabel> out;
  out.reserve(labels.size());
  for (const auto& [distance, index] : order) {
    const WorldLabel& label = labels[index];
    const glm::vec4 clip = view_projection * glm::vec4(label.position, 1.0f);
    // Written as a negated comparison so that a NaN is rejected too; the range check below does
    // the same.
    if (!(clip.w > 0.1f)) continue;
    const float x = clip.x / clip.w, y = clip.y / clip.w, depth = clip.z / clip.w;
    if (!(x >= -1.2f && x <= 1.2f && y >= -1.2f && y <= 1.2f && depth >= 0.0f && depth <= 1.0f)) continue;
    const glm::vec2 screen((x * 0.5f + 0.5f) * width, (0.5f - y * 0.5f) * height);
    if (testing && label.occlusion_tested) {
      const std::uint64_t key = label_key(label);
      if (screen.x >= 0 && screen.x < width && screen.y >= 0 && screen.y < height &&
          boxes_.size() < max_label_boxes) {
        boxes_.push_back({x, y, depth});
        box_keys_.push_back(key);
      }
      // The box is queued before this check, so a hidden label goes on being tested and can
      // reappear once nothing covers it.
      if (occluded(key)) continue;
    }
    out.push_back({&label, screen});
  }
  return out;
}

// The tag rises even when there is nothing to test, but only a request with boxes is remembered.
// Beyond the limit the oldest is forgotten, and a late answer to it is then ignored.
std::uint64_t WorldLabelOcclusion::finish_request() {
  ++counter_;
  if (!box_keys_.empty()) pending_.push_back({counter_, box_keys_});
  while (pending_.size() > max_pending_label_requests) pending_.pop_front();
  return counter_;
}

}  // namespace tarvelo::viewer
