// A car's shape read by the names of its parts, and the drags and doors of its exterior details.
#include "tarvelo/viewer/train/models/car_shape_reading.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "tarvelo/core/ascii.h"
#include "tarvelo/renderer/models/render_model.h"

namespace tarvelo::viewer {
namespace {

// A broken hierarchy may loop: walks up it end after as many steps as nodes, and one more.
struct Nodes {
  explicit Nodes(const formats::ShapeModel& s) : shape(s), names(s.matrices.size()) {
    for (std::size_t i = 0; i < names.size(); ++i) names[i] = core::to_lower_ascii(s.matrices[i].name);
  }

  std::size_t count() const { return names.size(); }
  std::int32_t parent(std::int32_t node) const {
    const std::size_t i = static_cast<std::size_t>(node);
    return i < shape.hierarchy.size() ? shape.hierarchy[i] : -1;
  }
  bool valid(std::int32_t node) const { return node >= 0 && static_cast<std::size_t>(node) < count(); }
  float own(std::int32_t node, int axis) const {
    return shape.matrices[static_cast<std::size_t>(node)].transform[9 + axis];
  }
  // The translations of the node and all its ancestors along one axis.
  float chained(std::int32_t node, int axis) const {
    float sum = 0;
    for (std::size_t steps = 0; valid(node) && steps <= count(); ++steps, node = parent(node))
      sum += own(node, axis);
    return sum;
  }
  bool has_bogie_above(std::int32_t node) const {
    node = parent(node);
    for (std::size_t steps = 0; valid(node) && steps <= count(); ++steps, node = parent(node))
      if (names[static_cast<std::size_t>(node)].starts_with("bogie")) return true;
    return false;
  }
  bool at_or_below(std::int32_t node, std::int32_t root) const {
    for (std::size_t steps = 0; valid(node) && steps <= count(); ++steps, node = parent(node))
      if (node == root) return true;
    return false;
  }
  std::int32_t find(std::string_view name) const {
    const std::string key = core::to_lower_ascii(std::string(name));
    for (std::size_t i = 0; i < count(); ++i)
      if (names[i] == key) return static_cast<std::int32_t>(i);
    return -1;
  }
  // The highest key-frame number of the node in any animation.
  float last_key(std::int32_t node) const {
    float highest = 0;
    for (std::size_t a = 0; a < shape.animations.size(); ++a)
      highest = std::max(highest, shape.animation_frame_count(a, node));
    return highest;
  }

