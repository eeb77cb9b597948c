#pragma once
// The engineer's walking rules that need no world: the keys he walks by, the step they want,
// falling onto a floor, and the way out of a box he is caught in.

#include <algorithm>
#include <cmath>

#include <glm/vec3.hpp>

namespace tarvelo::viewer {

struct SceneInput;

struct EngineerKeys {
  bool up = false, down = false, left = false, right = false;
  bool shift = false, end = false;
  bool enter = false, ctrl_enter = false;  // pressed this frame, not with Alt
  bool num0 = false, num1 = false;         // pressed this frame
};

EngineerKeys engineer_keys(const SceneInput& input);

// The time a frame's walk, climb or fall covers: at most 0.1 s, so that a slow frame does not
// carry him through a wall; none for a frame time that is no number or not positive.
inline float walk_frame_time(float dt) { return std::isfinite(dt) && dt > 0 ? std::min(dt, 0.1f) : 0.0f; }

// The frame's wanted displacement for the camera yaw: walking, slower with End, running with
// Shift and twice as fast with both; frames count for at most 0.1 s and a frame time that is no
// number or negative for none.
glm::vec3 walk_delta(const EngineerKeys& keys, float yaw, float walk_speed, float run_speed, float dt);

// Drops the feet towards the floor under gravity, never through it; on it the fall stops.
void fall_to(glm::vec3& feet, float& fall_speed, float floor, float dt);

// A walk box's extent in its own frame.
struct BoxBounds {
  glm::vec3 min{0.0f}, max{0.0f};
};

// The point put 0.3 m beyond the box face it is nearer to, along x when the nearer z face is at
// least as far as the nearer x face, else along z; a tie between two faces takes the maximum one.
glm::vec3 box_escape(const BoxBounds& box, glm::vec3 point);

}  // namespace tarvelo::viewer
