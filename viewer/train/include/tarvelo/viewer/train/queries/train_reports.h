#pragma once
// What the train view reports of its trains to other parts of the viewer: one summary a train,
// the loading state, a car's power state for the network and a car's files for the inspector.

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>

#include "tarvelo/core/virtual_path.h"
#include "tarvelo/formats/route/route_position.h"

namespace tarvelo::viewer {

struct TrainSummary {
  std::uint64_t id = 0;
  std::string name;
  std::uint8_t role = 0;
  double speed = 0;  // m/s of the first car
  bool placed = false;
  std::uint64_t cars = 0;
  double length = 0;
  float driver_value = -1;  // -1 without a traffic driver
  bool marked = false;      // a car has derailed
  bool awake = false;       // false: static, not simulated until moved
};

// A station, platform or siding ahead of a train.
struct PlaceAhead {
  std::string name;
  double distance = 0;    // metres
  std::uint8_t kind = 0;  // 0 a station or platform, 1 a siding
};

// The places found so far, each name once.
struct PlacesAhead {
  std::set<std::string> names;  // sidings' keys begin with a byte 1, apart from platforms'
  std::vector<PlaceAhead> places;
};

// One car of a local train off the rails, as the network is told of it.
struct DerailedCar {
  std::uint64_t car = 0;
  std::array<float, 3> heading{0, 0, 1};  // horizontal and normalised; (0, 0, 1) when upright
  formats::RoutePosition position;
  std::array<float, 2> angles{};  // the slew and the roll the simulation keeps
  float weight = 0;               // N
};

// Empty when the train is not derailed (or not local).
struct DerailReport {
  std::vector<std::uint8_t> derailed;  // one a car of the train, 1 off the rails
  std::vector<DerailedCar> cars;
};

// A consist measured for placing it on the track, metres from the first car's front end.
struct ConsistOutline {
  std::string name;
  std::vector<float> car_lengths;
  std::vector<double> car_offsets;  // of each car's front end
  std::vector<bool> engines;
  double total_length = 0;
};

struct LoadingState {
  bool settled = true;
  std::size_t count = 0;  // things still loading
  bool cab_wanted = false;
};

struct PantographRecord {
  bool raised = false;
  std::optional<std::array<float, 2>> key;  // the animation key it stands at, none without keys
};

// One of a car's lights as the network sends it: whether it is on, and its definition's radius,
// type and place of its first state, which receivers do not read.
struct CarLightState {
  bool on = false;
  float value = 0;
  std::uint32_t type = 0;
  std::array<float, 3> position{};
};

struct CarPowerState {
  std::uint8_t kind = 0;  // 1 electric engine, 2 diesel engine, 0 otherwise
  std::uint8_t pantographs = 0;
  bool running = false;
  std::vector<PantographRecord> records;
  std::vector<CarLightState> lights;  // as the car switches them this frame
};

struct CarFile {
  std::uint64_t index = 0;
  std::string name;
  core::VirtualPath file;
  core::VirtualPath shape;
  core::VirtualPath shape_override;
  float override_value = 0;
  bool engine = false;
  float mass = 0;
  float length = 0;
  float width = 0;
  float height = 0;
  std::string engine_name;
  std::string dll;  // the engine's locomotive DLL; empty without one
  std::array<glm::vec4, 2> pose{};
  glm::mat4 model{1.0f};  // the body in the local frame, when placed
  bool placed = false;
};

}  // namespace tarvelo::viewer
