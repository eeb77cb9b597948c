#pragma once
// A high-resolution wait on the monotonic clock (clock_nanosleep), the steady clock the frame
// limiter counts in.

#include <cstdint>

namespace tarvelo::platform {

// Nanoseconds on the monotonic clock (the clock std::chrono::steady_clock reads).
std::int64_t steady_now_ns();

class HighResolutionTimer {
 public:
  // Usable when the system offers a monotonic clock to sleep on.
  HighResolutionTimer();
  bool valid() const { return valid_; }
  // Sleeps for the relative time, resuming after signal interruptions until the whole time has
  // passed; false when the wait could not be made at all.
  bool wait_for(std::int64_t nanoseconds) const;

 private:
  bool valid_ = false;
};

}  // namespace tarvelo::platform
