#pragma once
// The player's engineer: his body inside the train view, seated or standing in the viewed cab,
// walking on the ground or over a car's exterior. His record, which only his own members change;
// they, his walking, his targets and prompts in the cab and his frame are all in src/engineer/.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

namespace tarvelo::viewer {

class CabView;
struct CarOutside;
struct EngineerKeys;
struct ViewerCamera;
class WalkProbes;

enum EngineerMode : std::uint8_t {
  kEngineerOff = 0,
  kEngineerSeated = 1,
  kEngineerStanding = 2,
  kEngineerOnGround = 3,
  kEngineerOnCar = 4
};

// The mode as the report lines say it: "seated", "standing", "outside", else "off".
const char* engineer_mode_word(std::uint8_t mode);

// A point of a followed path and how the walk slows or speeds towards it (0 plain, 1 slowing
// down, 2 a climb, 3 speeding up away, 4 a ladder rung, 5 reached at once, 6 a level step).
struct WalkPoint {
  glm::vec3 point{0.0f};
  std::int32_t kind = 0;
};

// A path the engineer's feet follow: a climb onto a box, a ladder, a door's trajectory.
struct WalkPath {
  std::vector<WalkPoint> points;
  glm::vec3 start_point{0.0f};
  std::size_t current = 0;
  bool backwards = false;
  bool active = false;
  float segment = 0;
  float speed = -1;

  // Follows the points from the one nearest to `from`, forwards or backwards.
  void start(std::vector<WalkPoint> points, glm::vec3 from, bool backwards);
  // Moves the point along for dt at `speed`; false once the path has ended (or was not active).
  bool advance(glm::vec3& point, float dt, float speed);
  void shift(glm::vec3 offset);
  void stop() { active = false; }
};

// What the engineer stands on over a car's exterior: 0 none, 1 a plane, 2 a ledge, 3 a door area.
struct SurfaceHit {
  std::int32_t kind = 0;
  std::size_t index = 0;
  glm::vec3 point{0.0f};
};

// A move that changes the car the engineer is in or on, carried out after his update: 0 none,
// 1 into the interior, 2 out onto the car, 3 to the neighbouring car, 4 toggle an exterior door.
struct PendingMove {
  std::int32_t kind = 0;
  std::size_t index = 0;
  std::int32_t direction = 0;
  glm::vec3 point{0.0f};
  bool with_door = false;
  bool to_ground = false;
};

// What the engineer acts on in or beside the cab: 0 none, 1 the chair sat in, 2 a chair nearby,
// 3 a door nearby, 5 an outer door seen from the ground, 6 a seat in view, 7 a window in view.
struct EngineerTarget {
  std::int32_t kind = 0;
  std::size_t index = 0;
};

// What the engineer is and where, as the record the report lines, the drawing and the sounds read.
struct EngineerState {
  EngineerMode mode = kEngineerOff;
  std::size_t chair = 0;
  glm::vec3 position{0.0f};  // the feet, in the frame of the mode
  float eye_height = 1.81f;
  float seated_height = 0.81f;
  float walk_speed = 1.6f;
  float run_speed = 5.0f;
  bool view_anchored = false;
  float yaw_offset = 0;  // camera yaw minus car yaw
  float pitch = 0;
  float last_yaw = 0;
  glm::vec3 blend_from{0.0f};  // cab frame
  float blend = 1;
  bool blocked = false;
  bool head_out = false;
  bool at_desk = false;
  std::size_t seat = 0;
  bool in_seat = false;
  glm::vec3 eye_cab{0.0f};
  glm::vec3 look_cab{0.0f, 0.0f, -1.0f};
  glm::vec3 desk_point{0.0f};
  glm::vec3 head_offset{0.0f};
  glm::vec3 head_target{0.0f};
  bool reanchor_view = false;
  std::optional<std::size_t> pass_door;
  std::string prompt;
  WalkPath path;
  std::string path_end;
  std::int32_t path_door = -1;
  SurfaceHit surface;
  float fall_speed = 0;
  float fall_floor = 0;
  std::optional<float> ground;
  PendingMove pending;
};

// The engineer's state changes only through his own members, all in src/engineer/; others read it.
class Engineer : private EngineerState {
 public:
  const EngineerState& state() const { return *this; }
  // The seam by which tests and the train probe set up a case; the view's own code never calls it.
  EngineerState& state_for_tests() { return *this; }
  // Seated or standing in a cab.
  bool in_cab() const { return mode == kEngineerSeated || mode == kEngineerStanding; }

