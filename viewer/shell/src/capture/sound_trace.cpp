/*
 * Tells whether TARVELO_SOUND_TRACE is set, reading the environment only on the first call.
 */
#include "tarvelo/viewer/shell/capture/sound_trace.h"

#include <cstdlib>

namespace tarvelo::viewer {

bool sound_trace_enabled() {
  static const bool enabled = std::getenv("TARVELO_SOUND_TRACE") != nullptr;
  return enabled;
}

}  // namespace tarvelo::viewer
