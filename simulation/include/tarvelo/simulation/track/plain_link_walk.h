#pragma once
// A plain move over the packed links, the most frequent move there is: trains place their cars
// and bogies by it, views and tools measure along the track with it. It takes the same steps as
// the full walk, but calls nothing and keeps few values, so they stay in registers, and it
// writes its passes straight into the result's held slots. It is inlined into the callers of
// `TrackTraveller::move`, where a constant distance and mode fold its checks away.
//
// A move it cannot finish within the topology's walk bounds (more passes than are held, more
// node ends straight into vector nodes than a short walk crosses, a start off a vector node, a
// topology without links) it gives up, having changed nothing: a plain move changes nothing
// else, so the full walk can start it again. Every node end it crosses either makes a pass or
// counts, and the two bounds together stay within the network's node count, so the full
// walk's own bounds against loops cannot end a move that this one finishes.

#include "tarvelo/simulation/track/junction_passes.h"
#include "tarvelo/simulation/track/junction_walk.h"
#include "tarvelo/simulation/track/track_topology.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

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

// A pass through the junction `link` leads into, by `branch`, in two 8-byte stores: the link's
// first eight bytes are the node and whether it faces, and the rest is the branch with no
// reservation.
[[gnu::always_inline]] inline void write_pass(JunctionPass& to, const TopologyLink& link, uint64_t branch) {
  static_assert(offsetof(TopologyLink, node) == 0 && offsetof(TopologyLink, into) == 4 &&
                offsetof(TopologyLink, forward) == 5 && offsetof(TopologyLink, zeros) == 6 &&
                sizeof(TopologyLink::zeros) == 2);
  static_assert(static_cast<uint8_t>(LinkInto::trailing) == 0 && static_cast<uint8_t>(LinkInto::facing) == 1);
  static_assert(sizeof(JunctionPass) == 16 && offsetof(JunctionPass, facing) == 4 &&
                offsetof(JunctionPass, branch) == 8 && offsetof(JunctionPass, reserved_by_other) == 12);
  uint64_t low;
  std::memcpy(&low, &link, 8);
  const uint64_t high = branch;
  // Kept in a register: packed into one wide store, the two halves cost more instructions.
  asm("" : "+r"(low));
  std::memcpy(reinterpret_cast<unsigned char*>(&to), &low, 8);
  std::memcpy(reinterpret_cast<unsigned char*>(&to) + 8, &high, 8);
}

// The pass a link makes by its own `branch`, copied whole: one load and one store.
[[gnu::always_inline]] inline void copy_pass(JunctionPass& to, const TopologyLink& link) {
  static_assert(offsetof(TopologyLink, branch) == offsetof(JunctionPass, branch) &&
                offsetof(TopologyLink, no_reservation) == offsetof(JunctionPass, reserved_by_other));
  std::memcpy(reinterpret_cast<unsigned char*>(&to), &link, sizeof(JunctionPass));
}

// What a plain walk's junctions give when its bounds end it.
inline constexpr uint32_t kGiveUp = 2u << 2 | static_cast<uint32_t>(WayOn::nothing);

// From `link` on through the junctions as they are set, their passes written, to the way on
// past them: a vector node's start or end, nothing, kNoBranch, or kGiveUp. `ends` counts the
// crossings straight into a vector node.
[[gnu::always_inline]] inline uint32_t plain_walk_through(const TrackTopology& topology,
                                                          const TopologyLink* link, uint32_t& ends,
                                                          JunctionPass*& pass, JunctionPass* held_end) {
  if (link->into == LinkInto::vector_node)
    return ends++ == topology.walk_end_bound() ? kGiveUp : link->ahead[0];
  for (;;) {
    const LinkInto into = link->into;
    uint32_t branch, way;
    if (into == LinkInto::facing) {
      branch = topology.branch_as_set(*link);
      way = topology.facing_way(*link, branch);
      if (way == kNoBranch) return way;
    } else if (into == LinkInto::trailing) {
      branch = link->branch;
      way = link->ahead[0];
    } else {
      // Past a junction's third branch the walk goes by its pin's link, which may lead
      // straight into a vector node.
      return into == LinkInto::vector_node ? link->ahead[0] : static_cast<uint32_t>(WayOn::nothing);
    }
    if (pass == held_end) return kGiveUp;
    write_pass(*pass++, *link, branch);
    if (way_kind(way) != WayOn::link) return way;
    link = &topology.link(way_index(way));
  }
}

