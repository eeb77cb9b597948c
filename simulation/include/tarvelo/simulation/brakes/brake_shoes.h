#pragma once
// Brake shoes and the wheel-rail adhesion: shoe friction by kind, speed and force, the rails'
// conditions, and one bogie's shoes as they heat, wear, get wet and lock the wheels.

#include "tarvelo/formats/stock/wagon_definition.h"

#include <cstdint>

namespace tarvelo::simulation {

// Kinds: 1 cast iron, 2 composite, 3 disc, 4 wood; 0 not given.
// °C from which wooden shoes char and smoke.
inline constexpr float kShoesCharFrom = 250.0f;

struct BogieShoes {
  float wetness = 0;      // 0..1
  float temperature = 0;  // 0..800
  bool sliding = false;
  float burn = 0;  // wooden shoes: 1 burnt away
  bool on_fire = false;
};

// Alight, or hot enough to char wood: what the smoke pass looks at.
inline bool is_warm(const BogieShoes& shoes) { return shoes.on_fire || shoes.temperature >= kShoesCharFrom; }

struct BogieShoeInputs {
  uint8_t kind = 1;
  float force = 0;             // N the shoes give at the current speed
  float standstill_force = 0;  // N the same at speed 0
  float weight = 0;            // N on the bogie's wheels
  float adhesion = 1;
  float wetness_target = 0;
  float speed = 0;  // km/h
};

// Speed in km/h and shoe force in kN; negative values count as 0.
float shoe_friction(uint8_t kind, float speed, float force_kn);
// The friction relative to that at 40 km/h under the nominal force times `force_scale` (0..1.5).
float shoe_friction_ratio(uint8_t kind, float speed, float force_scale);
float shoe_friction_base(uint8_t kind);
// The rails' adhesion for a condition code (0 as RTS, 1 dry, 2 wet, 3 snow, 4 ice, 5 leaves).
float adhesion_factor(uint8_t rail_condition);
// Dry rail's adhesion coefficient at a speed in km/h (negative counts as 0); 0.331 at standstill.
float adhesion_at_speed(float speed);
float rail_wetness_target(uint8_t rail_condition);
// Weather 0 clear, 1 snow, 2 rain.
uint8_t rail_condition_for_weather(uint8_t weather);
// Dry treads win back 30% of what the rails take away.
float tread_adhesion(float adhesion, float wetness);
// The cylinder pressure of full brake force, scaled by load for freight cars without EP and
// without an explicit brake force.
float reference_cylinder_pressure(const formats::WagonDefinition& type);
// Advances the shoes by dt and returns the bogie's brake force in newtons.
float update_bogie_shoes(BogieShoes& shoes, const BogieShoeInputs& in, float dt);

}  // namespace tarvelo::simulation
