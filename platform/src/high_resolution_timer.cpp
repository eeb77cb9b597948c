/*
 * Reads the monotonic clock in nanoseconds and sleeps on that same clock, so setting the wall
 * clock neither shortens nor lengthens a wait.
 */
#include "tarvelo/platform/high_resolution_timer.h"

#include <time.h>

#include <cerrno>

namespace tarvelo::platform {

std::int64_t steady_now_ns() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return std::int64_t{ts.tv_sec} * 1000000000 + ts.tv_nsec;
}

HighResolutionTimer::HighResolutionTimer() {
  timespec resolution{};
  valid_ = clock_getres(CLOCK_MONOTONIC, &resolution) == 0;
}

bool HighResolutionTimer::wait_for(std::int64_t nanoseconds) const {
  if (!valid_) return false;
  // Nothing left to wait for counts as a finished wait.
  if (nanoseconds <= 0) return true;
  // An absolute deadline keeps a signal that interrupts the sleep from stretching it.
  const std::int64_t deadline = steady_now_ns() + nanoseconds;
  timespec at{};
  at.tv_sec = static_cast<time_t>(deadline / 1000000000);
  // The remainder stays below one second, as clock_nanosleep demands: 2500000000 becomes 2 s and
  // 500000000 ns.
  at.tv_nsec = static_cast<long>(deadline % 1000000000);
  for (;;) {
    const int rc = clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr);
    if (rc == 0) return true;
    // The error number is the return value here; errno is not set.
    if (rc != EINTR) return false;
  }
}

}  // namespace tarvelo::platform
