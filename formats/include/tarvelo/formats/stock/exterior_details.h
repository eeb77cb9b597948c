#pragma once
// The ESD_Exterior_Details block of a car's shape descriptor: what an engineer on foot meets
// around the car (doors, ladders, planes, ledges, animated objects).

#include "tarvelo/formats/sound/esd_values.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelo::formats {

struct ExteriorDetails {
  struct Door {
    std::string name;
    std::array<std::string, 2> connects;  // lower-cased
    std::array<float, 3> position{};
    bool has_position = false;
    float radius = 2.0f;
    InteriorPlane plane;
    bool has_plane = false;
    std::vector<TrajectoryPoint> trajectory;
    float anim_time = 1.0f;
    std::int32_t global_id = 0;
    bool can_be_opened = true;
    std::int32_t parent_object = -1;
  };

  struct Ladder {
    std::array<std::string, 2> connects;  // lower-cased
    std::array<float, 3> position{};
    float radius = 0;
    std::vector<TrajectoryPoint> trajectory;
  };

  struct Plane {
    std::array<float, 6> numbers{};
    bool exit = false;
    bool wagon_front = false;
    bool wagon_back = false;
  };

  struct WagonObject {
    std::string name;  // the block's own name, lower case
    std::vector<std::string> child_nodes;
    std::int32_t state_count = 2;
    bool first_state_invisible = false;
    std::vector<float> state_key_frames;
    float anim_time = 0;
  };

  std::vector<AnimationNode> animations;
  std::vector<std::string> door_names;  // in the order of doors
  std::vector<Door> doors;
  std::vector<WagonObject> wagon_objects;
  std::vector<Ladder> ladders;
  std::vector<Plane> planes;
  std::vector<std::vector<TrajectoryPoint>> ledges;
};

// Never fails: unreadable text or a file without the block gives the empty record.
ExteriorDetails parse_esd_exterior_details(std::string_view bytes);

}  // namespace tarvelo::formats
