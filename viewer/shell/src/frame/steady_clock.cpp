/*
 * Reads the steady clock in nanoseconds; only the difference between two readings has a meaning.
 */
#include "tarvelo/viewer/shell/frame/steady_clock.h"

#include <chrono>

namespace tarvelo::viewer {

std::int64_t steady_clock_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace tarvelo::viewer
