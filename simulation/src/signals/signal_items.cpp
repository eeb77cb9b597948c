/*
 * Lists one state per track item, in head order; when several heads share an item, the first one's
 * state is kept.
 */
#include "tarvelo/simulation/signals/signal_items.h"

#include <unordered_set>

#include "tarvelo/simulation/signals/signal_system.h"

namespace tarvelo::simulation {

std::vector<SignalItemState> signal_item_states(const SignalSystem& signals) {
  std::vector<SignalItemState> out;
  std::unordered_set<uint32_t> seen;
  out.reserve(signals.heads.size());
  for (const SignalHead& h : signals.heads)
    if (seen.insert(h.track_item).second) out.push_back({h.track_item, {h.state, h.draw_state, h.speed}});
  return out;
}

}  // namespace tarvelo::simulation
