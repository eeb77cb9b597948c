#pragma once
// The geometry of one track section: where a distance along it lies in the world.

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

// pose_at for many distances along one placed section: the placement's sines and cosines, which
// cost more than the rest of a pose, are taken once. Gives exactly what pose_at gives.
class SectionPoses {
 public:
  SectionPoses(const formats::TrackVectorSection& placement, const formats::TrackSection& section);
  WorldPose at(double distance) const;

 private:
  WorldPose start_;
  const formats::TrackSection& section_;
  double sin_heading_, cos_heading_, sin_slope_;
};

}  // namespace tarvelo::simulation
