#pragma once
// A train's way over the network as legs on vector nodes: the records that route search,
// path tracing and the traffic controller pass between them.

#include "tarvelo/simulation/track/junction_walk.h"
#include "tarvelo/simulation/track/track_location.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tarvelo::simulation {

struct TrackLeg {
  uint32_t node = 0;
  bool forward = true;
  double from = 0;
  double to = 0;     // >= from when forward, <= when not
  double start = 0;  // of the leg's beginning from the start of its run or route

  double length() const { return to >= from ? to - from : from - to; }
  bool operator==(const TrackLeg&) const = default;
};

// Path point kinds.
inline constexpr uint8_t kPointOrdinary = 0, kPointWait = 1, kPointReversal = 2, kPointEnd = 3;

struct PathPoint {
  uint8_t kind = kPointOrdinary;
  uint32_t node = 0;
  double offset = 0;
  float wait = 0;                           // seconds, wait points only
  std::vector<uint32_t> junctions_to_pass;  // in order
  std::map<uint32_t, uint32_t> branches;    // junction node -> branch to take there
};

struct RoutePath {
  std::string name;
  TrackLocation start;
  std::vector<PathPoint> points;
  bool valid = false;
};

struct RoutePass {
  uint32_t node = 0;
  bool facing = false;
  uint32_t branch = 0;
  double distance = 0;  // from the route's start
};

struct RouteResult {
  std::vector<TrackLeg> legs;
  std::vector<RoutePass> passes;
  TrackLocation end;
  double length = 0;  // true distance, without penalties
  bool valid = false;
};

struct RunPass {
  uint32_t node = 0;
  uint32_t branch = 0;
  bool facing = false;
  double distance = 0;  // from the run's start
  uint64_t point = 0;   // index of the path point whose way crossed it
};

struct RunStop {
  uint8_t kind = kPointOrdinary;
  double distance = 0;
  float wait = 0;
  uint64_t point = 0;
};

struct TrackRun {
  std::vector<TrackLeg> legs;
  std::vector<RunPass> passes;
  std::vector<RunStop> stops;

  double length() const { return legs.empty() ? 0 : legs.back().start + legs.back().length(); }
  std::optional<TrackLocation> location_at(double distance) const;
  // Searches the legs circularly from `hint`; a leg's range counts 0.5 m wider on both sides.
  std::optional<double> find_leg(uint32_t node, double offset, size_t hint = 0,
                                 size_t* leg_index = nullptr) const;
};

struct TracedPath {
  std::string name;
  std::vector<TrackRun> runs;
  std::string error;  // empty on success
};

}  // namespace tarvelo::simulation
