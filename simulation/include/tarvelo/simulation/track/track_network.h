#pragma once
// The track of one route as the simulation sees it: every node of the track database with its
// geometry resolved against tsection.dat, the state of every junction and the issues found
// while building it.

#include "tarvelo/formats/route/route_position.h"
#include "tarvelo/formats/route/track_database.h"
#include "tarvelo/formats/route/track_sections.h"
#include "tarvelo/simulation/track/junction_state.h"
#include "tarvelo/simulation/track/rail_joints.h"
#include "tarvelo/simulation/track/track_topology.h"
#include "tarvelo/simulation/track/world_pose.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace tarvelo::core {
class Vfs;
class VirtualPath;
}  // namespace tarvelo::core

namespace tarvelo::simulation {

class TransitionTable;

struct NodeSection {
  const formats::TrackVectorSection* placement = nullptr;  // in the network's database
  const formats::TrackSection* section = nullptr;          // null when tsection.dat lacks the id
  double start = 0;                                        // metres from the node's start
  double length = 0;                                       // 0 when the section is unknown
};

struct NodeItem {
  uint32_t id = 0;      // index into the database's items
  double distance = 0;  // along the node
};

struct NetworkNode {
  uint32_t index = 0;
  uint8_t kind = formats::kTrackEndNode;
  std::vector<NodeSection> sections;  // vector nodes only
  double length = 0;                  // vector nodes only
  std::vector<formats::TrackPin> pins;
  std::vector<NodeItem> items;                 // vector nodes only, by distance
  const formats::TrackShape* shape = nullptr;  // junction nodes only
  formats::TrackUid uid;
  bool has_uid = false;

  // The last section starting at or before the offset; 0 when none does or there are none.
  size_t section_index(double offset) const;
  // The same, looked for from a nearby index first: a walk along the node asks for the section
  // it was in or the next one.
  size_t section_index(double offset, size_t near) const {
    const bool here = near < sections.size() && !(offset < sections[near].start) &&
                      (near + 1 == sections.size() || offset < sections[near + 1].start);
    return here ? near : section_index_near(offset, near);
  }
  // Its walk from `near` when the offset has left that section.
  size_t section_index_near(double offset, size_t near) const;
  // The pin count less one; 0 with fewer than two pins.
  uint32_t branch_count() const { return pins.size() < 2 ? 0 : static_cast<uint32_t>(pins.size() - 1); }
};

struct NetworkIssue {
  uint32_t node = 0;
  std::string text;

  bool operator==(const NetworkIssue&) const = default;
};

struct NearestTrack {
  uint32_t node = 0;
  double offset = 0;
  double distance = 0;
};

struct JointGap {
  uint32_t node = 0;
  uint32_t other = 0;  // the same node between two of its sections, else the neighbour
  uint64_t index = 0;  // the earlier section, or the pin
  uint8_t link = 0;    // 0 between sections, 1 between a node end and its neighbour
  double gap = 0;      // metres
  double turn = 0;     // heading difference in radians; 0 for links
};

struct JointGapReport {
  size_t count = 0;
  double median = 0;
  double p95 = 0;
  double max = 0;
  std::vector<JointGap> worst;  // largest first
};

class TrackNetwork {
 public:
  // Keeps both and resolves every node; problems become issues, never failures.
  TrackNetwork(formats::TrackDatabase database, formats::TrackSections sections);
  // Node sections and junctions point into the network's own database and sections.
  TrackNetwork(const TrackNetwork&) = delete;
  TrackNetwork& operator=(const TrackNetwork&) = delete;
  ~TrackNetwork();

  // Null for 0, past the end and for slots the database left empty.
  const NetworkNode* node(uint32_t index) const {
    if (index == 0 || index >= nodes_.size()) return nullptr;
    const NetworkNode& n = nodes_[index];
    return n.index == index ? &n : nullptr;
  }
  const std::vector<NetworkNode>& nodes() const { return nodes_; }
  size_t node_count() const { return nodes_.size(); }

