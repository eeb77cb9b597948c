/*
 * Turns the loaded track database and section tables into the network's nodes, junction states and
 * lookup tables. Loading errors stop load_track_network, but faulty content inside a database is
 * only noted as an issue and the build goes on. Vector nodes get their section starts and sorted
 * items, junctions their main branch, and the topology follows once all nodes stand. Rail joint
 * lists are made separately when a mode is set.
 */
#include "tarvelo/core/virtual_path.h"
#include "tarvelo/simulation/track/track_network.h"
#include "tarvelo/simulation/traffic/transition_table.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

namespace tarvelo::simulation {
namespace {

// Content may give any number: a length that is negative or no number would break the order of
// section starts and every move over the node, so it counts 0 m.
double usable_length(float length) { return std::isfinite(length) && length > 0 ? double{length} : 0.0; }

// By distance, with distances that are no number after all others, so the order stays strict.
bool nearer(const NodeItem& a, const NodeItem& b) {
  // Two NaN distances compare as equal, as std::stable_sort needs a strict weak order.
  if (std::isnan(b.distance)) return !std::isnan(a.distance);
  return a.distance < b.distance;
}

}  // namespace

TrackNetwork::TrackNetwork(formats::TrackDatabase database, formats::TrackSections sections)
    : database_(std::move(database)), sections_(std::move(sections)) {
  build();
}

// Defined here, where TransitionTable is a complete type, which its unique_ptr needs for deletion.
TrackNetwork::~TrackNetwork() = default;

const TransitionTable& TrackNetwork::transition_table() const {
  // Built on the first search, once even when searches start on several threads.
  std::call_once(transition_table_once_,
                 [this] { transition_table_ = std::make_unique<TransitionTable>(*this); });
  return *transition_table_;
}

void TrackNetwork::add_issue(uint32_t node, std::string text) { issues_.push_back({node, std::move(text)}); }

void TrackNetwork::build() {
  nodes_.assign(database_.nodes.size(), NetworkNode{});
  // Node indices start at 1. Slot 0 and slots without a database node keep index 0, by which other
  // code knows to skip them.
  for (size_t slot = 1; slot < database_.nodes.size(); ++slot) {
    const auto index = static_cast<uint32_t>(slot);
    const formats::TrackNode* in = database_.node(index);
    if (!in) continue;
    NetworkNode& out = nodes_[slot];
    out.index = index;
    out.kind = in->kind;
    out.pins = in->pins;
    out.uid = in->uid;
    out.has_uid = in->has_uid;
    if (in->kind == formats::kTrackVectorNode) {
      build_vector_node(out, *in);
    } else if (in->kind == formats::kTrackJunctionNode) {
      build_junction_node(out, *in);
    }
    for (const formats::TrackPin& pin : in->pins) {
      if (!database_.node(pin.node)) add_issue(index, "pin to missing node " + std::to_string(pin.node));
    }
  }
  // Filled only after the loop has added every junction. The slots point into junctions_, so its
  // elements must keep their addresses from here on.
  junction_slots_.assign(nodes_.size(), nullptr);
  for (auto& [index, state] : junctions_) junction_slots_[index] = &state;
  // Comes last, because it is handed the network and needs nodes and junctions complete.
  topology_.build(*this);
}

void TrackNetwork::build_vector_node(NetworkNode& out, const formats::TrackNode& in) {
  double start = 0;
  out.sections.reserve(in.sections.size());
  for (const formats::TrackVectorSection& placement : in.sections) {
    const formats::TrackSection* section = sections_.find_section(placement.section);
    double length = 0;
    if (section) {
      length = usable_length(section->length);
    } else {
      // An unknown section counts 0 m but keeps its entry: lengths of 50, unknown and 30 give
      // starts 0, 50 and 50 and a node length of 80.
      add_issue(out.index, "unknown track section " + std::to_string(placement.section));
    }
    // Points into database_, whose nodes therefore must not be moved or replaced while the network
    // lives.
    out.sections.push_back({&placement, section, start, length});
    start += length;
  }
  out.length = start;
  for (const uint32_t ref : in.item_refs) {
    // Keeps only references that exist, so the ids in a node's items can index the item list
    // directly.
    if (ref < database_.items.size()) {
      out.items.push_back({ref, double{database_.items[ref].distance}});
    } else {
      add_issue(out.index, "unknown track item " + std::to_string(ref));
    }
  }
  // Stable, so items at the same distance stay in database order.
  std::stable_sort(out.items.begin(), out.items.end(), nearer);
  if (in.pins.size() != 2) add_issue(out.index, "vector node without two pins");
}

void TrackNetwork::build_junction_node(NetworkNode& out, const formats::TrackNode& in) {
  out.shape = sections_.find_shape(in.shape);
  if (!out.shape) add_issue(out.index, "unknown junction shape " + std::to_string(in.shape));
  if (in.pins.size() < 3) add_issue(out.index, "junction with fewer than two branches");
  JunctionState state;
  // A main route is taken only if the junction really has that branch; otherwise the state's
  // default stays.
  if (out.shape && out.shape->main_route && *out.shape->main_route < out.branch_count()) {
    state.main_branch = *out.shape->main_route;
  }
  state.branch = state.main_branch;
  junctions_[out.index] = std::move(state);
  // If two junctions share the same uid key, the later one replaces the earlier in this lookup.
  if (in.has_uid) junction_shapes_[{in.uid.world_tile_x, in.uid.world_tile_z, in.uid.world_id}] = out.index;
}

// Does nothing if the mode is unchanged. The lengths are indexed by node number, and nodes that
// are no vector nodes pass 0, for which rail_joint_positions gives an empty list.
void TrackNetwork::set_rail_joints(uint8_t mode) {
  if (mode == rail_joints_.mode()) return;
  std::vector<double> lengths(nodes_.size(), 0.0);
  for (const NetworkNode& n : nodes_) {
    if (n.index != 0 && n.kind == formats::kTrackVectorNode) lengths[n.index] = n.length;
  }
  rail_joints_.rebuild(mode, lengths);
}

std::unique_ptr<TrackNetwork> build_track_network(formats::TrackDatabase database,
                                                  formats::TrackSections sections) {
  return std::make_unique<TrackNetwork>(std::move(database), std::move(sections));
}

// Returns null when either table fails to load and, if error is given, says which one; the
// database is not read after a section failure.
std::unique_ptr<TrackNetwork> load_track_network(const core::Vfs& vfs, const core::VirtualPath& route_folder,
                                                 std::string* error) {
  formats::TrackSections sections = formats::load_tsection(vfs, route_folder);
  if (!sections.error.empty()) {
    if (error) *error = "tsection.dat: " + sections.error;
    return nullptr;
  }
  formats::TrackDatabase database = formats::find_track_db(vfs, route_folder);
  if (!database.error.empty()) {
    if (error) *error = "track database: " + database.error;
    return nullptr;
  }
  return build_track_network(std::move(database), std::move(sections));
}

}  // namespace tarvelo::simulation
