// Playback of a remote train between its position reports.
#include "tarvelo/simulation/traffic/remote_path.h"

#include "tarvelo/simulation/track/track_network.h"
#include "tarvelo/simulation/track/track_traveller.h"

#include <algorithm>
#include <cmath>

namespace tarvelo::simulation {
namespace {

constexpr double kMaxReportedSpeed = 1000;  // m/s; anything faster is no train
constexpr double kTopSpeed = 112;           // m/s that a way search allows for
constexpr double kPlaybackWindow = 0.5;     // s off the target before the clock jumps

TrackLocation moved(const TrackNetwork& network, const TrackLocation& from, double distance) {
  TrackTraveller t(network, from.node, from.offset, from.forward);
  t.move(distance, JunctionMode::plain, kNoHolder);
  return {t.node, t.offset, t.forward};
}

}  // namespace

// Position and speed at the fraction f of a step of d seconds that covers the distance a, with
// speed s0 at its start and s1 at its end. The cubic starts and ends at those speeds: a = 10, s0 =
// 0, s1 = 10 and d = 2 give 2.5 m at 5 m/s half way.
HermiteStep hermite_step(double a, double s0, double s1, double d, double f) {
  if (d <= 0.000001) return {a, s1};
  const double g = std::clamp(f, 0.0, 1.0);
  // When a speed points against the way, the curve would swing back on itself, so the step runs
  // evenly instead.
  if (std::fabs(a) < 0.05 || (a * s0 >= 0 && a * s1 >= 0)) {
    const double g2 = g * g, g3 = g2 * g;
    return {(g3 - 2 * g2 + g) * d * s0 + (3 * g2 - 2 * g3) * a + (g3 - g2) * d * s1,
            (6 * g - 6 * g2) * a / d + (3 * g2 - 4 * g + 1) * s0 + (3 * g2 - 2 * g) * s1};
  }
  return {g * a, a / d};
}

void RemotePath::append_sample(const TrackNetwork& network, double time, TrackLocation place, float speed) {
  // Reports come from another machine: only sound ones in time order join the path.
  if (!std::isfinite(time) || !std::isfinite(place.offset) || !std::isfinite(speed) ||
      std::fabs(speed) > kMaxReportedSpeed || (!samples.empty() && time < samples.back().time))
    return;
  RemoteSample s{time, place, speed, 0, false};
  if (!samples.empty()) {
    const RemoteSample& last = samples.back();
    const double dt = time - last.time;
    // Short bursts and long gaps leave the smoothed interval alone; a gap of 2 s moves it from 1
    // to 1.3.
    if (dt > 0.45 && dt < 10) interval = std::clamp(0.7 * interval + 0.3 * dt, 0.4, 3.0);
    const double limit = std::max(dt, 0.0) * 2 * kTopSpeed + 50;
    // A sample without a way still joins; location_at then holds the place before it until its
    // time comes.
    if (const auto way = find_way_either_direction(network, last.place, place, limit)) {
      s.way = *way;
      s.has_way = true;
    }
  }
  stopped = false;
  samples.push_back(s);
  if (samples.size() > kMaxSamples) samples.pop_front();
}

void RemotePath::stop(double time) {
  stopped = true;
  if (samples.empty()) return;
  RemoteSample s = samples.back();
  // Never earlier than the last sample, as the lookups rely on time order.
  if (std::isfinite(time)) s.time = std::max(s.time, time);
  s.speed = 0;
  s.way = 0;
  s.has_way = true;
  samples.push_back(s);
  if (samples.size() > kMaxSamples) samples.pop_front();
}

void RemotePath::advance_clock(double now) {
  const double target = now - playback_delay();
  if (clock_started && now >= clock_time) {
    const double dt = now - clock_time;
    const double free_running = playback_time + dt;
    if (std::fabs(target - free_running) <= kPlaybackWindow) {
      // Small errors are worked off by running up to a tenth fast or slow, so the train doesn't
      // jump: 0.3 s behind with a dt of 0.1 gives a rate of 1.1, which gains 0.01 s.
      const double rate = std::clamp((target - free_running) / std::max(dt, 0.001) + 1, 0.9, 1.1);
      playback_time += dt * rate;
    } else {
      playback_time = target;
    }
  } else {
    playback_time = target;
  }
  clock_time = now;
  clock_started = true;
}

double RemotePath::playback(double now) const {
  // The smoothed clock holds only for the very time last given to advance_clock; any other time
  // gets the plain delayed one.
  return clock_started && now == clock_time ? playback_time : now - playback_delay();
}

std::optional<TrackLocation> RemotePath::location_at(const TrackNetwork& network, double now) const {
  if (samples.empty()) return std::nullopt;
  const double t = playback(now);
  // Past this check the sample found below can't be the first, so the one before it exists.
  if (!(t > samples.front().time)) return samples.front().place;
  const auto next =
      std::find_if(samples.begin(), samples.end(), [&](const RemoteSample& s) { return s.time > t; });
  if (next != samples.end()) {
    const RemoteSample& prev = *(next - 1);
    if (!next->has_way) return prev.place;
    const double d = next->time - prev.time;
    const HermiteStep h =
        hermite_step(next->way, prev.speed, next->speed, d, d > 0 ? (t - prev.time) / d : 1);
    return moved(network, prev.place, h.position);
  }
  const RemoteSample& last = samples.back();
  if (stopped || last.speed == 0) return last.place;
  // No sample lies beyond this time, so the train rolls on at its last speed, for no more than one
  // interval.
  return moved(network, last.place, std::min(interval, t - last.time) * last.speed);
}

float RemotePath::speed_at(double now) const {
  if (samples.empty()) return 0;
  const double t = playback(now);
  const auto next =
      std::find_if(samples.begin(), samples.end(), [&](const RemoteSample& s) { return s.time > t; });
  if (next == samples.end()) return stopped ? 0.0f : samples.back().speed;
  if (next == samples.begin()) return next->speed;
  const RemoteSample& prev = *(next - 1);
  // With t past prev and next later than t, d is above zero in the division below.
  if (!(t > prev.time) || !next->has_way) return prev.speed;
  const double d = next->time - prev.time;
  return static_cast<float>(hermite_step(next->way, prev.speed, next->speed, d, (t - prev.time) / d).speed);
}

}  // namespace tarvelo::simulation