  // Mode setters.
  void reset();
  void sit(std::size_t in_chair);
  void stand_at(const CabView& cab, std::size_t at_chair);
  void place_outside(glm::vec3 point);
  void stand_inside(const CabView& cab, glm::vec3 point);
  void step_inside_door(CabView& cab, std::size_t door);
  void enter_through_door(CabView& cab, std::size_t door);
  // The world origin moved by `offset`: an engineer on the ground moves with it.
  void shift(glm::vec3 offset);
  // A seated engineer leans along `direction` by wheel steps, out to 0.6 m, and back.
  void lean(const glm::vec3& direction, float steps);
  // The walking and running speeds, each kept within 0.1 to 300 m/s.
  void set_speeds(float walk, float run);
  // The eye's height standing (kept within 1.2 to 2.3 m) and seated (0.4 to 1.4 m); none keeps it.
  void set_heights(std::optional<float> eye, std::optional<float> seated);
  // The view's angle to the car: taken from the camera when asked to anchor anew, turned by the
  // camera's own turn since the last frame while anchored, else straight along the car.
  void anchor_view(float camera_yaw, float camera_pitch, float car_yaw);
  // The eye in the cab's frame for the mode.
  glm::vec3 eye_in_cab(const CabView& cab) const;

  // Walking (src/engineer/cab_steps.cpp, ground_steps.cpp).
  glm::vec3 walk_delta(const EngineerKeys& keys, float camera_yaw, float dt) const;
  bool try_cab_step(CabView& cab, glm::vec3& target);
  void step_on_planes(CabView& cab, glm::vec3 delta);
  // A standing engineer's walk of `delta` (cab frame) over the cab's floor: out through an open
  // exit door, or in substeps of at most 0.2 m; a refused step by an open door takes it.
  void walk_in_cab(CabView& cab, glm::vec3 delta, const glm::mat4& cab_pose, WalkProbes& probes);
  std::optional<std::size_t> nearest_door(const CabView& cab, bool outside, float radius) const;
  void step_out_at_door(const CabView& cab, std::size_t door, const glm::mat4& cab_pose, WalkProbes& probes);
  glm::vec3 settle_on_floor(const CabView& cab, glm::vec3 point) const;
  void walk_on_ground(const EngineerKeys& keys, WalkProbes& probes, float dt, const ViewerCamera& camera);
  void step_on_ground(glm::vec3 delta, WalkProbes& probes, float dt);
  void fall_to(float floor, float dt);

  // Over a car's exterior, in the car's frame (src/engineer/car_exterior*.cpp).
  void start_ladder(const CarOutside& car, std::size_t ladder);
  void step_on_car(const CarOutside& car, glm::vec3 delta);
  // The end of a followed path: what its end names (the ground, the interior, the next car).
  void finish_path(const CarOutside* car, WalkProbes& probes);
  void go_onto_car(const CarOutside& car, glm::vec3 point, std::optional<std::size_t> door);
  void step_off_car(const CarOutside& car, glm::vec3 point);

  // Targets, actions and prompts (src/engineer/engineer_targets.cpp).
  EngineerTarget find_target(const CabView& cab, const glm::mat4& cab_pose) const;
  std::optional<std::size_t> head_out_window(const CabView& cab) const;
  // Num0 and Num1 at the window of the chair or seat sat in (seated only).
  void lean_out_keys(CabView& cab, const EngineerKeys& keys);
  // Enter or Ctrl+Enter on the target (Shift+Enter, Enter with Shift held, counts as Ctrl+Enter
  // at an outer door); `yaw_offset` takes camera yaw minus car yaw when he climbs in.
  void act_on_target(CabView& cab, EngineerTarget target, const EngineerKeys& keys, float camera_yaw,
                     float car_yaw);
  // The prompt for the target, translated; empty for none.
  std::string target_prompt(const CabView& cab, EngineerTarget target) const;

  // His frame (src/engineer/update_*.cpp), the camera at his eye: in or beside the viewed cab
  // posed at `cab_pose`; on the ground with no cab viewed; over a car's exterior.
  void update_on_foot(CabView& cab, const EngineerKeys& keys, const glm::mat4& cab_pose, WalkProbes& probes,
                      float dt, ViewerCamera& camera);
  void update_on_ground(const EngineerKeys& keys, WalkProbes& probes, float dt, ViewerCamera& camera);
  void update_passage(const CarOutside& car, const EngineerKeys& keys, WalkProbes& probes, float dt,
                      ViewerCamera& camera);
  // Stands at the cab's standing place `place`, which no chair has, kept as his chair.
  void stand_at_place(const CabView& cab, std::size_t place);
  // The move his update asked for, and the passage door he walks through, each taken once.
  PendingMove take_pending();
  std::optional<std::size_t> take_pass_door();

 private:
  void aim_view(ViewerCamera& camera, float car_yaw);
  void act_at_door(const CarOutside& car, std::size_t index, const EngineerKeys& keys);
  void walk_over_car(const CarOutside& car, const EngineerKeys& keys, float yaw, float dt, float h);
};

// The open exit door a standing engineer's step of `delta` from `feet` passes through (cab frame).
std::optional<std::size_t> crossing_outer_door(const CabView& cab, glm::vec3 feet, glm::vec3 delta);

// The prompt at an outer door seen from the ground, as for a target of kind 5; empty for an
// index out of range.
std::string outer_door_prompt(const CabView& cab, std::size_t door);

}  // namespace tarvelo::viewer
