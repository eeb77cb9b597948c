// A car's track points between two simulation steps, in the view's local frame.

#include "tarvelo/viewer/train/pose/car_position.h"

#include <cmath>

namespace tarvelo::viewer {
namespace {

constexpr float kTwoPi = 6.2831855f;
constexpr double kTile = 2048.0;

glm::vec3 mix(glm::vec3 a, glm::vec3 b, float u) { return a * (1.0f - u) + b * u; }

}  // namespace

glm::vec3 to_local(const formats::RoutePosition& point, const formats::RoutePosition& origin) {
  const double x = (static_cast<double>(point.tile_x) - origin.tile_x) * kTile + point.x - origin.x;
  const double z = (static_cast<double>(point.tile_z) - origin.tile_z) * kTile + point.z - origin.z;
  return {static_cast<float>(x), static_cast<float>(point.y - origin.y), static_cast<float>(z)};
}

float blend_heading(float previous, float current, float fraction) {
  // A single remainder instead of stepping by 2 pi, which would never end on a huge value.
  // In double, so that the difference of two huge headings does not overflow.
  if (!std::isfinite(previous) || !std::isfinite(current)) return current;
  const double turn = kTwoPi;
  // A car that did not turn keeps its heading: what the remainders give it, without them.
  if (previous == current && std::abs(double(current)) < turn / 2) return current;
  const double d = std::remainder(static_cast<double>(current) - previous, turn);
  return static_cast<float>(std::remainder(previous + d * fraction, turn));
}

std::optional<CarEnds> car_position(std::span<const CarTrackPose> previous,
                                    std::span<const CarTrackPose> current, std::uint64_t car,
                                    double step_time, const formats::RoutePosition& origin,
                                    float height_offset) {
  if (car >= current.size()) return std::nullopt;
  const float u = step_fraction(step_time);
  const CarTrackPose& now = current[car];
  const CarTrackPose& before = car < previous.size() ? previous[car] : now;
  const glm::vec3 raise(0.0f, height_offset, 0.0f);
  CarEnds ends;
  ends.front = mix(to_local(before[0].position(), origin), to_local(now[0].position(), origin), u) + raise;
  ends.rear = mix(to_local(before[1].position(), origin), to_local(now[1].position(), origin), u) + raise;
  ends.front_heading = blend_heading(before[0].heading, now[0].heading, u);
  ends.rear_heading = blend_heading(before[1].heading, now[1].heading, u);
  return ends;
}

}  // namespace tarvelo::viewer
