#pragma once
// Where a car is drawn between two 0.05 s simulation steps: its body motion blended over the
// step, and its model matrix from its two track points, the body sway, the roll of a derailed car
// and the half turn of a car that runs reversed. Runs for every car several times a frame, so it
// allocates nothing.

#include <cstdint>
#include <optional>
#include <span>
#include <type_traits>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

namespace tarvelo::simulation {
struct TrainCar;
}  // namespace tarvelo::simulation

namespace tarvelo::viewer {

// A car body's motion on its springs, in the car's frame (metres and radians).
struct BodyState {
  float offset_x = 0;
  float offset_y = 0;
  float offset_z = 0;
  float roll = 0;   // about the length axis (z)
  float pitch = 0;  // about the cross axis (x)
  float yaw = 0;    // about the vertical axis (y)
  bool operator==(const BodyState&) const = default;
};

// What the simulation's car gives its pose: the bogie points' distances from the middle, its
// length and its roll off the rails.
struct MovingCarPose {
  float front_distance = 0, rear_distance = 0, length = 0, roll = 0;
  std::uint8_t derail_state = 0;
  bool operator==(const MovingCarPose&) const = default;
};

MovingCarPose moving_car_pose(const simulation::TrainCar& car);

// A car's two track points in the view's local frame, blended between two steps and raised by
// the car's height offset, with the track's heading at each (within -pi..pi).
struct CarEnds {
  glm::vec3 front{0.0f};
  glm::vec3 rear{0.0f};
  float front_heading = 0;
  float rear_heading = 0;
};

// Matrices are column-major and multiply column vectors.
struct CarPose {
  glm::mat4 model{1.0f};  // the body in the local frame
  glm::vec3 front{0.0f};
  glm::vec3 rear{0.0f};
  float front_heading = 0;
  float rear_heading = 0;
  float yaw = 0;         // heading of the chord from the rear point to the front one
  glm::mat4 body{1.0f};  // the sway alone, in the car's own (possibly reversed) frame
  std::uint8_t valid = 0;
};

// The length of one simulation step.
inline constexpr double kStepSeconds = 0.05;

// step_time / 0.05, within 0..1 (a negative time, or NaN, gives 0).
float step_fraction(double step_time);

// The simulation car's six body values in BodyState's order.
BodyState body_state_of(const simulation::TrainCar& car);

// A car's body motion now: blended from `previous` to `current` (the values captured after the
// last two steps) when `current` holds the car, the previous value falling back to the current
// one; else the simulation car's own values; else all zero.
BodyState body_state(std::span<const BodyState> previous, std::span<const BodyState> current,
                     std::span<const simulation::TrainCar> train_cars, std::uint64_t car, double step_time);

// A borrowed ground-height query at a local point: none where no terrain is known. It only
// points at the caller's callable, which must outlive the call it is handed to.
class TerrainHeight {
 public:
  TerrainHeight() = default;  // knows no ground
  template <typename F>
  requires(!std::is_same_v<std::remove_cvref_t<F>, TerrainHeight> &&
           std::is_invocable_r_v<std::optional<float>, const F&, glm::vec3>)
      TerrainHeight(const F& query)  // NOLINT(google-explicit-constructor)
      : object_(&query), call_([](const void* object, glm::vec3 point) -> std::optional<float> {
          return (*static_cast<const F*>(object))(point);
        }) {}

  std::optional<float> operator()(glm::vec3 point) const {
    if (!call_) return std::nullopt;
    return call_(object_, point);
  }

 private:
  const void* object_ = nullptr;
  std::optional<float> (*call_)(const void*, glm::vec3) = nullptr;
};

// What the pose reads of one car besides its ends.
struct CarPoseInput {
  CarEnds ends;                   // from the car's track positions, or its pose on the ground when derailed
  float front_distance = 0;       // of the front track point from the middle; 0 or less: 0.35 of the length
  float rear_distance = 0;        // likewise for the rear one
  float length = 0;               // the wagon's
  bool flipped = false;           // the car runs reversed
  std::uint8_t derail_state = 0;  // 0 on the rails
  float roll = 0;                 // radians, read when derailed; its sign is the side it falls to
  bool with_sway = false;
  float sway_scale = 1.0f;  // the "Body sway" option; 0 switches the sway off
  BodyState body;           // body_state() of the car, read only with sway
};

// The car's pose; not valid (and nothing else computed) when its track points lie less than
// 0.01 m apart.
CarPose car_pose(const CarPoseInput& car, TerrainHeight terrain = {});

}  // namespace tarvelo::viewer
