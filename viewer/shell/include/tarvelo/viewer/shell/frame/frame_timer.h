#pragma once
// Frame pacing: the effective frame-rate limit of a frame and a deadline that a high-resolution
// sleep followed by a short spin waits for.

#include <cstdint>
#include <memory>

#include "tarvelo/platform/high_resolution_timer.h"

namespace tarvelo::viewer {

// 1..500 raised to at least 30; 0, negative values and values above 500 mean no limit (0).
int clamp_fps_limit(int limit);
// No limit while loading; else the clamped limit, at most 30 in the background.
int effective_fps_limit(int limit, bool loading, bool background);

// The clock and the waits of a FrameTimer; tests give one of their own.
class FrameClock {
 public:
  virtual ~FrameClock() = default;
  virtual std::int64_t now_ns() = 0;
  // False when the wait could not be made; the limiter then spins.
  virtual bool sleep_ns(std::int64_t nanoseconds) = 0;
  virtual void yield() = 0;
};

class FrameTimer {
 public:
  // On the steady clock with a high-resolution sleep.
  FrameTimer();
  explicit FrameTimer(std::unique_ptr<FrameClock> clock);
  ~FrameTimer();
  FrameTimer(const FrameTimer&) = delete;
  FrameTimer& operator=(const FrameTimer&) = delete;

  void set_limit(int frames_per_second);
  // Returns at the next deadline (at once when the frame is late or there is no limit).
  void wait_until();

  std::int64_t period() const { return period_; }
  // The deadline of the next frame on the clock; 0 before the first wait.
  std::int64_t next() const { return next_; }

 private:
  std::int64_t period_ = 0;
  std::int64_t next_ = 0;
  std::unique_ptr<FrameClock> clock_;
};

}  // namespace tarvelo::viewer
