/*
 * Holds the frame rate down to a limit by waiting for evenly spaced deadlines. set_limit turns the
 * limit into a period, and wait_until, called once per frame, sleeps for most of the remaining
 * time and spins through the rest. The clock is passed in, so another FrameClock can stand in for
 * the steady one.
 */
#include "tarvelo/viewer/shell/frame/frame_timer.h"

#include <algorithm>
#include <thread>

namespace tarvelo::viewer {
namespace {

// Woken this long before the deadline; the rest is spun, since a sleep may end late.
constexpr std::int64_t spin_margin_ns = 300000;

class SteadyFrameClock final : public FrameClock {
 public:
  std::int64_t now_ns() override { return platform::steady_now_ns(); }
  bool sleep_ns(std::int64_t nanoseconds) override { return timer_.wait_for(nanoseconds); }
  void yield() override { std::this_thread::yield(); }

 private:
  platform::HighResolutionTimer timer_;
};

}  // namespace

// Zero means no limit, and so does anything outside 1 to 500; 10 is raised to 30.
int clamp_fps_limit(int limit) {
  if (limit <= 0 || limit > 500) return 0;
  return std::max(limit, 30);
}

int effective_fps_limit(int limit, bool loading, bool background) {
  if (loading) return 0;
  const int clamped = clamp_fps_limit(limit);
  if (!background) return clamped;
  // In the background even an unlimited rate, 0 here, drops to 30.
  return clamped >= 1 && clamped <= 30 ? clamped : 30;
}

FrameTimer::FrameTimer() : FrameTimer(std::make_unique<SteadyFrameClock>()) {}

FrameTimer::FrameTimer(std::unique_ptr<FrameClock> clock) : clock_(std::move(clock)) {}

FrameTimer::~FrameTimer() = default;

void FrameTimer::set_limit(int frames_per_second) {
  std::int64_t period = 0;
  if (frames_per_second >= 1 && frames_per_second <= 500)
    period = static_cast<std::int64_t>(1e9 / static_cast<double>(std::max(frames_per_second, 30)));
  if (period != period_) {
    period_ = period;
    // An old deadline belongs to the old period; zero makes the next wait start a new phase.
    next_ = 0;
  }
}

void FrameTimer::wait_until() {
  if (period_ == 0) return;
  std::int64_t now = clock_->now_ns();
  if (next_ < now - period_) {
    // More than a period late, or the first frame: a new phase starts now.
    next_ = now;
  } else if (now < next_) {
    now = clock_->now_ns();
    const std::int64_t remaining = next_ - now - spin_margin_ns;
    if (remaining >= 1) clock_->sleep_ns(remaining);
    while (clock_->now_ns() < next_) clock_->yield();
  }
  // Counts on from the deadline, not from now, so small delays do not add up: with a 10 ms period,
  // a frame due at 100 and ready at 103 is followed by one due at 110.
  next_ += period_;
}

}  // namespace tarvelo::viewer
