// Which cab items are captioned: the one under the cursor, and with every caption shown those
// between 5 cm and 2.6 m from the eye that it faces.
#include "tarvelo/viewer/train/cabs/cab_caption.h"

#include <glm/geometric.hpp>
#include <glm/vec4.hpp>

namespace tarvelo::viewer {
namespace {
constexpr float kNearest = 0.05f;  // m
constexpr float kFarthest = 2.6f;  // m
constexpr float kLeastFacing = 0.35f;
}  // namespace

void CabCaption::make(Context& context, const std::optional<glm::vec3>& position, std::string& text,
                      std::uint8_t kind, std::uint64_t index) {
  std::string taken = std::move(text);
  text.clear();
  if (!position || taken.empty() || !context.captions) return;
  const bool under =
      context.under_cursor && context.under_cursor->first == kind && context.under_cursor->second == index;
  if (!under && !context.show_all) return;
  const glm::vec3 world(context.cab_matrix * glm::vec4(*position, 1.0f));
  const glm::vec3 way = world - context.eye;
  const float distance = glm::length(way);
  const float facing = distance < 1e-4f ? 1.0f : glm::dot(way / distance, context.eye_forward);
  const bool near = distance >= kNearest && distance <= kFarthest && facing >= kLeastFacing;
  if (!under && !near) return;
  context.captions->push_back(CabCaption{world, std::move(taken), facing, kind, index});
}

}  // namespace tarvelo::viewer
