#pragma once
// The animated parts of a car's shape as drawing poses them: wheels, bogies, pantographs, doors
// and the parts of its drags, with the exterior details of its shape description. The shape's
// details are read once its model has arrived; until then the lists are empty and the body is
// drawn without part overrides.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glm/mat4x4.hpp>

#include "tarvelo/formats/stock/exterior_details.h"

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
    std::string name{};      // as the details give it
    float open_time = 1;     // seconds, at least 0.05
    float opening = 0;       // 0 shut .. 1 open
    std::int64_t index = 0;  // among the details' exterior doors
    std::int32_t global_id = 0;
    float last_frame = 0;      // 0: no key frames
    bool open = false;         // the target it moves to
    bool by_hand = false;      // the engineer set it himself; `open` then holds against the rest
    std::uint8_t changed = 0;  // the target was toggled since the animation last looked
  };
  struct Drag {
    std::int32_t node = -1;
    std::uint8_t front = 0;  // 1: it stands at the car's own front
  };

  std::vector<Wheel> wheels;
  std::vector<Bogie> bogies;
  std::vector<Pantograph> pantographs;
  std::array<float, 4> pantograph_positions{};  // along the car, per number; 0 while unknown
  std::vector<Door> doors;
  std::vector<std::int32_t> door_ids;  // every exterior door's global id, in their order
  std::shared_ptr<const formats::ExteriorDetails> exterior;  // only with ladders, planes or ledges
  std::vector<std::uint8_t> door_sides;  // the sides its door animations open: 1 right, 2 left
  std::vector<Drag> drags;
  std::int32_t pantograph_frames = 0;       // frames of the pantograph animation
  std::vector<float> pantograph_animation;  // per pantograph number - 1: its frame now
};

}  // namespace tarvelo::viewer
