#pragma once
// The animated parts of a car's shape as drawing poses them: wheels, bogies, pantographs, doors
// and the parts of the car ends. The shape's details are read once its model has arrived; until
// then the lists are empty and the body is drawn without part overrides.

#include <cstdint>
#include <optional>
#include <vector>

#include <glm/mat4x4.hpp>

namespace tarvelo::viewer {

struct CarShapeDetails {
  struct Wheel {
    std::int32_t node = -1;
    glm::mat4 rest{1.0f};  // its pose in the body
    bool on_body = false;  // hangs on the sprung body, so the body's motion is taken out again
  };
  struct Bogie {
    std::int32_t node = -1;
    bool front = false;  // the bogie at the car's own front
    std::optional<glm::mat4> rest;
  };
  struct Pantograph {
    std::int32_t node = -1;
    std::uint32_t number = 1;  // counted from 1
  };
  struct Door {
    std::int32_t node = -1;
    float last_frame = 0;  // 0: no key frames
    float open = 0;        // 0 shut .. 1 open
  };
  struct EndPart {
    std::int32_t node = -1;
    std::uint8_t end = 0;  // which end it belongs to, as the shape's details name it
  };

  std::vector<Wheel> wheels;
  std::vector<Bogie> bogies;
  std::vector<Pantograph> pantographs;
  std::vector<Door> doors;
  std::vector<std::uint8_t> door_sides;  // the sides its door animations open: 1 right, 2 left
  std::vector<EndPart> end_parts;
  float pantograph_frames = 0;              // frames of the pantograph animation
  std::vector<float> pantograph_animation;  // per pantograph number - 1: its frame now
};

}  // namespace tarvelo::viewer
