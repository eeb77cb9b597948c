/*
 * Reduces a recorded run to its totals, stops and overspeeds in one pass, and gives the running
 * distance as a series. Both methods add each record's speed as a distance, which holds because
 * one record stands for one second. Speeds are taken without sign, so reversing adds distance too.
 */
#include "tarvelo/core/speed_units.h"
#include "tarvelo/simulation/log/train_log.h"

#include <algorithm>
#include <cmath>

namespace tarvelo::simulation {
namespace {

constexpr float kStandstill = 0.1f;  // m/s
constexpr size_t kStopRecords = 10;  // seconds at a standstill that make a stop
constexpr double kOverspeedMargin = core::metres_per_second_of(0.5);  // m/s, 0.5 km/h

}  // namespace

TrainLogSummary TrainLogReader::summary() const {
  TrainLogSummary s;
  s.lines = records_.size();
  bool moved = false, in_overspeed = false;
  size_t slow_run = 0;
  for (size_t i = 0; i < records_.size(); ++i) {
    const TrainLogRecord& r = records_[i];
    const float speed = std::fabs(r.speed);
    s.distance += speed;
    s.top_speed = std::max(s.top_speed, speed);
    if (speed < kStandstill) {
      ++slow_run;
      // Standing before the first movement is no stop. The tenth slow record opens the entry at
      // the run's first one: slow records 5 to 14 give start 5 at i = 14. Later ones only stretch
      // its length.
      if (moved && slow_run == kStopRecords)
        s.stops.emplace_back(i + 1 - kStopRecords, kStopRecords);
      else if (moved && slow_run > kStopRecords)
        s.stops.back().second = slow_run;
    } else {
      slow_run = 0;
      moved = true;
    }
    const float excess = speed - r.limit;
    if (excess > kOverspeedMargin) {
      // Consecutive records share one entry; the next line relies on the one opened here.
      if (!in_overspeed) s.overspeeds.emplace_back(i, 0);
      ++s.overspeeds.back().second;
      s.top_excess = std::max(s.top_excess, excess);
      in_overspeed = true;
    } else {
      in_overspeed = false;
    }
  }
  return s;
}

std::vector<double> TrainLogReader::series() const {
  std::vector<double> out;
  out.reserve(records_.size());
  double sum = 0;
  for (const TrainLogRecord& r : records_) out.push_back(sum += std::fabs(r.speed));
  return out;
}

}  // namespace tarvelo::simulation