  const formats::ShapeModel& shape;
  std::vector<std::string> names;
};

// The number after "pantograph": one final "a" or "b" dropped, then the digits at the end. A
// long run of digits is read as a number outside 1 to 4 without overflowing.
std::uint32_t pantograph_number(std::string_view name) {
  if (name.ends_with('a') || name.ends_with('b')) name.remove_suffix(1);
  std::size_t digits = 0;
  while (digits < name.size() && name[name.size() - 1 - digits] >= '0' &&
         name[name.size() - 1 - digits] <= '9')
    ++digits;
  if (digits == 0) return 1;
  std::uint32_t value = 0;
  for (char c : name.substr(name.size() - digits))
    value = std::min<std::uint32_t>(value * 10 + (c - '0'), 10);
  return value >= 1 && value <= 4 ? value : 1;
}

std::int32_t frames_of(double frames) {
  return static_cast<std::int32_t>(std::clamp(frames, 0.0, double{std::numeric_limits<std::int32_t>::max()}));
}

}  // namespace

CarShapeReading read_car_shape(const formats::ShapeModel& shape, std::uint32_t first_animation_frames,
                               float wheel_radius, bool flipped, CarShapeDetails& details) {
  const Nodes nodes(shape);
  CarShapeReading reading;
  details.wheels.clear();
  details.bogies.clear();
  details.pantographs.clear();
  details.pantograph_positions = {};
  auto& positions = details.pantograph_positions;

  float lowest_wheel = std::numeric_limits<float>::infinity();
  bool heights_finite = true;
  float bogie_low = std::numeric_limits<float>::infinity(), bogie_high = -bogie_low;
  for (std::size_t i = 0; i < nodes.count(); ++i) {
    const std::string& name = nodes.names[i];
    const auto node = static_cast<std::int32_t>(i);
    if (name.starts_with("wheels")) {
      const float height = nodes.chained(node, 1);
      heights_finite = heights_finite && std::isfinite(height);
      lowest_wheel = std::min(lowest_wheel, height);
      details.wheels.push_back(
          {node, renderer::node_model_matrix(shape, node), !nodes.has_bogie_above(node)});
    }
    if (name.starts_with("pantograph")) {
      const std::uint32_t number = pantograph_number(name);
      details.pantographs.push_back({node, number});
      if (name.find("bottom") != std::string::npos || positions[number - 1] == 0)
        positions[number - 1] = nodes.own(node, 2);
    }
    if (name.starts_with("bogie")) {
      details.bogies.push_back({node, false, renderer::node_model_matrix(shape, node)});
      bogie_low = std::min(bogie_low, nodes.own(node, 2));
      bogie_high = std::max(bogie_high, nodes.own(node, 2));
    }
  }
  for (CarShapeDetails::Bogie& bogie : details.bogies)
    bogie.front = nodes.own(bogie.node, 2) >= (bogie_low + bogie_high) / 2;

  // The numbers 1 and 2 go by where they stand, as RTS numbers them: behind the middle is 1.
  std::array<std::uint32_t, 2> renumber{1, 2};
  for (const CarShapeDetails::Pantograph& p : details.pantographs)
    if (p.number <= 2) renumber[p.number - 1] = positions[p.number - 1] < 0 ? 1 : 2;
  for (CarShapeDetails::Pantograph& p : details.pantographs)
    if (p.number <= 2) p.number = renumber[p.number - 1];
  if (renumber[0] != 1 || renumber[1] != 2) {
    reading.renumbered = renumber;
    const std::array<float, 4> before = positions;
    // Two that land on one number keep the place of the one named 1.
    for (std::size_t k = 0; k < 2; ++k)
      if (renumber[k] != k + 1 && (k == 0 || renumber[1] != renumber[0]))
        positions[renumber[k] - 1] = before[k];
  }

  details.pantograph_frames = 0;
  if (!details.pantographs.empty()) {
    float highest = 0;
    for (const CarShapeDetails::Pantograph& p : details.pantographs)
      highest = std::max(highest, nodes.last_key(p.node));
    details.pantograph_frames =
        highest > 0 ? frames_of(std::round(double{highest}) + 1) : frames_of(first_animation_frames);
  }

  // A height or radius that is no number leaves the default rather than a height of NaN.
  if (!details.wheels.empty() && heights_finite && std::isfinite(wheel_radius) && wheel_radius > 0.05f)
    reading.rail_height = std::clamp(0.325f - (lowest_wheel - wheel_radius), 0.1f, 0.5f);

  if (details.bogies.size() >= 2 && bogie_low < bogie_high) {
    const std::array<float, 2> d =
        flipped ? std::array<float, 2>{-bogie_low, bogie_high} : std::array<float, 2>{bogie_high, -bogie_low};
    if (std::isfinite(d[0]) && std::isfinite(d[1])) reading.bogie_distances = d;
  }
  return reading;
}

void read_car_exterior(const formats::ShapeModel& shape,
                       std::shared_ptr<const formats::ExteriorDetails> exterior, CarShapeDetails& details) {
  details.drags.clear();
  details.doors.clear();
  details.door_ids.clear();
  details.door_sides.clear();
  details.exterior.reset();
  if (!exterior) return;
  const Nodes nodes(shape);

  for (const formats::ExteriorDetails::WagonObject& object : exterior->wagon_objects) {
    const bool a = object.name == "draga";
    if ((!a && object.name != "dragb") || !object.first_state_invisible) continue;
    for (const std::string& child : object.child_nodes) {
      const std::int32_t drag = nodes.find(child);
      if (drag < 0) continue;
      const float z = nodes.chained(drag, 2);
      const std::uint8_t front = z > 0 || (z == 0 && a) ? 1 : 0;
      for (std::size_t i = 0; i < nodes.count(); ++i)
        if (nodes.at_or_below(static_cast<std::int32_t>(i), drag))
          details.drags.push_back({static_cast<std::int32_t>(i), front});
    }
  }

  for (std::size_t k = 0; k < exterior->doors.size(); ++k) {
    const formats::ExteriorDetails::Door& door = exterior->doors[k];
    details.door_ids.push_back(door.global_id);
    const std::int32_t node = nodes.find(door.name);
    if (node < 0) continue;
    CarShapeDetails::Door d;
    d.node = node;
    d.name = door.name;
    d.open_time = door.anim_time > 0.05f ? door.anim_time : 0.05f;
    d.index = static_cast<std::int64_t>(k);
    d.global_id = door.global_id;
    d.last_frame = nodes.last_key(node);
    // The door keys move the doors of global id 1 (the right ones, the first key) and 2 (the
    // left) on a car that faces the driver's way, so those ids are the car's door sides.
    if (door.global_id == 1 || door.global_id == 2) {
      const auto side = static_cast<std::uint8_t>(door.global_id);
      if (std::find(details.door_sides.begin(), details.door_sides.end(), side) == details.door_sides.end())
        details.door_sides.push_back(side);
    }
    details.doors.push_back(std::move(d));
  }

  if (!exterior->ladders.empty() || !exterior->planes.empty() || !exterior->ledges.empty())
    details.exterior = std::move(exterior);
}

}  // namespace tarvelo::viewer
