#include "tarvelo/simulation/track/track_section.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tarvelo::simulation {

WorldPose TrackSection::pose_at(const formats::TrackVectorSection& placement,
                                const formats::TrackSection& section, double distance) {
  WorldPose pose = straight_pose(placement);
  const double length = section.length;
  // A distance that is no number reads as the start.
  const double d = std::isfinite(distance) ? std::clamp(distance, 0.0, std::max(length, 0.0)) : 0.0;
  const double t = length > 0 ? d / length : 0.0;
  const double radians = double{section.angle} * (std::numbers::pi / 180.0) * t;
  double turn = 0, along = d, side = 0;
  if (section.curved && section.radius > 0) {
    const double r = section.radius;
    turn = radians;
    along = r * std::sin(std::fabs(turn));
    side = r * (1.0 - std::cos(turn)) * (turn > 0 ? 1.0 : -1.0);
    pose.curved = true;
  } else if (section.skew) {
    turn = radians;
    along = d * std::cos(turn);
    side = d * std::sin(turn);
  }
  const double h = placement.ay;
  pose.x += std::sin(h) * along + std::cos(h) * side;
  pose.z += std::cos(h) * along - std::sin(h) * side;
  pose.y -= double{std::sin(placement.ax)} * along;
  pose.heading = static_cast<float>(h + turn);
  return pose;
}

// pose_at's arithmetic, step for step, with the placement's sines and cosines taken beforehand.
SectionPoses::SectionPoses(const formats::TrackVectorSection& placement, const formats::TrackSection& section)
    : start_(TrackSection::straight_pose(placement)),
      section_(section),
      sin_heading_(std::sin(double{placement.ay})),
      cos_heading_(std::cos(double{placement.ay})),
      sin_slope_(double{std::sin(placement.ax)}) {}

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
