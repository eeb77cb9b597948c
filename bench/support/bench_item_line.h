#pragma once
// A straight line for the benchmarks: one vector node of 100 m sections northwards between two
// ends, with a track item of one kind every so many metres.

#include <cmath>
#include <memory>

#include "tarvelo/simulation/track/track_network.h"

namespace tarvelo::bench {

inline std::unique_ptr<simulation::TrackNetwork> item_line(int sections_of_100m, formats::TrackItemKind kind,
                                                           double first, double spacing) {
  formats::TrackSections sections;
  sections.sections[1] = formats::TrackSection{1, 1.435f, 100, 0, 0, false, false};
  formats::TrackDatabase db;
  db.nodes.resize(4);
  formats::TrackNode& line = db.nodes[2];
  line.index = 2;
  line.kind = formats::kTrackVectorNode;
  for (int s = 0; s < sections_of_100m; ++s) {
    formats::TrackVectorSection v;
    v.section = v.shape = 1;
    v.tile_z = int32_t(std::floor((100.0 * s + 1024) / 2048));
    v.z = float(100.0 * s - v.tile_z * 2048.0);
    line.sections.push_back(v);
  }
  for (double d = first; d < 100.0 * sections_of_100m; d += spacing) {
    formats::TrackItem item;
    item.id = uint32_t(db.items.size());
    item.kind = kind;
    item.distance = float(d);
    line.item_refs.push_back(item.id);
    db.items.push_back(item);
  }
  line.pins = {{1, 1}, {3, 1}};
  for (uint32_t end : {1u, 3u}) {
    db.nodes[end].index = end;
    db.nodes[end].kind = formats::kTrackEndNode;
    db.nodes[end].pins = {{2, end == 1 ? 1u : 0u}};
  }
  return simulation::build_track_network(std::move(db), std::move(sections));
}

}  // namespace tarvelo::bench
