#pragma once
// A plain move over the packed links, the most frequent move there is: trains place their cars
// and bogies by it, views and tools measure along the track with it. It takes the same steps as
// the full walk, but calls nothing and keeps few values, so they stay in registers, and it
// writes its passes straight into the result's held slots. It is inlined into the callers of
// `TrackTraveller::move`, where a constant distance and mode fold its checks away.
//
// A move it cannot finish within the topology's walk bounds (more passes than are held, more
// node ends than a short walk crosses, a start off a vector node) it gives up, having changed
// nothing: a plain move changes nothing else, so the full walk can start it again. The bounds
// never exceed the network's node count, so the full walk's own bounds against loops cannot
// end a move that this one finishes.

#include "tarvelo/simulation/track/junction_passes.h"
#include "tarvelo/simulation/track/junction_walk.h"
#include "tarvelo/simulation/track/track_topology.h"

#include <cmath>
#include <cstdint>

namespace tarvelo::simulation {

struct PlainWalk {
  bool done = false;  // false: given up, everything else unset
  MoveStop stop = MoveStop::none;
  bool toward_end = true;
  uint32_t node = 0;
  uint32_t passes = 0;  // written into the held slots
  double offset = 0;
  double moved = 0;
};

// From `offset` on `node`, `distance` metres toward the node's end or its start.
[[gnu::always_inline]] inline PlainWalk plain_walk_over_links(const TrackTopology& topology, uint32_t node,
                                                              double offset, bool toward_end, double distance,
                                                              JunctionPass* held) {
  PlainWalk w;
  if (!(std::fabs(distance) <= 1.7976931348623157e308) || distance <= 0) return w;
  if (node >= topology.node_count() || !topology.complete()) return w;
  const TopologyNode* const first = topology.nodes();
  const TopologyLink* const links = topology.links();
  const TopologyNode* n = first + node;
  if (!n->present || n->kind != formats::kTrackVectorNode) return w;
  // Counted down, so the loop keeps no bound beside its count.
  uint32_t ends_left = topology.walk_end_bound();
  JunctionPass* pass = held;
  JunctionPass* const held_end = held + topology.walk_pass_bound();
  // Only the start can lie off its node; every node after it is entered at an end.
  double x = offset;
  if (!(x >= 0)) x = 0;
  if (x > n->length) x = n->length;
  double room = toward_end ? n->length - x : x;
  double remaining = distance;
  double moved = 0;
  if (room >= remaining) {
    w.offset = toward_end ? x + remaining : x - remaining;
    w.moved = remaining;
  } else {
    // The end the walk leaves by: kept rather than the way it faces, so the next link's place
    // comes from the way on without a step between.
    const TopologyLink* leave = &n->ends[toward_end ? 1 : 0];
    for (;;) {
      moved += room;
      if (ends_left-- == 0) return w;
      const TopologyLink* link = leave;
      uint32_t way;
      for (;;) {
        const LinkInto into = link->into;
        if (into == LinkInto::vector_node) {
          way = link->ahead[0];
          break;
        }
        uint32_t branch;
        bool facing;
        if (into == LinkInto::facing) {
          facing = true;
          branch = *link->set_branch;
          if (branch >= link->branches) {
            way = way_on(WayOn::nothing, 0);
            break;
          }
          // Branches on the junction's setting rather than indexing by it: the processor
          // guesses the branch and walks on before the junction's state has come in.
          if (branch == 0)
            way = link->ahead[0];
          else if (branch == 1)
            way = link->ahead[1];
          else
            way = topology.facing_way(*link, branch);
        } else if (into == LinkInto::trailing) {
          facing = false;
          branch = link->branch;
          way = link->ahead[0];
        } else {
          way = way_on(WayOn::nothing, 0);
          break;
        }
        if (pass == held_end) return w;
        write_pass(*pass++, link->node, facing, branch);
        if (way_kind(way) != WayOn::link) break;
        link = links + way_index(way);
      }
      if (way_kind(way) == WayOn::nothing) {
        // At the node end, facing as before.
        toward_end = leave != &n->ends[0];
        w.offset = toward_end ? n->length : 0.0;
        w.moved = moved;
        w.stop = MoveStop::no_way;
        break;
      }
      remaining -= room;
      n = first + way_index(way);
      // Entered at its start, a node is left by its end.
      static_assert((static_cast<uint32_t>(WayOn::node_start) & 1) == 0 &&
                    (static_cast<uint32_t>(WayOn::node_end) & 1) == 1);
      leave = &n->ends[(way & 1) ^ 1];
      room = n->length;
      if (room >= remaining) {
        // Entered at an end: 0 + remaining is remaining.
        toward_end = way_kind(way) == WayOn::node_start;
        w.offset = toward_end ? remaining : room - remaining;
        w.moved = moved + remaining;
        break;
      }
    }
  }
  w.done = true;
  w.toward_end = toward_end;
  w.node = static_cast<uint32_t>(n - first);
  w.passes = static_cast<uint32_t>(pass - held);
  return w;
}

}  // namespace tarvelo::simulation
