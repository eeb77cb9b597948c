/*
 * Makes the track and the signal content of a block-signal line as two matching halves.
 * generated_signal_line lays the nodes and numbers their signal items from 0; block_signals makes
 * the type, its compiled script and one world placement per item, found by that number. Both must
 * be given the same node count, or placements and items no longer pair up.
 */
#pragma once
// A generated straight line for the signal benchmarks: nodes of 1 km, each with one signal each
// way, all of one block-signal type whose script looks at its block and the next signal.

#include <cstdint>
#include <memory>
#include <vector>

#include "tarvelo/formats/signals/signal_script_file.h"
#include "tarvelo/simulation/signals/signal_system.h"
#include "tarvelo/simulation/track/track_network.h"

namespace tarvelo::bench {

inline std::unique_ptr<simulation::TrackNetwork> generated_signal_line(uint32_t nodes) {
  formats::TrackSections sections;
  sections.sections[1] = formats::TrackSection{1, 1.435f, 100.0f, 0, 0, false, false};
  formats::TrackDatabase db;
  // Index 0 stays unused, 1 is the start, then come the vector nodes and the far end: 100 nodes
  // give 103 entries, with vector nodes 2 to 101 and the end at 102.
  db.nodes.resize(nodes + 3);
  const uint32_t first = 2, last = first + nodes - 1;
  db.nodes[1].index = 1;
  db.nodes[1].kind = formats::kTrackEndNode;
  db.nodes[1].pins = {{first, 1}};
  for (uint32_t n = first; n <= last; ++n) {
    auto& node = db.nodes[n];
    node.index = n;
    node.kind = formats::kTrackVectorNode;
    for (int s = 0; s < 10; ++s) {
      formats::TrackVectorSection v;
      v.section = v.shape = 1;
      v.z = static_cast<float>(100.0 * s);
      v.tile_z = static_cast<int32_t>(n - first);
      node.sections.push_back(v);
    }
    // The first pin leads back and the second on; the outermost nodes lead to the end nodes
    // instead. With 100 nodes, node 2 has pins to 1 and 3, and node 101 to 100 and 102.
    node.pins = {{n == first ? 1u : n - 1, 0u}, {n == last ? last + 1 : n + 1, 1}};
    for (const uint32_t direction : {0u, 1u}) {
      formats::TrackItem item;
      // An item's id is its index in db.items, so node n holds 2(n - 2) and the one after it: node
      // 4 has items 4 and 5.
      item.id = static_cast<uint32_t>(db.items.size());
      item.kind = formats::TrackItemKind::Signal;
      item.distance = direction == 0 ? 500.0f : 520.0f;
      item.name = "block";
      item.signal_direction = direction;
      node.item_refs.push_back(item.id);
      db.items.push_back(item);
    }
  }
  db.nodes[last + 1].index = last + 1;
  db.nodes[last + 1].kind = formats::kTrackEndNode;
  db.nodes[last + 1].pins = {{last, 0}};
  return simulation::build_track_network(std::move(db), std::move(sections));
}

struct BlockSignals {
  std::shared_ptr<formats::SignalConfig> config;
  std::shared_ptr<formats::SignalScriptFile> scripts;
  std::vector<formats::WorldObjectPlacement> placements;
};

inline BlockSignals block_signals(uint32_t nodes) {
  BlockSignals b;
  b.config = std::make_shared<formats::SignalConfig>();
  formats::SignalType type;
  // The same name stands on the track items and on the script below; change all three together.
  type.name = "block";
  type.num_clear_ahead = 2;
  b.config->signal_types.push_back(type);
  // Compiled after the type is in the config, which the compiler is given. The script shows stop
  // for an occupied block, approach when the next signal is at stop, and clear otherwise.
  b.scripts = std::make_shared<formats::SignalScriptFile>(formats::compile_signal_script_file(
      "SIMISA@@@@@@@@@@JINX0s1t______\r\nSCRIPT block\r\n"
      "extern float block_state ();\r\nextern float next_sig_lr ();\r\nextern float state;\r\n"
      "float bs;\r\nbs = block_state ();\r\n"
      "if (bs !=# BLOCK_CLEAR) state = SIGASP_STOP;\r\n"
      "else if (next_sig_lr (SIGFN_NORMAL) ==# SIGASP_STOP) state = SIGASP_APPROACH_1;\r\n"
      "else state = SIGASP_CLEAR_1;\r\n",
      b.config.get()));
  for (uint32_t item = 0; item < 2 * nodes; ++item) {
    formats::WorldObjectPlacement p;
    p.kind = formats::kWorldSignal;
    p.signal_units = {{0, item}};
    b.placements.push_back(p);
  }
  return b;
}

}  // namespace tarvelo::bench