  // Junction states are the network's changing part: travellers and trains that hold the
  // network as const still occupy, clear and release junctions, so the states stay writable.
  JunctionState* junction(uint32_t index) const {
    return index < junction_slots_.size() ? junction_slots_[index] : nullptr;
  }
  const std::map<uint32_t, JunctionState>& junctions() const { return junctions_; }
  // The links alone, packed for walks.
  const TrackTopology& topology() const { return topology_; }
  // Every vector node end's ways on, for route searches; built on first use.
  const TransitionTable& transition_table() const;
  std::optional<uint32_t> junction_for_shape(int32_t world_tile_x, int32_t world_tile_z,
                                             uint32_t world_id) const;

  std::optional<WorldPose> node_position(uint32_t index) const;
  std::optional<WorldPose> location_at(uint32_t index, double offset) const;
  // The place on the track nearest the point within max_distance, every section measured at its
  // own nearest place; the step spaces the samples of skewed sections only. A step that is not
  // positive and finite finds nothing.
  std::optional<NearestTrack> nearest_location(const formats::RoutePosition& point, double max_distance,
                                               double step) const;
  JointGapReport joint_gaps(size_t worst) const;

  // Sets the junction's branch with no checks. Every write of a branch goes through here, so
  // the topology's copy that the walks read follows the state.
  void set_branch(uint32_t index, uint32_t branch) const;
  // Throws the junction for the holder; refused while it is occupied or held by another.
  bool set_junction(uint32_t index, uint32_t branch, JunctionHolder holder) const;
  // Drops the holder's requests; the junction follows the new head when the holder led.
  void cancel_request(uint32_t index, JunctionHolder holder) const;
  // The holder is off the junction: its mark, clearance and requests go; once nobody stands on
  // it the junction turns to the head request's branch or its main branch.
  void release_junction(uint32_t index, JunctionHolder holder) const;
  // Queues the holder's request, or changes the branch of the one it has.
  void request_junction(uint32_t index, JunctionHolder holder, uint32_t branch) const;
  // A train of this holder stands on the junction.
  void occupy_junction(uint32_t index, JunctionHolder holder) const;

  // Where the rail joints lie: mode 1 lays them per node from its length, any other mode by the
  // simple spacing. Rebuilt when the mode changes.
  void set_rail_joints(uint8_t mode);
  const RailJoints& rail_joints() const { return rail_joints_; }

  const std::vector<NetworkIssue>& issues() const { return issues_; }
  const formats::TrackDatabase& database() const { return database_; }
  const formats::TrackSections& sections() const { return sections_; }

 private:
  void build();
  void build_vector_node(NetworkNode& out, const formats::TrackNode& in);
  void build_junction_node(NetworkNode& out, const formats::TrackNode& in);
  void add_issue(uint32_t node, std::string text);

  formats::TrackDatabase database_;
  formats::TrackSections sections_;
  std::vector<NetworkNode> nodes_;
  mutable std::map<uint32_t, JunctionState> junctions_;
  std::map<std::tuple<int32_t, int32_t, uint32_t>, uint32_t> junction_shapes_;
  std::vector<NetworkIssue> issues_;
  // By node index, the entry of junctions_ (map entries never move), for the walk's lookups.
  std::vector<JunctionState*> junction_slots_;
  TrackTopology topology_;
  mutable std::once_flag transition_table_once_;
  mutable std::unique_ptr<TransitionTable> transition_table_;
  RailJoints rail_joints_;
};

std::unique_ptr<TrackNetwork> build_track_network(formats::TrackDatabase database,
                                                  formats::TrackSections sections);

// Reads tsection.dat and the route's track database, then builds. Null with "tsection.dat: " or
// "track database: " and the reader's message when either cannot be read.
std::unique_ptr<TrackNetwork> load_track_network(const core::Vfs& vfs, const core::VirtualPath& route_folder,
                                                 std::string* error = nullptr);

}  // namespace tarvelo::simulation
