#include "tarvelo/simulation/track/track_section.h"

#include <algorithm>
#include <cmath>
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
  const auto distance = [&](double d) { return at(d).distance_to(point); };
  const double turn = double{section_.angle} * (std::numbers::pi / 180.0);
  if (section_.curved && section_.radius > 0) {
    if (turn == 0 || !std::isfinite(turn)) return 0;  // every distance lies at the start
    // On the circle about the centre, the angle turned from the start that faces the point.
    const double r = section_.radius;
    const double side = turn > 0 ? 1.0 : -1.0;
    double towards = std::atan2(u, r - side * w);
    if (towards < 0) towards += 2 * std::numbers::pi;
    const double whole = std::fabs(turn);
    double best = 0;
    double best_distance = distance(0);
    for (const double d : {towards <= whole ? towards / whole * length : length, length}) {
      const double at_d = distance(d);
      if (at_d < best_distance) {
        best = d;
        best_distance = at_d;
      }
    }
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
  double best = 0;
  double best_distance = distance(0);
  for (double k = 1;; ++k) {
    const double d = std::min(k * spacing, length);
    const double at_d = distance(d);
    if (at_d < best_distance) {
      best = d;
      best_distance = at_d;
    }
    if (d >= length) break;
  }
  while (spacing > 0.001) {
    spacing /= 2;
    const double base = best;
    for (const double d : {base - spacing, base + spacing}) {
      if (d < 0 || d > length) continue;
      const double at_d = distance(d);
      if (at_d < best_distance) {
        best = d;
        best_distance = at_d;
      }
    }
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
