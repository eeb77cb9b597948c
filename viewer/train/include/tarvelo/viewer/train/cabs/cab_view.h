#pragma once
// A car's 3D cab: its shape and interior description, which way it faces in its car, its switches,
// displays, lamps, doors and windows, the walk and pick geometry its loading task builds, and the
// frame's part poses and screens the drawing asks of it. Files by job in src/cabs/cab_*.cpp.

#include <cstdint>
#include <future>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "tarvelo/core/virtual_path.h"
#include "tarvelo/formats/cabs/cab_interior.h"
#include "tarvelo/renderer/models/model_instance.h"
#include "tarvelo/viewer/scenes/scene/cab_screen.h"
#include "tarvelo/viewer/train/cabs/cab_pick.h"
#include "tarvelo/viewer/train/cabs/cab_rooms.h"

namespace tarvelo::core {
class Vfs;
}  // namespace tarvelo::core

namespace tarvelo::formats {
struct ShapeModel;
struct WagonDefinition;
}  // namespace tarvelo::formats

namespace tarvelo::viewer {

struct CabReadings;

class CabView {
 public:
  // An exit door of the cab and the point on the ground just outside it.
  struct OuterDoor {
    std::uint64_t id = 0;   // the interior door's index
    glm::vec3 point{0.0f};  // in the cab's frame, 0.9 m outside the door's centre at y = 0
  };

  // What the driven cab's part poses blend over: the DLL's switch values (by link id) and display
  // values (by display id) of the step before, how far the step has gone, and the switch the
  // player drags, which follows the mouse without blending.
  struct DllBlend {
    std::span<const float> switch_values;
    std::span<const float> display_values;
    float fraction = 0;
    std::int32_t dragged = -1;
    bool dragging = false;
  };

  struct NodeFrames {
    std::int32_t part = -1;  // shape node, -1 for none
    float frames = 0;        // its highest key frame
  };

  struct Point {
    glm::vec3 point{0.0f};
    bool valid = false;
  };

  // A door or a window: where it stands (0 closed .. 1 open) and where it goes.
  struct DoorState {
    std::int32_t part = -1;
    float frames = 0;
    float position = 0;
    bool open = false;
    std::vector<std::int32_t> nodes;  // the door's node and all below it; empty for windows
  };

  struct Geometry;  // cab_geometry.h
  class Screens;    // cab_screens.h
  struct GeometryLoad {
    std::shared_ptr<Geometry> geometry;
    bool too_large = false;
  };

  CabView();
  ~CabView();
  CabView(const CabView&) = delete;
  CabView& operator=(const CabView&) = delete;

  // The cab of a car from its definition and the path of its .eng or .wag; null when none can
  // be made. Starts the geometry's load.
  static std::unique_ptr<CabView> create(const core::Vfs& vfs, const formats::WagonDefinition& definition,
                                         const core::VirtualPath& file);

  // Half a turn about the vertical axis when the cab faces the car's rear, else the identity.
  glm::mat4 orientation() const;
  // The doors that lead outside and can be opened or have an opening, in their order.
  std::vector<OuterDoor> outer_door_points() const;
  // Takes the finished geometry without waiting; true once it is there.
  bool poll_geometry();
  // What poll_geometry does with a finished load: door nodes, part ownership, excluded parts.
  void take_geometry(GeometryLoad load);
  // Finds the nodes of switches, displays, lamps and lights in the loaded render model's shape.
  void bind_shape(const formats::ShapeModel& shape);
  // Drawn only once its render model's shape is bound.
  bool ready() const { return bound; }
  std::vector<std::uint32_t> take_events();

  // Ownership of the shape's nodes by switches and displays, their boxes and middles.
  void build_part_owners();
  Point switch_position(std::size_t index) const;
  Point display_position(std::size_t index) const;

  // The switch or display met by the ray (cab frame, unit direction) within `reach` metres.
  CabPick control_at_ray(const glm::vec3& eye, const glm::vec3& dir, float reach) const;
  // Animation frames per switch state, for drags; 0 when the switch has none.
  float frames_per_state(std::size_t switch_index) const;

  // The frame's poses of the cab's controls, displays, lights, doors and signal lamps, appended
  // to `parts`. `readings` are the car's cab readings, null where nothing drives it (then the
  // lamps show `signal_state`); `blend` is given only for the driven cab, else null.
  void animate_parts(const CabReadings* readings, std::vector<renderer::PartOverride>& parts,
                     std::int32_t signal_state, const DllBlend* blend);
  // The frame's screen drawings in the cab's frame, appended to the two lists.
  void collect_draw_items(const CabReadings* readings, float dt, std::vector<CabScreen>& batches,
                          std::vector<CabScreenArea>& quads);
  // Runs the displays' blink timers (their displayfade half-periods).
  void advance_display_blink(float dt);

  // Doors and windows.
  std::size_t door_root(std::size_t door) const;
  void open_door(std::size_t door);
  void sync_linked_doors();
  bool door_is_open(std::size_t door) const;
  void animate_doors(float dt);
  void update_excluded_parts();
  std::optional<std::size_t> window_by_name(std::string_view name) const;
  // The engineer's toggles: flip the target of the door's root or of the window and queue its
  // opening or closing trigger.
  void toggle_door(std::size_t door);
  void toggle_window(std::size_t window);
  // A loaded cab whose door has no part of its own: nothing to open or close.
  bool door_fixed(std::size_t door) const;
  // No part of its own, or at least 0.95 open.
  bool window_open(std::size_t window) const;
  float room_openness(int a, int b) const;

  core::VirtualPath path;  // the cab shape
  bool faces_rear = false;
  formats::InteriorDetails interior;
  CabRooms rooms;
  std::vector<NodeFrames> switch_parts;
  std::vector<std::int32_t> switch_links;
  std::vector<NodeFrames> display_parts;
  std::vector<std::int32_t> signal_light_parts;
  std::vector<std::int32_t> light_parts;
  glm::vec3 seat{0.0f, 2.5f, 0.0f};
  bool bound = false;
  std::vector<std::uint32_t> events;
  std::size_t animated_switches = 0;
  std::future<GeometryLoad> geometry_task;
  std::shared_ptr<Geometry> geometry;
  std::vector<DoorState> doors;
  std::vector<DoorState> windows;
  std::vector<std::uint8_t> excluded_parts;
  std::vector<std::int32_t> part_owner;
  std::vector<float> switch_frames;
  std::vector<Point> switch_centres;
  std::vector<Point> display_centres;
  std::vector<std::vector<std::int32_t>> switch_nodes;
  std::vector<glm::vec3> switch_box_min;
  std::vector<glm::vec3> switch_box_max;
  std::vector<std::vector<std::int32_t>> display_state_nodes;
  std::vector<float> display_blink;
  std::unique_ptr<Screens> screens;  // null when the cab has no usable screen

  std::vector<glm::vec3> standing_places;  // in the cab's frame
  std::vector<glm::vec3> interiors;        // eye points; the first is where a seated driver looks from
};

}  // namespace tarvelo::viewer
