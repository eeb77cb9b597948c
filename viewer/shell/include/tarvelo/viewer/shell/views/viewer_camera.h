#pragma once
// The orbit and free camera of the window loop, which scenes may place and move.

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

namespace tarvelo::viewer {

struct ViewerCamera {
  float yaw = 0.7f;
  float pitch = 0.25f;
  float distance = 12.0f;
  glm::vec3 target{0.0f};
  glm::vec3 fly_position{0.0f};
  bool flying = false;
  bool scene_flag_a = false;  // three flags of the scenes; the loop only copies them
  bool scene_flag_b = false;
  bool scene_flag_c = false;
  float zoom = 1.0f;
  float far = 0.0f;
  float head_pitch = 0.0f;
  float head_roll = 0.0f;

  glm::vec3 eye() const;
  glm::vec3 forward() const;
  // The world's x axis is mirrored, so the world keeps its left-handed axes.
  glm::mat4 view_matrix() const;
  float fov_radians(float configured) const;
  // distance x 0.002 clamped to 0.01..0.05 m
  float near_plane() const;
  // The larger of `far` and 20 times the distance.
  float far_plane() const;
  // Mouse rotation at the given sensitivity (0.2..3); the pitch stays within -1.45..1.45.
  void drag(double dx, double dy, float sensitivity = 1.0f);
  void wheel_distance(double wheel);
  void wheel_zoom(double wheel);
  void toggle_fly();
  void fly_move(bool w, bool s, bool a, bool d, bool e, bool q, bool fast, float dt);
};

// Reverse depth: the near plane maps to 1 and the far plane to 0.
glm::mat4 reverse_depth_projection(float fov, float aspect, float near, float far);

}  // namespace tarvelo::viewer
