#pragma once
// A car's 3D cab as far as the train view reads it: its shape, which way it faces, where its
// standing places and outer doors are, the eye points of its interior, and the frame's part poses
// and screens the drawing asks of it. The cab itself (its controls, screens and walk geometry) is
// made by the cab's own code; until that exists no cab can be made from content, and tests build
// one by hand.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "tarvelo/core/virtual_path.h"
#include "tarvelo/formats/cabs/cab_interior.h"
#include "tarvelo/renderer/models/model_instance.h"
#include "tarvelo/viewer/train/cabs/cab_pick.h"
#include "tarvelo/viewer/train/cabs/cab_screen_records.h"

namespace tarvelo::core {
class Vfs;
}  // namespace tarvelo::core

namespace tarvelo::dllhost {
struct UnitOutput;
}  // namespace tarvelo::dllhost

namespace tarvelo::formats {
struct WagonDefinition;
}  // namespace tarvelo::formats

namespace tarvelo::viewer {

class CabView {
 public:
  struct OuterDoor {
    std::uint64_t id = 0;
    glm::vec3 point{0.0f};  // in the cab's frame, just outside the door
  };

  // What the driven cab's part poses blend over: the DLL cab ids of the last step, how far the
  // step has gone and the cab key the DLL set holds pressed.
  struct DllBlend {
    std::span<const std::uint32_t> controls;
    std::span<const std::uint32_t> displays;
    float fraction = 0;
    std::optional<std::uint32_t> held_key;
  };

  // The cab of a car from its definition and the path of its .eng or .wag; null when none can
  // be made.
  static std::unique_ptr<CabView> create(const core::Vfs& vfs, const formats::WagonDefinition& definition,
                                         const core::VirtualPath& file);

  // Half a turn about the vertical axis when the cab faces the car's rear, else the identity.
  glm::mat4 orientation() const;
  const std::vector<OuterDoor>& outer_door_points() const { return outer_doors; }
  // The switch or display the ray (eye and unit direction in the cab's frame) meets within
  // `reach`; not found without the cab's geometry.
  CabPick control_at_ray(const glm::vec3& eye, const glm::vec3& dir, float reach) const;
  // The frames a drag moves the switch per state; 0 when it has no animation to drag.
  float frames_per_state(std::size_t switch_index) const;
  // The sound events of the cab's controls and doors since the last call.
  std::vector<std::uint32_t> take_events() { return std::exchange(events, {}); }
  // Takes the finished walk geometry when its load is done; true once it is there.
  bool poll_geometry() { return true; }
  // Drawn only once its render model's shape is bound.
  bool ready() const { return bound; }
  // The frame's poses of the cab's controls, displays and lights, appended to `parts`. `dll` is
  // the car's DLL cab record and `blend` given only for the driven cab; either may be null.
  void animate_parts(const dllhost::UnitOutput* dll, std::vector<renderer::PartOverride>& parts,
                     std::int32_t signal_state, const DllBlend* blend);
  // The frame's screen drawings in the cab's frame, appended to the two lists.
  void collect_draw_items(const dllhost::UnitOutput* dll, float dt, std::vector<CabScreenBatch>& batches,
                          std::vector<CabScreenQuad>& quads);

  core::VirtualPath path;  // the cab shape
  bool faces_rear = false;
  bool bound = false;
  formats::InteriorDetails interior;
  std::vector<OuterDoor> outer_doors;
  std::vector<glm::vec3> standing_places;  // in the cab's frame
  std::vector<glm::vec3> interiors;        // eye points; the first is where a seated driver looks from
  std::vector<std::uint32_t> events;
};

}  // namespace tarvelo::viewer
