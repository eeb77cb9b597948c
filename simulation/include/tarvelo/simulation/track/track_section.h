#pragma once
// The geometry of one track section: where a distance along it lies in the world.

#include <algorithm>
#include <cmath>
#include <numbers>

#include "tarvelo/formats/route/track_database.h"
#include "tarvelo/formats/route/track_sections.h"
#include "tarvelo/simulation/track/world_pose.h"

namespace tarvelo::simulation {

struct TrackSection {
  // The pose at a distance along a placed section (clamped to the section); never fails.
  static WorldPose pose_at(const formats::TrackVectorSection& placement, const formats::TrackSection& section,
                           double distance);
  // The pose at the section's start, for a section whose shape is unknown.
  static WorldPose straight_pose(const formats::TrackVectorSection& placement);
};

// Poses at many distances along one placed section: the placement's sines and cosines, which
// cost more than the rest of a pose, are taken once. pose_at is one of them.
class SectionPoses {
 public:
  SectionPoses(const formats::TrackVectorSection& placement, const formats::TrackSection& section);
  // Inline: a caller sampling a section every few metres takes this in its own loop.
  WorldPose at(double distance) const;
  // The distance along the section whose pose lies nearest the point. Exact for straights and
  // for curves across the plane (a curve's rise follows its chord, so on a sloping curve the
  // height may shift it a little); skewed sections are sampled every `step` metres at most and
  // refined.
  double nearest_along(const formats::RoutePosition& point, double step) const;

 private:
  WorldPose start_;
  const formats::TrackSection& section_;
  double sin_heading_, cos_heading_, sin_slope_;
};

inline WorldPose SectionPoses::at(double distance) const {
  WorldPose pose = start_;
  const double length = section_.length;
  // A distance that is no number reads as the start.
  const double d = std::isfinite(distance) ? std::clamp(distance, 0.0, std::max(length, 0.0)) : 0.0;
  const double t = length > 0 ? d / length : 0.0;
  const double radians = double{section_.angle} * (std::numbers::pi / 180.0) * t;
  double turn = 0, along = d, side = 0;
  if (section_.curved && section_.radius > 0) {
    const double r = section_.radius;
    turn = radians;
    along = r * std::sin(std::fabs(turn));
    side = r * (1.0 - std::cos(turn)) * (turn > 0 ? 1.0 : -1.0);
    pose.curved = true;
  } else if (section_.skew) {
    turn = radians;
    along = d * std::cos(turn);
    side = d * std::sin(turn);
  }
  pose.x += sin_heading_ * along + cos_heading_ * side;
  pose.z += cos_heading_ * along - sin_heading_ * side;
  pose.y -= sin_slope_ * along;
  pose.heading = static_cast<float>(double{start_.heading} + turn);
  return pose;
}

}  // namespace tarvelo::simulation
