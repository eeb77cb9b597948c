#pragma once
// The player's engineer as the train view moves him between the cab and the ground: the record
// with its starting values. Walking, boarding and the cab camera are the engineer's own code.

#include <cstdint>
#include <string>

#include <glm/vec3.hpp>

namespace tarvelo::viewer {

enum EngineerMode : std::uint8_t {
  kEngineerOff = 0,
  kEngineerSeated = 1,
  kEngineerStanding = 2,
  kEngineerOutside = 3
};

struct Engineer {
  std::uint8_t mode = kEngineerOff;
  std::int64_t car = -1;  // the car of the first Unit he is in, -1 none
  glm::vec3 position{0.0f};
  float height = 1.81f;
  float seated_height = 0.81f;
  float walk_speed = 1.6f;
  float run_speed = 5.0f;
  float step_factor = 1.0f;
  float seat = -1.0f;
  std::string prompt;
  std::int32_t standing_place = -1;
  bool head_out = false;        // leans out of a cab window
  glm::vec3 head_target{0.0f};  // how far a seated engineer leans from his seat, cab frame

  // A seated engineer leans along `direction` by wheel steps, out to 0.6 m, and back.
  void lean(const glm::vec3& direction, float steps);
  // The walking and running speeds, each kept within 0.1 to 300 m/s.
  void set_speeds(float walk, float run);

  // On foot at a point of the local frame.
  void place_outside(glm::vec3 point) {
    mode = kEngineerOutside;
    car = -1;
    standing_place = -1;
    position = point;
  }
  void reset() {
    mode = kEngineerOff;
    car = -1;
    standing_place = -1;
  }
  void stand_at(std::int64_t in_car, std::int32_t place) {
    mode = kEngineerStanding;
    car = in_car;
    standing_place = place;
    head_out = false;
  }
  void sit(std::int64_t in_car) {
    mode = kEngineerSeated;
    car = in_car;
    standing_place = -1;
    head_out = false;
  }
};

}  // namespace tarvelo::viewer
