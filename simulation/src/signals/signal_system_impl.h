#pragma once
// The signal system's working state and the interpreter's entry points, shared by construction,
// the tick and the queries.

#include "tarvelo/simulation/signals/signal_system.h"
#include "tarvelo/simulation/track/track_network.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace tarvelo::simulation {

struct OccupiedSpan {
  double from = 0;
  double to = 0;
};

using Occupancy = std::map<uint32_t, std::vector<OccupiedSpan>>;

struct SeenJunction {
  int32_t branch = -1;
  bool occupied = false;
};

// What the interpreter's track walks look at; the lists, when set, collect what a run walked.
struct SignalWalk {
  const TrackNetwork* network = nullptr;
  const std::vector<SignalHead>* heads = nullptr;
  const std::vector<std::vector<uint32_t>>* node_heads = nullptr;
  const Occupancy* occupancy = nullptr;
  std::vector<uint32_t>* nodes = nullptr;
  std::vector<uint32_t>* junctions = nullptr;
};

struct SignalSystem::Impl {
  const TrackNetwork* network = nullptr;
  std::vector<std::vector<uint32_t>> node_heads;
  std::map<const formats::SignalScript*, std::vector<float>> script_variables;
  Occupancy occupancy;
  Occupancy previous_occupancy;
  // The spans each node had when it last counted as changed: slow creeping adds up against these.
  Occupancy reported_occupancy;
  std::vector<SeenJunction> junctions_seen;
  std::vector<std::vector<uint32_t>> walked_nodes;
  std::vector<std::vector<uint32_t>> walked_junctions;
  std::vector<uint8_t> dirty;
  std::vector<uint8_t> chained;
  std::vector<uint8_t> chained_before;
  std::vector<uint8_t> calls_this_sig;
  std::vector<uint8_t> reads_old_values;
  // Heads whose type flashes, in index order: the others' flash clocks never move.
  std::vector<uint32_t> flashing;
  std::function<std::optional<double>(const Train&)> limit_callback;
  std::function<bool(const Train&)> look_back_callback;
  std::map<uint32_t, SignalOverride> overrides;
  std::map<uint64_t, TrainSignalChoice> train_choices;
  std::map<uint64_t, TrainSignals> train_signals;
  std::vector<PassedSignal> pending;

  SignalWalk walk(const std::vector<SignalHead>& signal_heads) const {
    return SignalWalk{network, &signal_heads, &node_heads, &occupancy, nullptr, nullptr};
  }
};

// Runs head i's script; the answer says whether it read a variable before writing it.
bool run_signal_script(SignalSystem::Impl& impl, std::vector<SignalHead>& heads, uint32_t i,
                       std::vector<SignalGroup>* chain, uint64_t group, const formats::SignalConfig* config,
                       const SignalWalk* walk);

// 0 clear, 1 occupied, 2 a trailing junction set against the way.
int32_t block_state_ahead(const SignalWalk& walk, const SignalHead& head, int32_t function,
                          bool ignore_occupancy);
uint32_t route_set_ahead(const SignalWalk& walk, const SignalHead& head, int32_t function);
uint32_t block_end_mask(int32_t requested, int32_t own);

inline int32_t head_function(const SignalHead& head) {
  return head.type ? static_cast<int32_t>(head.type->fn_type) : 0;
}

}  // namespace tarvelo::simulation
