#pragma once
// What a cab's interior door is to the engineer: where it leads (by its two "connects" names),
// whether it has an opening, its centre and which way is out.

#include <cstddef>

#include <glm/vec3.hpp>

namespace tarvelo::viewer {

class CabView;

// The door index must lie within the interior's doors for all of these.
bool door_has_opening(const CabView& cab, std::size_t door);
bool door_leads_outside(const CabView& cab, std::size_t door);   // "exterior"
bool door_leads_to_wagon(const CabView& cab, std::size_t door);  // "wagon..."
bool door_leads_onto_car(const CabView& cab, std::size_t door);  // "ext_wag"
// The middle of its opening, else its position.
glm::vec3 door_centre(const CabView& cab, std::size_t door);
// Out of the cab through the door: along x by the side of the centre when it lies more than
// 0.3 m off the middle, else along z (zero counts as plus).
glm::vec3 door_outward(const CabView& cab, std::size_t door);

}  // namespace tarvelo::viewer