// From `offset` on `node`, `distance` metres toward the node's end or its start.
[[gnu::always_inline]] inline PlainWalk plain_walk_over_links(const TrackTopology& topology, uint32_t node,
                                                              double offset, bool toward_end, double distance,
                                                              JunctionPass* held) {
  if (!(std::fabs(distance) <= 1.7976931348623157e308) || distance <= 0) return {};
  // An incomplete topology keeps lengths but no links, and its walk bounds are 0: a move
  // within the start node is the same, and at the first node end it comes to it gives up.
  if (node >= topology.node_count()) return {};
  const TopologyNode* const n = topology.nodes() + node;
  if (!n->present || n->kind != formats::kTrackVectorNode) return {};
  // Only the start can lie off its node; every node after it is entered at an end. Written
  // so that they become a max and a min: -0 becomes 0, which moves the same.
  const double length = n->length;
  double x = offset > 0 ? offset : 0.0;
  x = x < length ? x : length;
  double room = toward_end ? length - x : x;
  if (room >= distance)
    return {true, MoveStop::none, toward_end, node, 0, toward_end ? x + distance : x - distance, distance};
  // Only crossings straight into a vector node count: every other one makes a pass, which the
  // held slots bound.
  uint32_t ends = 0;
  JunctionPass* pass = held;
  JunctionPass* const held_end = held + topology.walk_pass_bound();
  double remaining = distance;
  double moved = 0;
  // Ways on name records by their byte offsets.
  const char* const records = reinterpret_cast<const char*>(topology.nodes());
  // The end the walk leaves by: kept rather than the way it faces, so the next link's place
  // comes from the way on without a step between.
  auto record_length = [records](uint32_t way) {
    return reinterpret_cast<const TopologyNode*>(records + way_record(way))->length;
  };
  const TopologyLink* leave = &n->leave(toward_end);
  for (;;) {
    moved += room;
    const TopologyLink* const link = leave;
    double next;          // the length of the node the way leads into
    uint32_t leave_next;  // the byte offset of the link that node is left by
    // The usual crossing: into one junction, facing points set to their first branch or
    // trailing ones, and on into a vector node whose length and far end the link holds. It
    // branches on the junction's setting rather than indexing by it: the processor guesses the
    // branch and walks on before the junction's state has come in.
    if (*link->gate == 0) [[likely]] {
      next = link->ahead_length;
      leave_next = link->leave_ahead;
      if (pass == held_end) [[unlikely]]
        return {};
      copy_pass(*pass++, *link);
    } else {
      // Past the junctions the way leads into a vector node's start or end, or nowhere.
      static_assert((static_cast<uint32_t>(WayOn::node_start) & 2) != 0 &&
                    (static_cast<uint32_t>(WayOn::node_end) & 2) != 0 &&
                    (static_cast<uint32_t>(WayOn::nothing) & 2) == 0 && (kNoBranch & 2) == 0 &&
                    (kGiveUp & 2) == 0);
      const uint32_t way = plain_walk_through(topology, link, ends, pass, held_end);
      if (!(way & 2)) [[unlikely]] {
        // Without links every end leads nowhere: the full walk knows better.
        if (way == kGiveUp || !topology.complete()) return {};
        // At the node end, facing as before.
        const auto at = static_cast<uint32_t>(reinterpret_cast<const char*>(leave) - records);
        const bool at_end = way_leave(at) == way_record(at) + offsetof(TopologyNode, by_end);
        return {true,
                MoveStop::no_way,
                at_end,
                way_node(at),
                static_cast<uint32_t>(pass - held),
                at_end ? record_length(at) : 0.0,
                moved};
      }
      next = record_length(way);
      leave_next = way_leave(way);
    }
    remaining -= room;
    room = next;
    // Entered at its start, a node is left by its end.
    leave = reinterpret_cast<const TopologyLink*>(records + leave_next);
    if (room >= remaining) break;
  }
  // Entered at its start, the node is left by the end whose link lies in the record's first
  // line. Entered at an end: 0 + remaining is remaining.
  const auto at = static_cast<uint32_t>(reinterpret_cast<const char*>(leave) - records);
  const bool at_start = (at & 64) == 0;
  return {true,
          MoveStop::none,
          at_start,
          way_node(at),
          static_cast<uint32_t>(pass - held),
          at_start ? remaining : room - remaining,
          moved + remaining};
}

}  // namespace tarvelo::simulation
