// The frame-rate clamp, the limiter's deadlines on a clock the test moves, and real waits.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "tarvelo/platform/high_resolution_timer.h"
#include "tarvelo/viewer/shell/frame/frame_timer.h"

namespace {

using namespace tarvelo::viewer;

TEST(FrameLimit, ClampAndBackgroundAndLoading) {
  for (int none : {0, -5, 501, 1000}) EXPECT_EQ(clamp_fps_limit(none), 0) << none;
  for (int low : {1, 10, 29}) EXPECT_EQ(clamp_fps_limit(low), 30) << low;
  for (int kept : {30, 144, 500}) EXPECT_EQ(clamp_fps_limit(kept), kept);
  // A configured 20 is raised to 30 before the background cap: the clamp holds there too.
  EXPECT_EQ(effective_fps_limit(20, false, true), 30);
  for (int limit : {60, 500, 0}) EXPECT_EQ(effective_fps_limit(limit, false, true), 30) << limit;
  EXPECT_EQ(effective_fps_limit(144, false, false), 144);
  EXPECT_EQ(effective_fps_limit(144, true, true), 0);
  EXPECT_EQ(effective_fps_limit(20, true, false), 0);
}

// A clock that moves only when the limiter sleeps or spins, and by what the test adds.
struct FakeClock final : FrameClock {
  std::int64_t* now;
  explicit FakeClock(std::int64_t* t) : now(t) {}
  std::int64_t now_ns() override { return *now; }
  bool sleep_ns(std::int64_t ns) override {
    *now += ns;
    return true;
  }
  void yield() override { *now += 1000; }
};

TEST(FrameTimer, PeriodsAndTheirReset) {
  std::int64_t now = 1'000'000'000;
  FrameTimer timer(std::make_unique<FakeClock>(&now));
  timer.set_limit(144);
  EXPECT_EQ(timer.period(), 6944444);
  timer.set_limit(10);
  EXPECT_EQ(timer.period(), 33333333);
  timer.wait_until();
  EXPECT_NE(timer.next(), 0);
  timer.set_limit(10);
  EXPECT_NE(timer.next(), 0) << "the same period keeps the deadline";
  timer.set_limit(600);
  EXPECT_EQ(timer.period(), 0);
  EXPECT_EQ(timer.next(), 0) << "a new period restarts the deadline";
  const std::int64_t before = now;
  timer.wait_until();
  EXPECT_EQ(now, before) << "no limit, no wait";
}

TEST(FrameTimer, AShortStallKeepsThePhaseALongOneStartsANewOne) {
  std::int64_t now = 5'000'000'000;
  FrameTimer timer(std::make_unique<FakeClock>(&now));
  timer.set_limit(100);  // 10 ms
  const std::int64_t period = timer.period();
  timer.wait_until();  // first frame: runs at once, phase from here
  const std::int64_t phase = now;
  EXPECT_EQ(timer.next(), phase + period);
  timer.wait_until();
  EXPECT_GE(now, phase + period);
  EXPECT_LT(now, phase + period + 20000) << "woken 0.3 ms early, then spun to the deadline";

  now = phase + 2 * period + period / 2;  // half a period late
  const std::int64_t late = now;
  timer.wait_until();
  EXPECT_EQ(now, late) << "a late frame does not wait";
  EXPECT_EQ(timer.next(), phase + 3 * period) << "and the deadlines keep their phase";

  now = phase + 6 * period + 1234567;  // more than a period late
  const std::int64_t restart = now;
  timer.wait_until();
  EXPECT_EQ(now, restart);
  EXPECT_EQ(timer.next(), restart + period) << "a new phase one period from now";
  timer.wait_until();
  EXPECT_GE(now, restart + period);
}

}  // namespace
