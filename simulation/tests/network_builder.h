#pragma once
// Small track networks written by hand for the tests: nodes, pins, sections and items, as a
// track database and tsection.dat would give them.

#include "tarvelo/simulation/track/track_network.h"

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tarvelo::simulation::testing {

// Pins: {node, 1} enters that node at its start (a junction at its trunk), {node, 0} at its end.
inline formats::TrackPin at_start(uint32_t node) { return {node, 1}; }
inline formats::TrackPin at_end(uint32_t node) { return {node, 0}; }

class NetworkBuilder {
 public:
  // A straight section of that length (track section id = shape id).
  NetworkBuilder& straight(uint32_t id, float length) {
    formats::TrackSection s;
    s.id = id;
    s.length = length;
    sections_.sections[id] = s;
    return *this;
  }
  NetworkBuilder& curve(uint32_t id, float radius, float degrees) {
    formats::TrackSection s;
    s.id = id;
    s.radius = radius;
    s.angle = degrees;
    s.curved = true;
    s.length = formats::track_curve_length(radius, degrees);
    sections_.sections[id] = s;
    return *this;
  }
  NetworkBuilder& junction_shape(uint32_t id, std::optional<uint32_t> main_route, float clearance = 0) {
    formats::TrackShape shape;
    shape.id = id;
    shape.main_route = main_route;
    shape.clearance = clearance;
    sections_.shapes[id] = shape;
    return *this;
  }

  // A vector node whose sections follow on from each other, starting at (x, z) heading along +z
  // (or the given heading), falling ahead by `slope` radians; a section id that tsection.dat
  // lacks is placed where it starts.
  NetworkBuilder& vector_node(uint32_t index, const std::vector<uint32_t>& section_ids,
                              std::vector<formats::TrackPin> pins, float x = 0, float z = 0,
                              float heading = 0, int32_t tile_x = 0, int32_t tile_z = 0, float slope = 0) {
    formats::TrackNode& n = slot(index);
    n.kind = formats::kTrackVectorNode;
    n.pins = std::move(pins);
    double px = x, pz = z, h = heading, py = 0;
    for (const uint32_t id : section_ids) {
      formats::TrackVectorSection v;
      v.section = v.shape = id;
      v.tile_x = tile_x;
      v.tile_z = tile_z;
      v.x = static_cast<float>(px);
      v.z = static_cast<float>(pz);
      v.y = static_cast<float>(py);
      v.ay = static_cast<float>(h);
      v.ax = slope;
      n.sections.push_back(v);
      if (const formats::TrackSection* s = sections_.find_section(id)) {
        const double a = s->curved ? s->angle * M_PI / 180.0 : 0.0;
        const double r = s->radius;
        const double along = s->curved ? r * std::sin(std::fabs(a)) : s->length;
        const double side = s->curved ? r * (1 - std::cos(a)) * (a > 0 ? 1 : -1) : 0.0;
        px += std::sin(h) * along + std::cos(h) * side;
        pz += std::cos(h) * along - std::sin(h) * side;
        h += a;
        py -= std::sin(slope) * along;
      }
    }
    return *this;
  }
  NetworkBuilder& junction(uint32_t index, uint32_t shape, std::vector<formats::TrackPin> pins) {
    formats::TrackNode& n = slot(index);
    n.kind = formats::kTrackJunctionNode;
    n.shape = shape;
    n.pins = std::move(pins);
    return *this;
  }
  NetworkBuilder& end_node(uint32_t index, std::vector<formats::TrackPin> pins) {
    formats::TrackNode& n = slot(index);
    n.kind = formats::kTrackEndNode;
    n.pins = std::move(pins);
    return *this;
  }
  NetworkBuilder& uid(uint32_t index, int32_t world_tile_x, int32_t world_tile_z, uint32_t world_id,
                      float x = 0, float z = 0) {
    formats::TrackNode& n = slot(index);
    n.has_uid = true;
    n.uid.world_tile_x = world_tile_x;
    n.uid.world_tile_z = world_tile_z;
    n.uid.world_id = world_id;
    n.uid.x = x;
    n.uid.z = z;
    return *this;
  }

  // An item of the table, referenced by a vector node; its id is its place in the table.
  uint32_t item(uint32_t node, float distance, formats::TrackItemKind kind = formats::TrackItemKind::Other,
                std::vector<float> speedpost_values = {}) {
    formats::TrackItem item;
    item.id = static_cast<uint32_t>(database_.items.size());
    item.kind = kind;
    item.distance = distance;
    item.speedpost_values = std::move(speedpost_values);
    database_.items.push_back(item);
    slot(node).item_refs.push_back(item.id);
    return item.id;
  }
  // A speed-limit post: kilometres per hour, its flags beyond the limit bit, its angle.
  uint32_t speed_post(uint32_t node, float distance, float kph, uint32_t flags = 0, float angle = 0) {
    return item(node, distance, formats::TrackItemKind::SpeedPost,
                {static_cast<float>(2u | flags), kph, angle});
  }
  uint32_t resume_post(uint32_t node, float distance) {
    return item(node, distance, formats::TrackItemKind::SpeedPost, {3.0f, 0.0f});
  }
  uint32_t milepost(uint32_t node, float distance, float number) {
    return item(node, distance, formats::TrackItemKind::SpeedPost, {0.0f, number, 0.0f});
  }
  // A signal item of that type, governing travel along its node (direction 0) or against it.
  uint32_t signal_item(uint32_t node, float distance, std::string type, uint32_t direction = 0,
                       std::vector<formats::TrackSignalDir> dirs = {}) {
    const uint32_t id = item(node, distance, formats::TrackItemKind::Signal);
    formats::TrackItem& it = database_.items[id];
    it.name = std::move(type);
    it.signal_direction = direction;
    it.signal_dirs = std::move(dirs);
    return id;
  }
  void refer(uint32_t node, uint32_t item_ref) { slot(node).item_refs.push_back(item_ref); }
  // The table entry of an item added above, for its names and partner.
  formats::TrackItem& item_record(uint32_t id) { return database_.items[id]; }

  std::unique_ptr<TrackNetwork> build() {
    return build_track_network(std::move(database_), std::move(sections_));
  }

 private:
  formats::TrackNode& slot(uint32_t index) {
    if (database_.nodes.size() <= index) database_.nodes.resize(size_t{index} + 1);
    database_.nodes[index].index = index;
    return database_.nodes[index];
  }

  formats::TrackDatabase database_;
  formats::TrackSections sections_;
};

// End 1 - node 2 (100 m) - junction 3 - branch 0: node 4 (100 m) - end 6; branch 1: node 5
// (100 m) - end 7. Node 42 is a lone vector node, node 43 a junction with one branch.
inline std::unique_ptr<TrackNetwork> points(NetworkBuilder& b) {
  b.straight(1, 100).junction_shape(30, 0);
  b.end_node(1, {at_start(2)});
  b.vector_node(2, {1}, {at_end(1), at_start(3)});
  b.junction(3, 30, {at_end(2), at_start(4), at_start(5)});
  b.vector_node(4, {1}, {at_end(3), at_start(6)}, 0, 100);
  b.vector_node(5, {1}, {at_end(3), at_start(7)}, 5, 100);
  b.end_node(6, {at_end(4)});
  b.end_node(7, {at_end(5)});
  b.vector_node(42, {1}, {});
  b.junction(43, 30, {at_end(42), at_start(42)});
  return b.build();
}

}  // namespace tarvelo::simulation::testing
