#pragma once
// A car's track points between two simulation steps, and world places in the view's local frame.

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include <glm/vec3.hpp>

#include "tarvelo/formats/route/route_position.h"
#include "tarvelo/simulation/track/world_pose.h"
#include "tarvelo/viewer/train/pose/car_pose.h"

namespace tarvelo::viewer {

// One car's track poses after a step: the front bogie point, then the rear one.
using CarTrackPose = std::array<simulation::WorldPose, 2>;

// A world place relative to the origin: the tile and metre differences in double, then f32.
glm::vec3 to_local(const formats::RoutePosition& point, const formats::RoutePosition& origin);

// Measures the horizontal distance from a local point to the middle of a car's track points:
// a cheap test of nearness before the car's pose is made, over every car of a frame. The origin
// is folded in once. Each end's own tile counts: the two ends of a car may lie on two tiles.
struct CarMiddleProbe {
  std::int64_t tiles_x, tiles_z;  // twice the origin's tile
  double x, z;                    // the point's place within the origin's tile

  CarMiddleProbe(const formats::RoutePosition& origin, const glm::vec3& point)
      : tiles_x(2 * std::int64_t(origin.tile_x)),
        tiles_z(2 * std::int64_t(origin.tile_z)),
        x(origin.x + point.x),
        z(origin.z + point.z) {}

  // The square of the distance.
  double distance_squared(const CarTrackPose& pose) const {
    const simulation::WorldPose& front = pose[0];
    const simulation::WorldPose& rear = pose[1];
    const double dx =
        double(std::int64_t(front.tile_x) + rear.tile_x - tiles_x) * 1024.0 + ((front.x + rear.x) / 2 - x);
    const double dz =
        double(std::int64_t(front.tile_z) + rear.tile_z - tiles_z) * 1024.0 + ((front.z + rear.z) / 2 - z);
    return dx * dx + dz * dz;
  }
};

// previous + (current - previous) * fraction, the difference taken the short way round
// (within -pi..pi). A non-finite heading gives `current`.
float blend_heading(float previous, float current, float fraction);

// Car `car`'s ends blended from `previous` to `current` over the step (a car beyond `previous`
// stands at its current pose), in the frame of `origin`, raised by `height_offset`. None when
// `current` does not hold the car.
std::optional<CarEnds> car_position(std::span<const CarTrackPose> previous,
                                    std::span<const CarTrackPose> current, std::uint64_t car,
                                    double step_time, const formats::RoutePosition& origin,
                                    float height_offset);

}  // namespace tarvelo::viewer
