// The cab's rooms, built from its interior areas, doors and windows, and the best way sound takes
// between two of them.
#include "tarvelo/viewer/train/cabs/cab_rooms.h"

#include <algorithm>
#include <queue>
#include <string>
#include <utility>

#include "tarvelo/core/ascii.h"

namespace tarvelo::viewer {
namespace {

// Limited to 0..1, NaN as 0: a value above 1 would let a door amplify sound.
float limit(float v) { return v >= 0.0f ? std::min(v, 1.0f) : 0.0f; }

float amount(std::span<const float> amounts, std::size_t i) {
  return i < amounts.size() ? limit(amounts[i]) : 0.0f;
}

float passing(float closed, float open, float f) { return limit(closed + (open - closed) * f); }

struct Edge {
  int to;  // node
  float value;
};

}  // namespace

int CabRooms::room_at(float x, float z) const {
  for (std::size_t i = rooms.size(); i-- > 0;) {
    const Room& r = rooms[i];
    if (r.x_min < x && x < r.x_max && r.z_min < z && z < r.z_max) return static_cast<int>(i);
  }
  return -1;
}

float CabRooms::transmission(int from, int to, std::span<const float> door_amounts,
                             std::span<const float> window_amounts) const {
  if (from == to) return 1.0f;
  // Nodes: the outside at 0, room r at r + 1. Unknown names lead to room 0, so it exists even in
  // a cab without rooms; sides naming a room beyond the list touch nothing.
  const int room_count = std::max(static_cast<int>(rooms.size()), 1);
  const auto valid = [&](int room) { return room >= -1 && room < room_count; };
  if (!valid(from) || !valid(to)) return 0.0f;
  const auto node_of = [](const Side& s) {  // the node a side touches, or -1
    if (s.kind == kOutside) return 0;
    return s.kind == kRoom && s.room >= 0 ? s.room + 1 : -1;
  };
  const auto way_of = [&](const Side& s) {  // the node a side leads to, or -1
    if (s.kind == kUnknown) return 1;
    const int n = node_of(s);
    return n >= 0 && n <= room_count ? n : -1;
  };

  const auto nodes = static_cast<std::size_t>(room_count + 1);
  std::vector<std::pair<int, Edge>> edges;
  edges.reserve(doors.size() * 2 + windows.size());
  for (std::size_t i = 0; i < doors.size(); ++i) {
    const Door& d = doors[i];
    const float value = passing(limit(d.closed), limit(d.open), amount(door_amounts, i));
    for (const auto& [here, there] : {std::pair{d.a, d.b}, std::pair{d.b, d.a}}) {
      const int u = node_of(here), v = way_of(there);
      if (u >= 0 && u <= room_count && v >= 0 && u != v) edges.push_back({u, Edge{v, value}});
    }
  }
  // Windows lead only to the outside, and count only when that is where the sound goes.
  if (to == -1)
    for (std::size_t i = 0; i < windows.size(); ++i) {
      const Window& w = windows[i];
      if (w.room < 0 || w.room >= room_count) continue;
      edges.push_back(
          {w.room + 1, Edge{0, passing(limit(w.closed), limit(w.open), amount(window_amounts, i))}});
    }
  std::vector<std::size_t> first(nodes + 1, 0);
  for (const auto& e : edges) ++first[static_cast<std::size_t>(e.first) + 1];
  for (std::size_t n = 0; n < nodes; ++n) first[n + 1] += first[n];
  std::vector<Edge> out(edges.size());
  {
    std::vector<std::size_t> fill(first.begin(), first.end() - 1);
    for (const auto& e : edges) out[fill[static_cast<std::size_t>(e.first)]++] = e.second;
  }

  // The widest way: values of 0..1 never grow along a way, so the best node left is final once
  // taken, and each room is settled once. That is the best product over ways that hold each
  // room at most once.
  const auto source = static_cast<std::size_t>(from + 1), target = static_cast<std::size_t>(to + 1);
  std::vector<float> best(nodes, 0.0f);
  std::vector<char> settled(nodes, 0);
  std::priority_queue<std::pair<float, std::size_t>> queue;
  best[source] = 1.0f;
  queue.push({1.0f, source});
  while (!queue.empty()) {
    const auto [value, u] = queue.top();
    queue.pop();
    if (settled[u]) continue;
    if (u == target) return value;
    settled[u] = 1;
    for (std::size_t k = first[u]; k < first[u + 1]; ++k) {
      const auto v = static_cast<std::size_t>(out[k].to);
      const float product = value * out[k].value;
      if (!settled[v] && product > best[v]) {
        best[v] = product;
        queue.push({product, v});
      }
    }
  }
  return 0.0f;
}

CabRooms build_cab_rooms(const formats::InteriorDetails& interior) {
  CabRooms rooms;
  std::vector<std::string> names;  // lower-cased, only while building
  for (const formats::InteriorDetails::Area& area : interior.areas) {
    const auto& n = area.numbers;
    rooms.rooms.push_back({n[0], n[1], n[2], n[3]});
    names.push_back(core::to_lower_ascii(area.name));
  }
  const auto side = [&](const std::string& connects) -> CabRooms::Side {
    const std::string name = core::to_lower_ascii(connects);
    if (name == "exterior" || name == "ext_wag" || name == "wagon_back" || name == "wagon_front")
      return {CabRooms::kOutside, 0};
    const auto found = std::find(names.begin(), names.end(), name);
    if (found != names.end()) return {CabRooms::kRoom, static_cast<std::int32_t>(found - names.begin())};
    return {CabRooms::kUnknown, 0};
  };
  for (const formats::InteriorDetails::Door& door : interior.doors)
    rooms.doors.push_back({side(door.connects[0]), side(door.connects[1]), limit(door.soundproof[0]),
                           limit(door.soundproof[1])});
  for (const formats::InteriorDetails::Window& window : interior.windows) {
    const int room = window.has_position ? rooms.room_at(window.position[0], window.position[2]) : -1;
    rooms.windows.push_back({room, limit(window.soundproof[0]), limit(window.soundproof[1])});
  }
  return rooms;
}

}  // namespace tarvelo::viewer
