#pragma once
// carspawn.dat: the road cars that a route's car spawners put on the roads.

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelo::core {
class Vfs;
class VirtualPath;
}  // namespace tarvelo::core

namespace tarvelo::formats {

struct CarSpawnerItem {
  std::string shape;
  float length = 5;
  float spread = 1;
  std::array<float, 2> acceleration{0.5f, 1.0f};
  float max_velocity = 33;
  std::string sound_file;
};

struct CarSpawnerList {
  std::vector<CarSpawnerItem> items;
  std::string error;
};

// A route without carspawn.dat has no cars and no error.
CarSpawnerList load_carspawn(const core::Vfs& vfs, const core::VirtualPath& route_folder);
CarSpawnerList parse_carspawn(std::string_view bytes);

}  // namespace tarvelo::formats
