/*
 * One camera with two modes: it orbits a target at a distance, or flies freely from its own
 * position. Both share yaw and pitch, and forward points from the orbiting eye to the target,
 * which lets the modes change over without a jump. The view matrix mirrors x, so sideways movement
 * has to use the mirrored right as well. Angles are in radians.
 */
#include "tarvelo/viewer/shell/views/viewer_camera.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

namespace tarvelo::viewer {

glm::vec3 ViewerCamera::eye() const {
  if (flying) return fly_position;
  const float c = std::cos(pitch);
  // This equals target - distance * forward(). At yaw 0, pitch 0 and distance 10 the eye stands 10
  // along +z and looks towards -z.
  return target + distance * glm::vec3(c * std::sin(yaw), std::sin(pitch), c * std::cos(yaw));
}

glm::vec3 ViewerCamera::forward() const {
  const float c = std::cos(pitch);
  return {-std::sin(yaw) * c, -std::sin(pitch), -std::cos(yaw) * c};
}

glm::mat4 ViewerCamera::view_matrix() const {
  const glm::vec3 from = eye();
  glm::vec3 centre = target;
  glm::vec3 up(0.0f, 1.0f, 0.0f);
  if (flying) {
    centre = from + forward();
    if (head_pitch != 0.0f || head_roll != 0.0f) {
      // Stopping at 1.55, just short of a quarter turn (about 1.571), keeps the look direction
      // from lining up with the up vector, where lookAt breaks down.
      const float p = std::clamp(pitch + head_pitch, -1.55f, 1.55f);
      centre = from + glm::vec3(-std::sin(yaw) * std::cos(p), -std::sin(p), -std::cos(yaw) * std::cos(p));
      up = {-std::sin(head_roll) * std::cos(yaw), std::cos(head_roll), std::sin(head_roll) * std::sin(yaw)};
    }
  }
  // Flipping x in view space puts world -x on the right at yaw 0, and reverses the winding of
  // triangles on screen.
  const glm::mat4 mirror = glm::scale(glm::mat4(1.0f), glm::vec3(-1.0f, 1.0f, 1.0f));
  return mirror * glm::lookAtRH(from, centre, up);
}

float ViewerCamera::fov_radians(float configured) const {
  // Zoom divides the tangent, not the angle: 90 degrees at zoom 2 gives about 53, so things look
  // exactly twice as large.
  return 2.0f * std::atan(std::tan(configured / 2.0f) / std::max(1.0f, zoom));
}

// Follows the distance between 5 and 25 units only; nearer gives 0.01, farther 0.05.
float ViewerCamera::near_plane() const { return std::clamp(distance * 0.002f, 0.01f, 0.05f); }

float ViewerCamera::far_plane() const { return std::max(far, 20.0f * distance); }

void ViewerCamera::drag(double dx, double dy, float sensitivity) {
  // Dividing by the zoom keeps a drag equally fine on screen when the view is narrow.
  const double s = double(sensitivity) * 0.008 / std::max(double(zoom), 1.0);
  yaw = float(yaw + s * dx);
  pitch = float(std::clamp(pitch + s * dy, -1.45, 1.45));
}

void ViewerCamera::wheel_distance(double wheel) {
  // Each step scales by a factor, about 0.89 for a wheel of +1, so it feels alike near and far.
  // The lower bound keeps the distance above zero.
  distance = float(std::clamp(distance * std::exp(-0.12 * wheel), 0.1, 100000.0));
}

void ViewerCamera::wheel_zoom(double wheel) {
  zoom = float(std::clamp(zoom * std::exp(0.15 * wheel), 1.0, 10.0));
}

// The eye stays put both ways. On take-off eye() must be read before flying is set, or it would
// return the old fly_position.
void ViewerCamera::toggle_fly() {
  if (flying) {
    target = fly_position + distance * forward();
    flying = false;
  } else {
    fly_position = eye();
    flying = true;
  }
}

void ViewerCamera::fly_move(bool w, bool s, bool a, bool d, bool e, bool q, bool fast, float dt) {
  if (!flying) return;
  const float speed = (fast ? 500.0f : 100.0f) * dt;
  // The cosine of the pitch shortens this vector, so sideways flight slows when looking steeply up
  // or down.
  const glm::vec3 right(-std::cos(yaw) * std::cos(pitch), 0.0f, std::sin(yaw) * std::cos(pitch));
  if (w) fly_position += forward() * speed;
  if (s) fly_position -= forward() * speed;
  if (d) fly_position += right * speed;
  if (a) fly_position -= right * speed;
  if (e) fly_position.y += speed;
  if (q) fly_position.y -= speed;
}

// Depth runs backwards: a point at near gets 1, one at far gets 0, which is why the main pass
// clears depth to 0. near must be above zero and below far.
glm::mat4 reverse_depth_projection(float fov, float aspect, float near, float far) {
  const float t = std::tan(fov / 2.0f);
  glm::mat4 p(0.0f);
  p[0][0] = 1.0f / (t * aspect);
  p[1][1] = 1.0f / t;
  p[2][2] = near / (far - near);
  p[2][3] = -1.0f;
  p[3][2] = far * near / (far - near);
  return p;
}

}  // namespace tarvelo::viewer
