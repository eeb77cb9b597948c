// The limiter's real waits. They run alone (label "timing"): a machine busy with other tests
// stalls a waiting thread now and then, and a stall longer than a frame restarts the phase.

#include <gtest/gtest.h>

#include <vector>

#include "tarvelo/platform/high_resolution_timer.h"
#include "tarvelo/viewer/shell/frame/frame_timer.h"

namespace {

using namespace tarvelo::viewer;

// 300 real frames: on average one period apart (within 2 %), none before its deadline.
void real_waits(int fps) {
  FrameTimer timer;
  timer.set_limit(fps);
  const std::int64_t period = timer.period();
  constexpr int frames = 300;
  std::vector<std::int64_t> starts, deadlines;
  timer.wait_until();
  for (int i = 0; i < frames; ++i) {
    deadlines.push_back(timer.next());
    timer.wait_until();
    starts.push_back(tarvelo::platform::steady_now_ns());
  }
  for (int i = 0; i < frames; ++i) EXPECT_GE(starts[i], deadlines[i]) << "frame " << i << " started early";
  const double average = static_cast<double>(starts.back() - starts.front()) / (frames - 1);
  EXPECT_NEAR(average, static_cast<double>(period), 0.02 * static_cast<double>(period));
}

TEST(FrameTimerRealWaits, At60FramesASecond) { real_waits(60); }
TEST(FrameTimerRealWaits, At144FramesASecond) { real_waits(144); }

}  // namespace
