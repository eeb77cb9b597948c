#include <algorithm>
#include <cmath>

#include "tarvelo/simulation/track/look_ahead.h"
#include "tarvelo/viewer/scenes/roads/crossing_view.h"
#include "tarvelo/viewer/scenes/roads/road_traffic.h"

namespace tarvelo::viewer {

namespace {

constexpr double kMaxStretch = 8000;
constexpr float kStep = 2;  // metres between the speed zone samples

}  // namespace

uint32_t road_random_next(uint32_t& state) {
  state = uint32_t(uint64_t(state) * 48271u % 2147483647u);
  return state;
}

double road_random_unit(uint32_t& state) {
  constexpr uint64_t kLimit = 4602678819172646912ull;  // 511 × 2^53
  uint64_t x = 0;
  do {
    const uint64_t r1 = road_random_next(state);
    const uint64_t r2 = road_random_next(state);
    x = (r2 - 1) * 2147483646ull + (r1 - 1);
  } while (x >= kLimit);
  return double(x / 511) * 0x1p-53;
}

uint64_t choose_car_type(uint32_t& state, std::span<const formats::CarSpawnerItem> types,
                         std::span<const uint32_t> spawned) {
  const size_t n = types.size();
  std::vector<double> weights(n);
  double sum = 0;
  for (size_t i = 0; i < n; ++i) {
    weights[i] = double(types[i].spread) / (double(i < spawned.size() ? spawned[i] : 0) + 1);
    sum += weights[i];
  }
  if (sum != 1)
    for (double& w : weights) w /= sum;
  const double u = road_random_unit(state);
  double cumulative = 0;
  for (size_t i = 0; i + 1 < n; ++i) {
    cumulative += weights[i];
    if (u <= cumulative) return i;
  }
  return n == 0 ? 0 : n - 1;
}

float road_curve_limit(const formats::TrackSection* section) {
  if (!section || !section->curved || !(section->radius > 0)) return 0;
  const float r = section->radius;
  if (r <= 50) return 7;
  if (r <= 150) return 10;
  if (r <= 250) return 12;
  if (r <= 500) return 20;
  return 0;
}

void RoadTraffic::prepare(Spawner& spawner) const {
  spawner.inactive = true;
  const std::vector<uint32_t>& ids = spawner.placement.road_items;
  if (ids.size() < 2 || !road_) return;
  const uint32_t first = ids[0], second = ids[1];
  uint32_t node = 0;
  double offset = 0;
  for (uint32_t index = 1; index < road_->node_count() && node == 0; ++index) {
    const simulation::NetworkNode* n = road_->node(index);
    if (!n) continue;
    for (const simulation::NodeItem& item : n->items)
      if (item.id == first) {
        node = index;
        offset = item.distance;
        break;
      }
  }
  if (node == 0) return;
  const simulation::TrackItemPredicate is_second = [second](const formats::TrackItem& item) {
    return item.id == second;
  };
  for (const bool forward : {true, false}) {
    const simulation::LookAhead found =
        simulation::look_ahead(*road_, node, offset, forward, kMaxStretch, is_second, 1);
    if (found.items.empty()) continue;
    spawner.start = simulation::TrackTraveller(*road_, node, offset, forward);
    spawner.has_start = true;
    spawner.length = found.items.front().distance;
    break;
  }
  if (!spawner.has_start || spawner.length <= 1) return;

  // Curve speed zones, sampled every 2 m along the stretch.
  simulation::TrackTraveller walker = spawner.start;
  double d = 0;
  float current = 0;
  SpeedZone open;
  for (;;) {
    const simulation::NetworkNode* n = road_->node(walker.node);
    const size_t at = walker.section_index();
    const formats::TrackSection* section = n && at < n->sections.size() ? n->sections[at].section : nullptr;
    const float limit = road_curve_limit(section);
    if (limit != current) {
      if (current > 0) {
        open.end = d;
        spawner.speed_zones.push_back(open);
      }
      open = SpeedZone{d, d, limit};
      current = limit;
    }
    if (walker.move(kStep, simulation::JunctionMode::plain, simulation::kNoHolder).stop !=
        simulation::MoveStop::none)
      break;
    if (!(spawner.length > d + kStep)) break;
    d += kStep;
  }
  if (current > 0) {
    open.end = spawner.length;
    spawner.speed_zones.push_back(open);
  }

  const simulation::TrackItemPredicate is_crossing = [](const formats::TrackItem& item) {
    return item.kind == formats::TrackItemKind::LevelCrossing;
  };
  const simulation::LookAhead crossings =
      simulation::look_ahead(*road_, spawner.start.node, spawner.start.offset, spawner.start.forward,
                             spawner.length, is_crossing, 64);
  for (const simulation::LookAheadItem& found : crossings.items)
    spawner.crossings.push_back(CrossingStop{found.distance, int32_t(found.item)});
  spawner.spawned.assign(car_types_.items.size(), 0);
  spawner.inactive = false;
}

void RoadTraffic::spawn_timer(Spawner& spawner, float dt, const renderer::ModelLibrary* library) {
  spawner.elapsed += dt;
  if (!(spawner.elapsed > spawner.next_spawn)) return;
  const uint32_t r = road_random_next(random_);
  spawner.next_spawn = (float(r % 10) * 0.04f + 0.6f) * spawner.placement.car_frequency;
  spawn(spawner, library);
}

bool RoadTraffic::spawn(Spawner& spawner, const renderer::ModelLibrary* library) {
  const std::vector<formats::CarSpawnerItem>& types = car_types_.items;
  if (types.empty()) return false;
  spawner.spawned.resize(types.size(), 0);
  const uint64_t t = choose_car_type(random_, types, spawner.spawned);
  if (!spawner.cars.empty()) {
    const Car& last = spawner.cars.back();
    if (last.position - last.length < 2) return false;
    if (double(types[last.type].length) + types[t].length > last.position) return false;
  }
  Car car;
  car.type = t;
  car.speed = car.cruise_speed = std::min(spawner.placement.car_average_speed, types[t].max_velocity);
  car.length = types[t].length;
  if (library && car_models_[t].path)
    if (const renderer::RenderModel* model = library->find(*car_models_[t].path))
      car.length = std::max(1.0f, 2 * model->bounds()[3]);
  car.position = car.length;
  spawner.cars.push_back(car);
  ++spawner.spawned[t];
  spawner.elapsed = 0;
  return true;
}

namespace {

// How a spawner's zones lie. prepare makes them in a row: each starts at or after the end of the
// one before and has a limit, so a car needs only the zones about its front. Zones in any other
// order are all looked at, and the look ahead stops early only when their starts are in order.
enum class ZoneOrder { any, by_start, in_a_row };

ZoneOrder zone_order(const std::vector<RoadTraffic::SpeedZone>& zones) {
  bool row = true;
  for (size_t z = 0; z < zones.size(); ++z) {
    if (z > 0 && !(zones[z].start >= zones[z - 1].start)) return ZoneOrder::any;
    row = row && zones[z].start <= zones[z].end && zones[z].limit > 0 &&
          (z == 0 || zones[z - 1].end <= zones[z].start);
  }
  return row ? ZoneOrder::in_a_row : ZoneOrder::by_start;
}

}  // namespace

void RoadTraffic::move_cars(Spawner& spawner, float dt, const CrossingView* crossings) const {
  const std::vector<SpeedZone>& zones = spawner.speed_zones;
  const ZoneOrder order = zone_order(zones);
  size_t beyond = 0;  // in a row: the first zone that starts beyond the last car's front
  for (size_t i = 0; i < spawner.cars.size(); ++i) {
    Car& car = spawner.cars[i];
    const formats::CarSpawnerItem& type = car_types_.items[car.type];
    float a = car.cruise_speed, b = 0, c = 100;
    if (i > 0) {
      const Car& ahead = spawner.cars[i - 1];
      const float gap = float(ahead.position - ahead.length - car.position) - 2;
      if (gap < 100) {
        a = ahead.speed;
        b = (car.speed - ahead.speed) / std::max(0.001f, gap);
        c = gap;
      }
    }
    if (crossings)
      for (const CrossingStop& stop : spawner.crossings) {
        if (crossings->road_state(uint32_t(stop.item)) == 0) continue;
        const float d = float(stop.distance - car.position) - 10;
        if (!(d > -2 && d < c)) continue;
        const float e = car.speed / (d + 2.01f);
        if (e > b || car.speed == 0) {
          a = 0;
          b = e;
          c = d;
        }
      }
    // Inside a zone the car aims at its limit, but brakes only as the constraint ahead asks: one
    // that came in too fast keeps its speed while its braking distance stays short of that.
    const auto inside = [&](const SpeedZone& zone) { a = std::min(zone.limit, a); };
    // A zone starting ahead; true when it and every later one lie beyond the constraint distance.
    const auto ahead = [&](const SpeedZone& zone) {
      const float diff = float(zone.start - car.position);
      if (diff > c && order != ZoneOrder::any) return true;  // c only shrinks
      if (diff >= 0.01f && diff <= c) {
        const float g = (car.speed - zone.limit) / diff;
        if (g > b) {
          a = zone.limit;
          b = g;
          c = diff;
        }
      }
      return false;
    };
    if (order == ZoneOrder::in_a_row) {
      // Cars come front first, so the search starts from the car before's.
      while (beyond > 0 && zones[beyond - 1].start > car.position) --beyond;
      while (beyond < zones.size() && zones[beyond].start <= car.position) ++beyond;
      // Ends grow along the row: the zones about the front are the last ones that reach it.
      for (size_t z = beyond; z > 0 && car.position <= zones[z - 1].end; --z) inside(zones[z - 1]);
      for (size_t z = beyond; z < zones.size() && !ahead(zones[z]); ++z) {
      }
    } else {
      for (const SpeedZone& zone : zones) {
        if (zone.start <= car.position) {  // inside, or behind and so of no concern
          if (car.position <= zone.end) inside(zone);
        } else if (ahead(zone)) {
          break;
        }
      }
    }
    float v = car.speed;
    const float acceleration = type.acceleration[0], deceleration = type.acceleration[1];
    if (a > v) {
      v = std::min(v + dt * acceleration, a);
    } else if (a < v && c > 0) {
      const float t = (v - a) / deceleration;
      const float s = v * t - deceleration * t * t * 0.5f;
      if (s >= c) v = std::max(v - deceleration * dt, a);
    } else if (a < v) {
      v = a;
    }
    car.speed = v;
    car.position += double(v) * dt;
    // fmod is the identity below 20 and exact subtraction up to 40; the call is left for the rest.
    const float phase = v * dt * 10 + car.wheel_phase;
    car.wheel_phase = phase >= 0 && phase < 20    ? phase
                      : phase >= 20 && phase < 40 ? phase - 20
                                                  : std::fmod(phase, 20.0f);
  }
  std::erase_if(spawner.cars, [&](const Car& car) { return car.position - car.length > spawner.length; });
}

}  // namespace tarvelo::viewer
