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
