#pragma once
// Texts and lines at world positions over the 3D view: projected with the last submitted view,
// ordered farthest first, and hidden where the GPU's occlusion queries found them covered.

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "tarvelo/renderer/effects/occlusion_queries.h"
#include "tarvelo/renderer/overlays/line_renderers.h"

namespace tarvelo::viewer {

// Colours are packed RGBA, red in the lowest byte and alpha in the highest.
struct WorldLabel {
  glm::vec3 position{0.0f};  // local frame
  std::string text;
  std::uint32_t colour = 0xFFFFFFFFu;
  bool occlusion_tested = false;
  std::uint64_t key = 0;  // 0: derived from text and position
};

struct WorldLine {
  glm::vec3 from{0.0f};
  glm::vec3 to{0.0f};
  std::uint32_t colour = 0xFFFFFFFFu;
  float thickness = 1.0f;  // pixels
};

inline constexpr std::uint32_t pack_colour(std::uint8_t r, std::uint8_t g, std::uint8_t b,
                                           std::uint8_t a = 255) {
  return std::uint32_t(r) | std::uint32_t(g) << 8 | std::uint32_t(b) << 16 | std::uint32_t(a) << 24;
}
renderer::WorldLine to_renderer_line(const WorldLine& line);

std::uint64_t fnv1a64(std::string_view bytes, std::uint64_t hash = 14695981039346656037ull);
// The label's identity for the occlusion test: its own key, else its text and the quarter-metre
// cells of its position.
std::uint64_t label_key(const WorldLabel& label);

// Both ends on the screen, the one behind clipped at w = 0.1; none when the line lies wholly
// behind the eye or beyond one edge of the display.
std::optional<std::pair<glm::vec2, glm::vec2>> project_world_line(const WorldLine& line,
                                                                  const glm::mat4& view_projection,
                                                                  float width, float height);

struct PlacedLabel {
  const WorldLabel* label = nullptr;
  glm::vec2 screen{0.0f};
};

inline constexpr size_t max_label_boxes = renderer::occlusion_query_capacity;
inline constexpr size_t max_pending_label_requests = 8;

// The occlusion bookkeeping of the labels between frames.
class WorldLabelOcclusion {
 public:
  // Applies the newest results: only those whose tag matches the oldest pending request change
  // the occluded set.
  void apply_results(std::uint64_t tag, const std::vector<bool>& visible);
  // Orders the labels farthest first, drops those off the view, and asks for a box per tested
  // label on the display (at most 1024); hidden labels are left out. `testing` false: none is
  // tested.
  std::vector<PlacedLabel> place(std::vector<WorldLabel>& labels, const glm::mat4& view_projection,
                                 const glm::vec3& eye, float width, float height, bool testing);
  // The boxes of the last place() and the tag they go with; the request is kept pending when it
  // has boxes.
  std::uint64_t finish_request();
  const std::vector<renderer::OcclusionQueries::Point>& boxes() const { return boxes_; }
  bool occluded(std::uint64_t key) const { return occluded_.count(key) != 0; }
  size_t pending() const { return pending_.size(); }

 private:
  void drop_oldest();

  struct Pending {
    std::uint64_t tag = 0;
    std::vector<std::uint64_t> keys;
  };
  std::uint64_t counter_ = 0;
  std::deque<Pending> pending_;
  std::unordered_set<std::uint64_t> occluded_;
  std::vector<renderer::OcclusionQueries::Point> boxes_;
  std::vector<std::uint64_t> box_keys_;
  std::vector<std::uint64_t> spare_keys_;  // a dropped request's, reused for the next one

  // Scratch of place(), kept so a frame allocates only its result.
  struct Visible {
    const WorldLabel* label = nullptr;
    glm::vec2 screen{0.0f};
    glm::vec3 ndc{0.0f};
    bool boxed = false;
    bool keyed = false;
  };
  std::vector<std::uint64_t> order_;
  std::vector<Visible> visible_;
  std::vector<const WorldLabel*> key_labels_;
  std::vector<std::uint64_t> keys_;
};

}  // namespace tarvelo::viewer
