#include "tarvelo/simulation/track/track_section.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace tarvelo::simulation {

WorldPose TrackSection::pose_at(const formats::TrackVectorSection& placement,
                                const formats::TrackSection& section, double distance) {
  return SectionPoses(placement, section).at(distance);
}

// The placement's sines and cosines, taken once for all the distances asked for.
SectionPoses::SectionPoses(const formats::TrackVectorSection& placement, const formats::TrackSection& section)
    : start_(TrackSection::straight_pose(placement)),
      section_(section),
      sin_heading_(std::sin(double{placement.ay})),
      cos_heading_(std::cos(double{placement.ay})),
      sin_slope_(double{std::sin(placement.ax)}) {}

double SectionPoses::nearest_along(const formats::RoutePosition& point, double step) const {
  const double length = section_.length;
  if (!(length > 0) || !std::isfinite(length)) return 0;
  // The point in the section's own frame: along its start heading, to its right, and above.
  const double dx = (point.x - start_.x) + (double(point.tile_x) - double(start_.tile_x)) * 2048.0;
  const double dz = (point.z - start_.z) + (double(point.tile_z) - double(start_.tile_z)) * 2048.0;
  const double dy = point.y - start_.y;
  const double u = dx * sin_heading_ + dz * cos_heading_;
  const double w = dx * cos_heading_ - dz * sin_heading_;
  if (!std::isfinite(u) || !std::isfinite(w) || !std::isfinite(dy)) return 0;
  const auto distance = [&](double d) { return at(d).distance_to(point); };
  double best = 0;
  double best_distance = std::numeric_limits<double>::infinity();
  const auto consider = [&](double d) {
    const double at_d = distance(d);
    if (at_d < best_distance) {
      best = d;
      best_distance = at_d;
    }
  };
  const double turn = double{section_.angle} * (std::numbers::pi / 180.0);
  if (section_.curved && section_.radius > 0) {
    if (turn == 0 || !std::isfinite(turn)) return 0;  // every distance lies at the start
    // The angle a turned from the start where the distance stops changing:
    //   reach sin a - ahead cos a + s^2 r sin a cos a = 0,
    // with the point `reach` towards the start and `ahead` along it from the curve's centre, and
    // s the sine of the slope. Level, the root is the point's own angle about the centre; a few
    // Newton steps add the rise. When the arc does not reach it, one of its ends is nearest.
    const double r = section_.radius;
    const double side = turn > 0 ? 1.0 : -1.0;
    const double s2r = sin_slope_ * sin_slope_ * r;
    const double reach = r - side * w;
    const double ahead = u - sin_slope_ * dy;
    double towards = std::atan2(ahead, reach);
    for (int k = 0; k < 4; ++k) {
      const double g =
          reach * std::sin(towards) - ahead * std::cos(towards) + s2r * std::sin(towards) * std::cos(towards);
      const double slope =
          reach * std::cos(towards) + ahead * std::sin(towards) + s2r * std::cos(2 * towards);
      if (!(slope > 0)) break;  // no minimum near: the ends decide
      towards -= g / slope;
    }
    towards = std::fmod(towards, 2 * std::numbers::pi);
    if (towards < 0) towards += 2 * std::numbers::pi;
    const double whole = std::fabs(turn);
    consider(0);
    if (towards <= whole) consider(towards / whole * length);
    consider(length);
    return best;
  }
  if (!section_.skew) {
    // The pose rises by the slope's sine for every metre along.
    const double s = sin_slope_;
    return std::clamp((u - s * dy) / (1 + s * s), 0.0, length);
  }
  // A skewed section turns as it goes: sampled, then refined about the nearest sample.
  // At most a few thousand samples, however long the section claims to be.
  double spacing = std::max(std::isfinite(step) && step > 0 ? std::min(step, 1.0) : 1.0, length / 4096);
  for (double k = 0;; ++k) {
    const double d = std::min(k * spacing, length);
    consider(d);
    if (d >= length) break;
  }
  while (spacing > 0.001) {
    spacing /= 2;
    const double base = best;
    for (const double d : {base - spacing, base + spacing})
      if (d >= 0 && d <= length) consider(d);
  }
  return best;
}

WorldPose TrackSection::straight_pose(const formats::TrackVectorSection& placement) {
  WorldPose pose;
  pose.tile_x = placement.tile_x;
  pose.tile_z = placement.tile_z;
  pose.x = placement.x;
  pose.y = placement.y;
  pose.z = placement.z;
  pose.heading = placement.ay;
  pose.slope = placement.ax;
  return pose;
}

}  // namespace tarvelo::simulation
