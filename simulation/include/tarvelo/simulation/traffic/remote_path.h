#pragma once
// Trains of other players, known only from a few position reports a second, played back a
// little behind real time so that they glide between reports instead of jumping; and the
// distances along the track between two places that the playback runs on.
//
// Other names of the same things: RemotePath::lag is advance_clock, its delay is interval.

#include "tarvelo/simulation/track/track_location.h"

#include <cstdint>
#include <deque>
#include <optional>

namespace tarvelo::simulation {

class TrackNetwork;

struct RemoteSample {
  double time = 0;  // s
  TrackLocation place;
  float speed = 0;  // m/s as received
  double way = 0;   // signed metres along the track from the previous sample's place
  bool has_way = false;
};

struct HermiteStep {
  double position = 0;
  double speed = 0;
};

class RemotePath {
 public:
  static constexpr size_t kMaxSamples = 8;

  // A report that is not finite, has an absurd speed or comes before the last one is dropped.
  void append_sample(const TrackNetwork& network, double time, TrackLocation place, float speed);
  void stop(double time);
  void advance_clock(double now);
  std::optional<TrackLocation> location_at(const TrackNetwork& network, double now) const;
  float speed_at(double now) const;
  // How far behind `now` the playback aims.
  double playback_delay() const { return interval + 0.25; }

  std::deque<RemoteSample> samples;  // oldest first
  double interval = 1.5;             // smoothed seconds between reports
  bool stopped = false;
  bool clock_started = false;
  double clock_time = 0;
  double playback_time = 0;

 private:
  double playback(double now) const;
};

// Metres from one place to the other running the way `from` faces, within `maximum` and at most
// 64 nodes; nothing when `to` is not reached facing its own way.
std::optional<double> way_between(const TrackNetwork& network, TrackLocation from, TrackLocation to,
                                  double maximum);
// Ahead first, else behind (negative).
std::optional<double> find_way_either_direction(const TrackNetwork& network, TrackLocation from,
                                                TrackLocation to, double maximum);
// Cubic through a way of `way` metres in `duration` s with the end speeds given; linear when the
// speeds run against the way.
HermiteStep hermite_step(double way, double start_speed, double end_speed, double duration, double fraction);

}  // namespace tarvelo::simulation
