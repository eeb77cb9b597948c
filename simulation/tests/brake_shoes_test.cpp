// Shoe friction, the rails' adhesion and one bogie's shoes over time.
#include "tarvelo/simulation/brakes/brake_shoes.h"

#include <gtest/gtest.h>

namespace tarvelo::simulation {
namespace {

// Checks the friction and adhesion tables at chosen points. Kind 0 with negative arguments gives
// the same 0.6 as kind 1 at zero, and a third argument of 2 to the ratio counts no more than 1.5.
TEST(BrakeShoes, FrictionTables) {
  EXPECT_FLOAT_EQ(shoe_friction(1, 0, 0), 0.6f);
  EXPECT_FLOAT_EQ(shoe_friction(0, -5, -5), 0.6f);
  EXPECT_FLOAT_EQ(shoe_friction(2, 0, 0), 0.44f);
  EXPECT_FLOAT_EQ(shoe_friction(3, 120, 50), 0.35f);
  EXPECT_FLOAT_EQ(shoe_friction(4, 0, 10), 0.45f);
  for (uint8_t kind : std::initializer_list<uint8_t>{1, 2, 3, 4})
    EXPECT_FLOAT_EQ(shoe_friction_ratio(kind, 40, 1), 1.0f) << int(kind);
  EXPECT_FLOAT_EQ(shoe_friction_ratio(1, 10, 2), shoe_friction_ratio(1, 10, 1.5f));
  EXPECT_FLOAT_EQ(shoe_friction_base(3), 0.165f);
  EXPECT_LT(shoe_friction_base(1), 0.165f);

  // Both arrays are indexed by the rail condition code, so they need an entry for each of the
  // seven codes the loop visits.
  const float adhesion[] = {1, 1, 0.65f, 0.5f, 0.35f, 0.3f, 1};
  const float wet[] = {0, 0, 1, 0.8f, 0.8f, 0.6f, 0};
  for (uint8_t code = 0; code < 7; ++code) {
    EXPECT_FLOAT_EQ(adhesion_factor(code), adhesion[code]);
    EXPECT_FLOAT_EQ(rail_wetness_target(code), wet[code]);
  }
  // The values follow 7.5 / (44 + speed) + 0.161: at 31 that is 0.1 + 0.161 = 0.261. Negative
  // speeds count as standstill.
  EXPECT_NEAR(adhesion_at_speed(0), 0.331f, 0.0005f);
  EXPECT_FLOAT_EQ(adhesion_at_speed(-20), adhesion_at_speed(0));
  EXPECT_FLOAT_EQ(adhesion_at_speed(31), 0.261f);
  EXPECT_EQ(rail_condition_for_weather(0), 1);
  EXPECT_EQ(rail_condition_for_weather(1), 3);
  EXPECT_EQ(rail_condition_for_weather(2), 2);
  EXPECT_FLOAT_EQ(tread_adhesion(0.5f, 0), 0.65f);
  EXPECT_FLOAT_EQ(tread_adhesion(0.5f, 3), 0.5f);

  // A freight car without a brake force of its own goes by its mass, 3.0 at 40000 and 1.5 at
  // 20000. Giving a force, or making it a carriage, brings back the type's 3.8.
  formats::WagonDefinition w;
  w.type = formats::WagonType::freight;
  w.mass = 40000;
  w.brakes.cylinder_pressure_for_max_force = 3.8f;
  EXPECT_FLOAT_EQ(reference_cylinder_pressure(w), 3.0f);
  w.mass = 20000;
  EXPECT_FLOAT_EQ(reference_cylinder_pressure(w), 1.5f);
  w.brakes.tarv_brake_force = 1000;
  EXPECT_FLOAT_EQ(reference_cylinder_pressure(w), 3.8f);
  w.brakes.tarv_brake_force = 0;
  w.type = formats::WagonType::carriage;
  EXPECT_FLOAT_EQ(reference_cylinder_pressure(w), 3.8f);
}

// The force is the same moving and standing. A weight of 100000 makes the rail's limit simply
// 100000 times the adhesion.
BogieShoeInputs inputs(uint8_t kind, float force, float speed) {
  BogieShoeInputs in;
  in.kind = kind;
  in.force = in.standstill_force = force;
  in.weight = 100000;
  in.speed = speed;
  return in;
}

TEST(BrakeShoes, SlidingAndHeat) {
  BogieShoes s;
  // The force is far beyond what the rail can carry, so the result is the rail's limit, about
  // 32950. At this low speed the wheel does not slide; at 60 it does, and only 0.75 of the limit
  // remains.
  EXPECT_FLOAT_EQ(update_bogie_shoes(s, inputs(1, 1e7f, 0.5f), 0.05f), 100000 * (7.5f / 44.5f + 0.161f));
  EXPECT_FALSE(s.sliding);

  s = BogieShoes{};
  const float limit = 100000 * (7.5f / 104 + 0.161f);
  EXPECT_FLOAT_EQ(update_bogie_shoes(s, inputs(1, 1e6f, 60), 0.05f), 0.75f * limit);
  EXPECT_TRUE(s.sliding);
  EXPECT_EQ(s.temperature, 0);  // a sliding wheel does not heat its shoes

  // Cooling by 1/200 of itself a second, capped at 800.
  BogieShoes hot;
  hot.temperature = 800;
  update_bogie_shoes(hot, inputs(1, 0, 0), 1);
  EXPECT_FLOAT_EQ(hot.temperature, 800 - 800.0f / 200);
  hot.temperature = 790;
  update_bogie_shoes(hot, inputs(1, 1e6f, 100), 1);  // heating hard, still capped
  EXPECT_LE(hot.temperature, 800);
}

TEST(BrakeShoes, WoodenShoesBurnAway) {
  BogieShoes s;
  s.temperature = 450;
  update_bogie_shoes(s, inputs(4, 0, 0), 0.05f);
  EXPECT_TRUE(s.on_fire);
  // At most 120 s in steps of 0.05 s. Once burn reaches 1 the fire is out and the shoes give no
  // force, whatever presses on them.
  for (int i = 0; i < 120 * 20 && s.on_fire; ++i) update_bogie_shoes(s, inputs(4, 0, 0), 0.05f);
  EXPECT_FALSE(s.on_fire);
  EXPECT_FLOAT_EQ(s.burn, 1);
  EXPECT_EQ(update_bogie_shoes(s, inputs(4, 50000, 30), 0.05f), 0);

  BogieShoes iron;
  iron.temperature = 700;
  update_bogie_shoes(iron, inputs(1, 0, 0), 0.05f);
  EXPECT_FALSE(iron.on_fire);
}

}  // namespace
}  // namespace tarvelo::simulation
