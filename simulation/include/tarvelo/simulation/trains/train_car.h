#pragma once
// A train's own state of one of its cars.

#include "tarvelo/formats/stock/wagon_definition.h"
#include "tarvelo/simulation/brakes/brake_shoes.h"
#include "tarvelo/simulation/track/world_pose.h"
#include "tarvelo/simulation/trains/car_sway.h"

#include <array>
#include <cstdint>

namespace tarvelo::simulation {

// Flag bytes: bit 0 the car's front end (towards the head of the train), bit 1 its rear, and
// likewise for each further pair.
namespace car_flags {
inline constexpr uint8_t kPipeFront = 0x01, kPipeRear = 0x02;  // train pipe disconnected
inline constexpr uint8_t kChargingFront = 0x04, kChargingRear = 0x08;
inline constexpr uint8_t kEpFront = 0x10, kEpRear = 0x20;
inline constexpr uint8_t kValveFront = 0x40, kValveRear = 0x80;  // end valve closed
inline constexpr uint8_t kLockFront = 0x01, kLockRear = 0x02;    // coupling lock open
inline constexpr uint8_t kDamagedFront = 0x10, kDamagedRear = 0x20;
inline constexpr uint8_t kSmeFront = 0x01, kSmeRear = 0x02;  // cables connected
inline constexpr uint8_t kBusFront = 0x04, kBusRear = 0x08;
inline constexpr uint8_t kEmergencyValve = 0x10, kReleaseValve = 0x80;
inline constexpr uint8_t kChockFront = 0x01, kChockRear = 0x02;
}  // namespace car_flags

struct TrainCar {
  const formats::WagonDefinition* type = nullptr;  // not owned
  uint8_t flipped = 0;
  std::array<uint8_t, 2> shoe_kind{};
  double position = 0;  // m of the centre ahead of the last car's centre
  float speed = 0;      // m/s, positive towards the head
  float acceleration = 0;
  float traction = 0;     // N, positive towards the head
  float grade_force = 0;  // N, positive pulls towards the tail
  float resistance = 0;
  float brake_force = 0;
  float coupler_force = 0;  // N to the next car towards the tail, positive stretched
  float slope = 0;
  float curve_radius = 0;  // 0 on straight track
  float brake_pipe = 5.0f;
  float aux_reservoir = 4.8f;
  float brake_cylinder = 0;
  float independent_cylinder = 0;
  float control_chamber = 4.8f;
  float distributor_reference = 0;  // shown: the 483's memory, else the auxiliary reservoir
  float charging_pipe = 0;
  float ep_target = -1;
  float hand_brake = 0;
  float main_reservoir = 0;
  std::array<float, 2> bogie_offset{};  // 0 or less: 0.35 x the length
  uint8_t wheel_slip = 0;
  uint8_t derailed = 0;
  uint8_t end_flags = 0;
  uint8_t coupling_flags = 0;
  uint8_t cable_flags = 0;
  uint8_t valve_flags = 0;
  uint8_t chocks = 0;
  std::array<uint8_t, 3> distributor{};  // load mode, mountain mode, plug position
  std::array<float, 3> body_offset{};    // lateral, vertical, longitudinal
  std::array<float, 3> body_velocity{};
  float body_phase = 0;
  CarSway body_model;
  std::array<float, 3> body_output{};  // roll, pitch, yaw of the sway model
  float curvature = 0;                 // 1/m
  uint8_t derail_state = 0;            // 0 on the rails, 1 tipping over, 2 off the rails
  float tilt = 0;
  float tilt_target = 0;
  float tilt_rate = 0;
  float tilt_drag = 0;
  uint8_t fallen = 0;
  float slide_distance = 0;
  float slide_speed = 0;
  uint8_t poses_frozen = 0;
  std::array<WorldPose, 2> frozen_poses{};
  float slide_offset = 0;
  float slide_drift = 0;
  double travelled = 0;  // signed, for wheel rotation
  float line_supply = -1;
  float line_voltage = 0;
  float pantograph_current = 0;
  float wire_heat = 0;
  uint8_t wire_burnt = 0;
  float power = 0;
  uint8_t sanding = 0;
  float sand_left = -1;
  float sand_trail = -1;
  std::array<BogieShoes, 2> shoes{};
  float skid_distance = 0;

  float length() const { return type->length; }
  // max(1, mass in kg): every force balance divides by it.
  double mass() const { return type->mass > 1 ? double{type->mass} : 1.0; }
};

}  // namespace tarvelo::simulation
