#include "tarvelo/viewer/train/cabs/cab_view.h"

#include <glm/gtc/matrix_transform.hpp>

namespace tarvelo::viewer {

std::unique_ptr<CabView> CabView::create(const core::Vfs&, const formats::WagonDefinition&,
                                         const core::VirtualPath&) {
  // Cabs are not read from content yet.
  return nullptr;
}

glm::mat4 CabView::orientation() const {
  if (!faces_rear) return glm::mat4(1.0f);
  return glm::rotate(glm::mat4(1.0f), 3.1415927f, glm::vec3(0.0f, 1.0f, 0.0f));
}

// Picking needs the cab's walk geometry, which comes with the cab's own code.
CabPick CabView::control_at_ray(const glm::vec3&, const glm::vec3&, float) const { return {}; }
float CabView::frames_per_state(std::size_t) const { return 0; }

// The cab's controls, displays and screens come with its own code; until then the drawing's calls
// stay in their places and add nothing.
void CabView::animate_parts(const dllhost::UnitOutput*, std::vector<renderer::PartOverride>&, std::int32_t,
                            const DllBlend*) {}

void CabView::collect_draw_items(const dllhost::UnitOutput*, float, std::vector<CabScreenBatch>&,
                                 std::vector<CabScreenQuad>&) {}

}  // namespace tarvelo::viewer
