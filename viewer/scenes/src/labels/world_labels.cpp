/*
 * Projects labels and lines to the screen and hides labels that an earlier visibility test found
 * covered. Each frame, place picks the labels in view, drops those known to be occluded and
 * collects test boxes with their keys; finish_request then files the keys under a new tag. When
 * the answers for that tag arrive, apply_results matches them to the keys by position and replaces
 * the occluded set that later calls to place read. Results therefore lag behind the frame that
 * asked, and keys rather than pointers link the two.
 */
#include "tarvelo/viewer/scenes/labels/world_labels.h"

#include <algorithm>
#include <bit>

#include <glm/geometric.hpp>
#include <glm/vec4.hpp>

#include "world_label_keys.h"

namespace tarvelo::viewer {
namespace {

// The view-projection times (p, 1), added in the same order as the matrix product.
glm::vec4 project(const glm::mat4& m, const glm::vec3& p) {
  return (m[0] * p.x + m[1] * p.y) + (m[2] * p.z + m[3]);
}

}  // namespace

renderer::WorldLine to_renderer_line(const WorldLine& line) {
  renderer::WorldLine out;
  out.from = line.from;
  out.to = line.to;
  out.colour = {std::uint8_t(line.colour), std::uint8_t(line.colour >> 8), std::uint8_t(line.colour >> 16),
                std::uint8_t(line.colour >> 24)};
  out.width = line.thickness;
  return out;
}

// Clips in homogeneous space before dividing, since a point at or behind the eye has no usable
// screen position.
std::optional<std::pair<glm::vec2, glm::vec2>> project_world_line(const WorldLine& line,
                                                                  const glm::mat4& view_projection,
                                                                  float width, float height) {
  glm::vec4 a = view_projection * glm::vec4(line.from, 1.0f);
  glm::vec4 b = view_projection * glm::vec4(line.to, 1.0f);
  constexpr float near_w = 0.1f;
  if (a.w < near_w && b.w < near_w) return std::nullopt;
  // At most one end is short here, so the other is a sound anchor. With a.w = -0.9 and b.w = 1.1
  // the factor is 1.0 / 2.0 = 0.5, and the new w is 0.1.
  if (a.w < near_w) a = a + (b - a) * ((near_w - a.w) / (b.w - a.w));
  if (b.w < near_w) b = b + (a - b) * ((near_w - b.w) / (a.w - b.w));
  auto screen = [&](const glm::vec4& c) {
    return glm::vec2((c.x / c.w * 0.5f + 0.5f) * width, (0.5f - c.y / c.w * 0.5f) * height);
  };
  const glm::vec2 p = screen(a), q = screen(b);
  // Rejects a line only when both ends lie beyond the same edge; one that passes a corner outside
  // the view may still be returned.
  if ((p.x < 0 && q.x < 0) || (p.y < 0 && q.y < 0) || (p.x > width && q.x > width) ||
      (p.y > height && q.y > height))
    return std::nullopt;
  return std::make_pair(p, q);
}

// Requests older than tag are given up, as their answers are no longer wanted. An unknown tag
// leaves the occluded set as it was. If fewer answers than keys come back, the remaining labels
// count as visible.
void WorldLabelOcclusion::apply_results(std::uint64_t tag, const std::vector<bool>& visible) {
  while (!pending_.empty() && pending_.front().tag < tag) drop_oldest();
  if (pending_.empty() || pending_.front().tag != tag) return;
  const Pending& record = pending_.front();
  occluded_.clear();
  const size_t n = std::min(record.keys.size(), visible.size());
  for (size_t i = 0; i < n; ++i)
    if (!visible[i]) occluded_.insert(record.keys[i]);
  drop_oldest();
}

// Keeps the key buffer for finish_request to reuse. pending_ must not be empty.
void WorldLabelOcclusion::drop_oldest() {
  spare_keys_ = std::move(pending_.front().keys);
  pending_.pop_front();
}

// Returns the labels to draw, farthest first, so near ones paint over far ones. The result points
// into labels, which must not be changed until it has been drawn.
std::vector<PlacedLabel> WorldLabelOcclusion::place(std::vector<WorldLabel>& labels,
                                                    const glm::mat4& view_projection, const glm::vec3& eye,
                                                    float width, float height, bool testing) {
  boxes_.clear();
  box_keys_.clear();
  // Culled in list order first, so only the labels on the view are sorted and keyed.
  visible_.clear();
  order_.clear();
  for (const WorldLabel& label : labels) {
    const glm::vec4 clip = project(view_projection, label.position);
    // Written as a negated test so that a NaN fails it too; the range test below does the same.
    if (!(clip.w > 0.1f)) continue;
    const float x = clip.x / clip.w, y = clip.y / clip.w, depth = clip.z / clip.w;
    if (!(x >= -1.2f && x <= 1.2f && y >= -1.2f && y <= 1.2f && depth >= 0.0f && depth <= 1.0f)) continue;
    // Farthest first, ties in list order: an item is the squared distance, its bits inverted, above
    // the index, so the items sort as plain integers, all distinct.
    const glm::vec3 d = label.position - eye;
    // Bits of non-negative floats order like integers, and inverting them reverses that. Squared
    // distances 4 and 1 are 0x40800000 and 0x3F800000, inverted 0xBF7FFFFF and 0xC07FFFFF, so the
    // farther one sorts first. The low half is the index into visible_.
    order_.push_back(std::uint64_t(~std::bit_cast<std::uint32_t>(glm::dot(d, d))) << 32 | visible_.size());
    // Filled in place: a copy of a half-written local stalls on its store.
    Visible& v = visible_.emplace_back();
    v.label = &label;
    v.screen = glm::vec2((x * 0.5f + 0.5f) * width, (0.5f - y * 0.5f) * height);
    v.ndc = glm::vec3(x, y, depth);
  }
  std::sort(order_.begin(), order_.end());

  // The keys, the costly part, only for the labels that ask for a box or are looked up.
  const bool look_up = testing && !occluded_.empty();
  key_labels_.clear();
  size_t boxed = 0;
  if (testing) {
    for (const std::uint64_t item : order_) {
      Visible& v = visible_[std::uint32_t(item)];
      if (!v.label->occlusion_tested) continue;
      // Labels may sit slightly outside the view, up to 1.2, but a box is asked for only when the
      // anchor is on the screen and the cap is not yet reached.
      v.boxed = v.screen.x >= 0 && v.screen.x < width && v.screen.y >= 0 && v.screen.y < height &&
                boxed < max_label_boxes;
      boxed += v.boxed;
      v.keyed = v.boxed || look_up;
      if (v.keyed) key_labels_.push_back(v.label);
    }
  }
  keys_.resize(key_labels_.size());
  label_keys(key_labels_.data(), key_labels_.size(), keys_.data());

  std::vector<PlacedLabel> out;
  out.reserve(visible_.size());
  // Keys were gathered in order_ sequence, so walking the same sequence and advancing once per
  // keyed label pairs them up again.
  size_t next_key = 0;
  for (const std::uint64_t item : order_) {
    const Visible& v = visible_[std::uint32_t(item)];
    if (v.keyed) {
      const std::uint64_t key = keys_[next_key++];
      if (v.boxed) {
        // boxes_ and box_keys_ grow together; entry i of the answers refers to entry i of both. An
        // occluded label still gets its box, or it could never be found visible again.
        boxes_.push_back({v.ndc.x, v.ndc.y, v.ndc.z});
        box_keys_.push_back(key);
      }
      if (look_up && occluded(key)) continue;
    }
    out.push_back({v.label, v.screen});
  }
  return out;
}

// Call after place. The tag advances even when there was nothing to test, and then no record is
// kept, so apply_results ignores that tag. The oldest requests are dropped once too many are
// waiting.
std::uint64_t WorldLabelOcclusion::finish_request() {
  ++counter_;
  if (!box_keys_.empty()) {
    pending_.push_back({counter_, std::move(box_keys_)});
    box_keys_ = std::move(spare_keys_);
    box_keys_.clear();
  }
  while (pending_.size() > max_pending_label_requests) drop_oldest();
  return counter_;
}

}  // namespace tarvelo::viewer
