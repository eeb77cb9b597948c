// Remote trains: the smoothed report interval, the played place between reports and beyond the
// last, stopping, the lagging playback clock, and the ways along the track it measures.
#include "tarvelo/simulation/traffic/remote_path.h"

#include "network_builder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace tarvelo::simulation {
namespace {

using testing::at_end;
using testing::at_start;
using testing::NetworkBuilder;

// End 1 - node 2 (5000 m) - node 3 (100 m) - ... a chain of 70 nodes of 100 m - end.
std::unique_ptr<TrackNetwork> chain() {
  NetworkBuilder b;
  b.straight(1, 5000).straight(2, 100);
  b.end_node(1, {at_start(2)});
  b.vector_node(2, {1}, {at_end(1), at_start(3)});
  // The last argument follows the distance along the line, from 5000 for node 3 to 11900 for node
  // 72.
  for (uint32_t n = 3; n < 73; ++n)
    b.vector_node(n, {2}, {at_end(n - 1), at_start(n + 1)}, 0, 5000 + static_cast<float>(n - 3) * 100.0f);
  b.end_node(73, {at_end(72)});
  return b.build();
}

TEST(RemotePath, WaysRunTheWayThePlaceFaces) {
  const auto net = chain();
  EXPECT_EQ(way_between(*net, {2, 10, true}, {2, 30, true}, 100), 20);
  EXPECT_EQ(way_between(*net, {2, 30, false}, {2, 10, false}, 100), 20);
  EXPECT_FALSE(way_between(*net, {2, 10, true}, {2, 30, false}, 100)) << "facing the other way";
  EXPECT_FALSE(way_between(*net, {2, 10, true}, {2, 30, true}, 19.5)) << "beyond the maximum";
  // The way is 10 m left on node 2, 100 m of node 3 and 50 m into node 4. The reverse search below
  // gives the same length with a minus sign, since the target lies behind.
  EXPECT_NEAR(*way_between(*net, {2, 4990, true}, {4, 50, true}, 1000), 160, 0.01);
  EXPECT_NEAR(*find_way_either_direction(*net, {4, 50, true}, {2, 4990, true}, 1000), -160, 0.01);
  // The limit on nodes holds whatever maximum distance is given: 63 nodes on is found, 65 is not.
  EXPECT_TRUE(way_between(*net, {3, 0, true}, {66, 50, true}, 1e9)) << "63 nodes on";
  EXPECT_FALSE(way_between(*net, {3, 0, true}, {68, 50, true}, 1e9)) << "more than 64 nodes away";
  EXPECT_FALSE(way_between(*net, {99, 0, true}, {2, 0, true}, 1e9));
  EXPECT_FALSE(find_way_either_direction(*net, {2, 10, true}, {2, 30, false}, 100));
}

TEST(RemotePath, HermiteStepFollowsTheSpeedsUnlessTheyRunAgainstTheWay) {
  // The arguments are the way, the speeds at its start and end, the seconds it takes and the
  // fraction played.
  const HermiteStep mid = hermite_step(10, 10, 10, 1, 0.5);
  EXPECT_DOUBLE_EQ(mid.position, 5);
  EXPECT_DOUBLE_EQ(mid.speed, 10);
  // The start speed of -2 opposes a way of +10, and a curve through it would first run backwards.
  // The step is linear instead: a quarter of 10 m, at 10 / 2 = 5 m/s.
  const HermiteStep against = hermite_step(10, -2, 10, 2, 0.25);
  EXPECT_DOUBLE_EQ(against.position, 2.5);
  EXPECT_DOUBLE_EQ(against.speed, 5);
  EXPECT_DOUBLE_EQ(hermite_step(10, 10, 10, 1, 3).position, 10) << "the fraction is held";
  // With no duration there is nothing to divide by, so the step is complete at once, with the end
  // speed.
  EXPECT_EQ(hermite_step(7, 1, 2, 0, 0.5).position, 7);
  EXPECT_EQ(hermite_step(7, 1, 2, 0, 0.5).speed, 2);
}

TEST(RemotePath, SamplesSmoothTheIntervalAndPlayBetweenReports) {
  const auto net = chain();
  RemotePath p;
  p.append_sample(*net, 10, {2, 100, true}, 10);
  p.append_sample(*net, 11, {2, 110, true}, 10);
  // The interval is smoothed, so one gap of 1 s does not set it to 1.
  EXPECT_DOUBLE_EQ(p.interval, 1.35);
  ASSERT_TRUE(p.samples.back().has_way);
  EXPECT_DOUBLE_EQ(p.samples.back().way, 10);
  // The clock is never advanced in this test, so the played time is the given time less the delay.
  // Adding the delay plays 10.5, halfway between the reports.
  const double now = 10.5 + p.playback_delay();
  EXPECT_NEAR(p.location_at(*net, now)->offset, 105, 1e-9);
  EXPECT_NEAR(p.speed_at(now), 10, 1e-6);
  EXPECT_EQ(p.location_at(*net, 9 + p.playback_delay())->offset, 100) << "before the first report";
  // Beyond the last report the train runs on for at most one interval.
  EXPECT_NEAR(p.location_at(*net, 11.5 + p.playback_delay())->offset, 115, 1e-9);
  // The run beyond the last report stops after 1.35 s at 10 m/s, which is 13.5 m.
  EXPECT_NEAR(p.location_at(*net, 30 + p.playback_delay())->offset, 110 + 13.5, 1e-9);

  p.append_sample(*net, 23, {2, 90, true}, -5);
  EXPECT_DOUBLE_EQ(p.interval, 1.35) << "12 s after the last report";
  EXPECT_DOUBLE_EQ(p.samples.back().way, -20) << "backwards";
  p.append_sample(*net, 22, {2, 95, true}, 5);
  p.append_sample(*net, 24, {2, NAN, true}, 5);
  p.append_sample(*net, 24, {2, 95, true}, 1e9f);
  p.append_sample(*net, INFINITY, {2, 95, true}, 1);
  EXPECT_EQ(p.samples.size(), 3u) << "older, non-finite and absurd reports are dropped";

  // Stopping also ends the run beyond the last report, so the train stays at 90 despite its speed
  // of -5. The next accepted report starts it again.
  p.stop(24);
  EXPECT_EQ(p.speed_at(40), 0);
  EXPECT_EQ(p.location_at(*net, 40)->offset, 90);
  p.append_sample(*net, 25, {2, 80, false}, 3);
  EXPECT_FALSE(p.stopped);
  // Fourteen reports have been accepted by the end, and the eight from 28 to 35 remain.
  for (int i = 0; i < 10; ++i) p.append_sample(*net, 26 + i, {2, 80, false}, 3);
  EXPECT_EQ(p.samples.size(), RemotePath::kMaxSamples);
  EXPECT_EQ(p.samples.front().time, 28) << "the oldest go";

  RemotePath empty;
  EXPECT_FALSE(empty.location_at(*net, 1));
  EXPECT_EQ(empty.speed_at(1), 0);
}

TEST(RemotePath, JitteredReportsPlaySmoothlyAndNeverBackwards) {
  const auto net = chain();
  // A train that speeds up and slows down, reported about once a second where it is then.
  const auto where = [](double t) { return 100 + 10 * t + 20 * (1 - std::cos(t / 10)); };
  // This is the derivative of the position above, so reported speeds and places agree. The whole
  // run stays within node 2, which lets offsets be compared directly.
  const auto speed = [](double t) { return static_cast<float>(10 + 2 * std::sin(t / 10)); };
  std::mt19937 rng(24);
  std::uniform_real_distribution<double> jitter(-0.2, 0.2);
  RemotePath p;
  double last_offset = -1, last_play = 0, next_report = 1;
  int report = 0;
  bool first = true;
  for (double now = 0; now < 120; now += 1.0 / 60) {
    if (now >= next_report) {
      ++report;
      p.append_sample(*net, now, {2, where(now), true}, speed(now));
      // Jitter is added to the even schedule, not to the previous report, so it does not build up.
      next_report = report + 1 + jitter(rng);
    }
    // Both values must be read before advance_clock changes them.
    const double before = p.playback_time, dt = now - p.clock_time;
    const bool started = p.clock_started;
    p.advance_clock(now);
    if (started) {
      const double rate = (p.playback_time - before) / dt;
      // The rate is held within a tenth of real time only while the clock is at most 0.5 s from
      // its target. Further off, this test sets no bound on it.
      if (std::fabs(now - p.playback_delay() - (before + dt)) <= 0.5) {
        EXPECT_GE(rate, 0.9 - 1e-6) << now;
        EXPECT_LE(rate, 1.1 + 1e-6) << now;
      }
    }
    last_play = p.playback_time;
    const auto at = p.location_at(*net, now);
    // Until the first report arrives there is no place to compare.
    if (!at) continue;
    if (!first) {
      EXPECT_GE(at->offset, last_offset - 1e-9) << "at " << now;
    }
    first = false;
    last_offset = at->offset;
  }
  // A train that never moved would pass the check against running backwards, so the distance
  // covered is tested too.
  EXPECT_GT(last_offset, 1000);
  EXPECT_NEAR(last_play, 120 - p.playback_delay(), 0.5);
}

}  // namespace
}  // namespace tarvelo::simulation
