/*
 * Compares two signal systems head by head, by index, and turns an aspect value into its printable
 * name.
 */
#include "tarvelo/formats/signals/signal_config.h"
#include "tarvelo/formats/text/text_numbers.h"
#include "tarvelo/simulation/signals/signal_system.h"
#include "tarvelo/tools/signal_run.h"

#include <algorithm>
#include <cmath>

namespace tarvelo::tools {

void count_head_mismatches(const simulation::SignalSystem& first, const simulation::SignalSystem& second,
                           uint64_t& counter) {
  // The marks are read only while the first system counts heads that run every step.
  const bool skip_marked = first.every_step_heads > 0;
  for (uint32_t i = 0; i < first.heads.size(); ++i) {
    if (skip_marked && first.runs_every_step(i)) continue;
    // A head the second system lacks counts as a mismatch; the loop runs over the first system's
    // heads, so extra heads of the second are not looked at.
    if (i >= second.heads.size()) {
      ++counter;
      continue;
    }
    const simulation::SignalHead& a = first.heads[i];
    const simulation::SignalHead& b = second.heads[i];
    if (!(a.state == b.state) || !(a.draw_state == b.draw_state)) ++counter;
  }
}

std::string aspect_name_of(float aspect) {
  if (std::isnan(aspect)) return formats::signal_aspect_name(formats::SignalAspect::FAILED);
  // Saturating first keeps huge values in range for the clamp: 2.9 gives 2, -3 gives 0 and 1e30
  // gives 9.
  const int64_t value = std::clamp<int64_t>(formats::saturate_to_i64(aspect), 0, 9);
  return formats::signal_aspect_name(static_cast<formats::SignalAspect>(value));
}

}  // namespace tarvelo::tools
