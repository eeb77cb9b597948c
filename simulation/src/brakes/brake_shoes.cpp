/*
 * Works out how much of a shoe's force reaches the rail. The friction functions describe shoe
 * friction by kind, speed and force, and the adhesion functions bound what the wheel can transmit.
 * update_bogie_shoes sets shoe force against that bound and keeps sliding, temperature, wetness
 * and burning in BogieShoes between calls, since they alter the force of later calls.
 */
#include "tarvelo/simulation/brakes/brake_shoes.h"
#include "tarvelo/core/speed_units.h"

#include "tarvelo/simulation/brakes/brake_valve.h"

#include <algorithm>
#include <cmath>

namespace tarvelo::simulation {
namespace {

float nominal_force(uint8_t kind) { return kind == 2 ? 15.0f : kind == 4 ? 20.0f : 30.0f; }

}  // namespace

float shoe_friction(uint8_t kind, float a, float b) {
  a = std::max(0.0f, a);
  b = std::max(0.0f, b);
  switch (kind) {
    case 2:
      return 0.44f * (0.1f * b + 20) / (0.4f * b + 20) * (a + 150) / (2 * a + 150);
    case 3:
      return 0.35f;
    case 4:
      return 0.45f * (a + 60) / (2 * a + 60);
    default:
      return 0.6f * (1.6f * b + 100) / (8 * b + 100) * (a + 100) / (5 * a + 100);
  }
}

// Scaled to be 1 at speed 40 and the nominal force, so only the shape of the friction curve is
// left.
float shoe_friction_ratio(uint8_t kind, float speed, float force_scale) {
  const float n = nominal_force(kind);
  const float d = shoe_friction(kind, 40, n);
  if (!(d > 0)) return 1.0f;
  return shoe_friction(kind, speed, n * std::clamp(force_scale, 0.0f, 1.5f)) / d;
}

// Chosen so that this times shoe_friction_ratio at speed 0 and scale 1 gives 0.165 for each kind.
// For the default kind that is 0.165 / 2.14, about 0.077.
float shoe_friction_base(uint8_t kind) {
  const float n = nominal_force(kind);
  const float d = shoe_friction(kind, 40, n);
  const float c = shoe_friction(kind, 0, n);
  return d > 0 && c / d > 0 ? 0.165f / (c / d) : 0.165f;
}

float adhesion_factor(uint8_t rail_condition) {
  switch (rail_condition) {
    case 2:
      return 0.65f;
    case 3:
      return 0.5f;
    case 4:
      return 0.35f;
    case 5:
      return 0.3f;
    default:
      return 1.0f;
  }
}

float rail_wetness_target(uint8_t rail_condition) {
  switch (rail_condition) {
    case 2:
      return 1.0f;
    case 3:
    case 4:
      return 0.8f;
    case 5:
      return 0.6f;
    default:
      return 0.0f;
  }
}

uint8_t rail_condition_for_weather(uint8_t weather) { return weather == 2 ? 2 : weather == 1 ? 3 : 1; }

float adhesion_at_speed(float speed) { return 7.5f / (std::max(0.0f, speed) + 44) + 0.161f; }

// A dry shoe wins back 30% of the lost adhesion: a = 0.65 gives 0.755 at w = 0 and stays 0.65 at w
// = 1.
float tread_adhesion(float a, float w) { return a + (1 - a) * 0.3f * (1 - std::clamp(w, 0.0f, 1.0f)); }

// The scaled freight cases follow the limits of valve_fill_limit, with the load judged from mass
// alone: 3.8 becomes 1.5 at a mass of 30000 and 3.0 at 50000.
float reference_cylinder_pressure(const formats::WagonDefinition& type) {
  const float p = type.brakes.cylinder_pressure_for_max_force;
  if (type.type != formats::WagonType::freight || car_brake_kind(type) == 2 ||
      type.brakes.tarv_brake_force > 0)
    return p;
  const uint8_t load = load_mode(0, type.mass);
  return load == 1 ? p * 1.5f / 3.8f : load == 2 ? p * 3.0f / 3.8f : p;
}

float update_bogie_shoes(BogieShoes& s, const BogieShoeInputs& in, float dt) {
  const bool wood = in.kind == 4;
  const float k = in.kind == 2 ? 0.5f : wood ? 0.4f : in.kind == 3 ? 0.1f : 0.2f;
  float factor = 1 - k * std::clamp(s.wetness, 0.0f, 1.0f);
  if (wood)
    factor *= std::clamp(1 - (s.temperature - 200) / 600, 0.35f, 1.0f) * (1 - std::clamp(s.burn, 0.0f, 1.0f));
  const float v = std::fabs(in.speed);
  const float limit = tread_adhesion(in.adhesion, s.wetness) * adhesion_at_speed(in.speed) * in.weight;
  const float shoe = factor * in.force;
  float force = 0, heat = 0;
  auto grip = [&] {
    force = std::min(limit, shoe);
    heat = core::metres_per_second_of(force * v);
  };
  if (v < 1) {
    s.sliding = false;
    grip();
  } else if (s.sliding) {
    // Example: with a limit of 40, a shoe force of 50 starts a slide that brakes with 30. Grip
    // returns only once the standstill force falls below 30, not 40, so the wheel does not flicker
    // between the two states. A slide adds no heat to the shoe.
    if (0.75f * limit > factor * in.standstill_force) {
      s.sliding = false;
      grip();
    } else {
      force = 0.75f * limit;
    }
  } else if (shoe > limit) {
    s.sliding = true;
    force = 0.75f * limit;
  } else {
    force = shoe;
    heat = core::metres_per_second_of(force * v);
  }
  const float capacity = wood ? 12500.0f : 25000.0f;
  const float fire = wood && s.on_fire ? 4.0f : 0.0f;
  s.temperature =
      std::clamp(s.temperature + (heat / capacity - s.temperature / 200 + fire) * dt, 0.0f, 800.0f);
  if (wood) {
    if (!s.on_fire && s.temperature >= 400 && s.burn < 1) s.on_fire = true;
    // A fire uses up the shoe within 120 s. At burn 1 a wood shoe's factor is 0, and the test
    // above bars another fire.
    if (s.on_fire)
      s.burn += dt / 120;
    else if (s.temperature > 250)
      s.burn += (s.temperature - 250) / 500 * dt / 600;
    if (s.burn >= 1) {
      s.burn = 1;
      s.on_fire = false;
    }
  } else {
    s.on_fire = false;
  }
  // Wetting closes the gap with a time constant of 90 s and drying with 600 s. A hot shoe dries
  // much faster: at 105 it loses wetness at 40% a second.
  const float gap = in.wetness_target - s.wetness;
  s.wetness += gap * dt / (gap > 0 ? 90.0f : 600.0f);
  s.wetness -= std::max(0.0f, s.temperature - 5) * 0.004f * s.wetness * dt;
  s.wetness = std::clamp(s.wetness, 0.0f, 1.0f);
  return force;
}

}  // namespace tarvelo::simulation
