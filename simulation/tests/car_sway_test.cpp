// The body-sway model of a car: its springs from the car's type and seed, its limits under any
// input, hunting only at speed, and turning a car end for end.
#include "tarvelo/simulation/trains/car_sway.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>

namespace tarvelo::simulation {
namespace {

// Stiffness and damping are zero, so the springs come from the car type, and only the seed varies
// between two calls.
SuspensionParams freight(uint64_t seed) {
  return suspension_params(formats::WagonType::freight, 20000, 0, 0, 20000, seed);
}

TEST(CarSway, SpringsComeFromTheTypeOrTheGivenStiffness) {
  constexpr double kTwoPi = 2 * std::numbers::pi;
  // The expected frequency and damping ratio before the seed's spread. A stiffness of 4e6 on 40000
  // gives 10 rad/s, about 1.59 Hz, and a damping of 1e5 gives a ratio of 0.125. The last row would
  // come to about 25 Hz and a ratio of 79, so it meets the caps of 2.6 Hz and 0.5.
  struct Case {
    formats::WagonType type;
    double stiffness, damping, mass;
    double hz, zeta;
  } cases[] = {
      {formats::WagonType::freight, 0, 0, 20000, 2.3, 0.15},
      {formats::WagonType::carriage, 0, 0, 40000, 1.1, 0.25},
      {formats::WagonType::engine, 0, 0, 80000, 1.45, 0.25},
      {formats::WagonType::tender, 0, 0, 30000, 1.5, 0.2},
      {formats::WagonType::other, 4e6, 0, 40000, std::sqrt(4e6 / 40000) / kTwoPi, 0.25},
      {formats::WagonType::other, 4e6, 1e5, 40000, std::sqrt(4e6 / 40000) / kTwoPi,
       1e5 / (2 * std::sqrt(4e6 * 40000))},
      {formats::WagonType::other, 1e9, 1e9, 40000, 2.6, 0.5},
  };
  for (const Case& c : cases) {
    for (const uint64_t seed : {1ull, 0x1234567ull, ~0ull}) {
      const SuspensionParams p = suspension_params(c.type, c.mass, c.stiffness, c.damping, c.mass, seed);
      const double w = kTwoPi * c.hz;
      // The seed may shift bounce and pitch by 8 %, lateral and surge by 10 % and the damping by
      // 15 %; the small addition allows for float rounding. Surge is centred on 2 Hz whatever the
      // type.
      EXPECT_NEAR(p.omega_bounce, w, w * 0.08 + 1e-5);
      EXPECT_NEAR(p.omega_pitch, 1.2 * w, 1.2 * w * 0.08 + 1e-5);
      EXPECT_NEAR(p.omega_lateral, 0.8 * w, 0.8 * w * 0.1 + 1e-5);
      EXPECT_NEAR(p.omega_surge, 2 * kTwoPi, 2 * kTwoPi * 0.1 + 1e-5);
      EXPECT_NEAR(p.zeta_bounce_pitch, c.zeta, c.zeta * 0.15 + 1e-6);
      EXPECT_NEAR(p.zeta_lateral_yaw, 1.8 * c.zeta, 1.8 * c.zeta * 0.15 + 1e-6);
      EXPECT_EQ(p.zeta_surge, 0.35f);
      EXPECT_GE(p.hunting_wavelength, 16);
      EXPECT_LE(p.hunting_wavelength, 28);
      EXPECT_GE(p.hunting_amplitude, 0.0035f);
      EXPECT_LE(p.hunting_amplitude, 0.0065f);
      EXPECT_GE(p.hunting_modulation, 120);
      EXPECT_LE(p.hunting_modulation, 340);
    }
  }
  const SuspensionParams a = freight(3), b = freight(3), c = freight(5);
  EXPECT_EQ(a.omega_bounce, b.omega_bounce);
  EXPECT_NE(a.omega_bounce, c.omega_bounce);
  const uint64_t s1 = next_sway_seed(), s2 = next_sway_seed();
  EXPECT_NE(s1, s2);
  // An odd seed can never be zero.
  EXPECT_EQ(s1 & 1, 1u);
  EXPECT_EQ(s2 & 1, 1u);
}

TEST(CarSway, ThousandsOfRandomStepsStayWithinTheLimits) {
  // A fixed generator seed, so that a failing step number comes up again on the next run.
  std::mt19937_64 random(20);
  std::uniform_real_distribution<float> unit(-1, 1);
  CarSway sway;
  sway.seed = 99;
  const SuspensionParams p = freight(sway.seed);
  for (int i = 0; i < 100000; ++i) {
    // Speed and accelerations hold for 50 steps, 2.5 s, which gives the springs time to build up
    // before the next jump. The speed stays between 0 and 40.
    if (i % 50 == 0) {
      sway.speed = 20 + 20 * unit(random);
      sway.lateral_acceleration = 3 * unit(random);
      sway.longitudinal_acceleration = 6 * unit(random);
      sway.bogie_distance = 10 + 5 * unit(random);
    }
    for (float& in : sway.inputs) in = 0.02f * unit(random);
    if (random() % 20 == 0) {
      const int b = static_cast<int>(random() % 2);
      sway.vertical_kick[b] = 0.1f * unit(random);
      sway.lateral_kick[b] = 0.1f * unit(random);
      sway.switch_kick[b] = 0.02f * unit(random);
      sway.switch_kick_duration = 0.12f + 0.4f * std::fabs(unit(random));
      sway.joint_impulse[b] = 0.004f * std::fabs(unit(random));
    }
    sway.step(p, 0.05f);
    for (int k = 0; k < 6; ++k) {
      ASSERT_LE(std::fabs(sway.position[k]), CarSway::kLimits[k]) << "mode " << k << " step " << i;
      ASSERT_TRUE(std::isfinite(sway.output[k])) << "mode " << k << " step " << i;
    }
    // The step has to use up the kicks; left in place, one kick would push again in every later
    // step.
    ASSERT_EQ(sway.vertical_kick, (std::array<float, 2>{})) << "kicks last one step";
    ASSERT_LE(sway.distance_run, 1e6f);
  }
}

TEST(CarSway, HuntingOnlyAtSpeed) {
  for (const auto& [speed, hunts] : {std::pair{0.0f, false}, {5.0f, false}, {15.0f, true}, {30.0f, true}}) {
    CarSway sway;
    sway.seed = 7;
    sway.speed = speed;
    // No input is given, so any movement over these 10 s comes from hunting alone. It shows in the
    // lateral mode at 15 and 30 but not at 0 or 5, and bounce stays at exactly zero.
    for (int i = 0; i < 200; ++i) sway.step(freight(sway.seed), 0.05f);
    EXPECT_EQ(std::fabs(sway.position[CarSway::lateral]) > 1e-5f, hunts) << speed;
    EXPECT_EQ(sway.position[CarSway::bounce], 0) << speed;
  }
  CarSway still;
  EXPECT_TRUE(still.at_rest());
  // An input that has not been stepped yet already ends the rest.
  still.inputs[0] = 0.001f;
  EXPECT_FALSE(still.at_rest());
}

TEST(CarSway, TurningACarTwiceRestoresItsState) {
  std::mt19937_64 random(3);
  std::uniform_real_distribution<float> unit(-1, 1);
  CarSway sway;
  sway.seed = 11;
  sway.speed = 18;
  for (int i = 0; i < 300; ++i) {
    for (float& in : sway.inputs) in = 0.003f * unit(random);
    // The kick alternates between the two bogies every 40 steps, so their states differ and a swap
    // can be seen.
    if (i % 40 == 0) sway.switch_kick[i % 80 == 0 ? 0 : 1] = 0.005f;
    sway.step(freight(sway.seed), 0.05f);
  }
  // Set after the last step, which would have cleared them: a turn must carry waiting kicks along
  // too.
  sway.lateral_kick = {0.01f, -0.02f};
  sway.switch_kick = {0.003f, 0};
  const CarSway before = sway;
  sway.reverse();
  // Turning end for end swaps left and right, so lateral changes sign, while up and the sense of
  // yaw stay the same.
  EXPECT_EQ(sway.position[CarSway::lateral], -before.position[CarSway::lateral]);
  EXPECT_EQ(sway.position[CarSway::bounce], before.position[CarSway::bounce]);
  EXPECT_EQ(sway.position[CarSway::yaw], before.position[CarSway::yaw]);
  // The first three inputs belong to one bogie and the next three to the other. The bogies change
  // places, and the lateral value changes sign as well.
  EXPECT_EQ(sway.inputs[CarSway::lateral_in], -before.inputs[3 + CarSway::lateral_in]);
  EXPECT_EQ(sway.inputs[CarSway::vertical_in], before.inputs[3 + CarSway::vertical_in]);
  // The kicks {0.01, -0.02} are swapped to {-0.02, 0.01} and then negated.
  EXPECT_EQ(sway.lateral_kick, (std::array<float, 2>{0.02f, -0.01f}));
  EXPECT_EQ(sway.hunting_phase[0], before.hunting_phase[1]);
  sway.reverse();
  CarSway expected = before;
  // A turn sets output to the plain positions, so two turns do not bring back the output of the
  // last step. All else compared here must match bit for bit, since swapping and negating do not
  // round.
  expected.output = before.position;
  auto same = [](const auto& a, const auto& b) { return a == b; };
  EXPECT_TRUE(same(sway.position, expected.position));
  EXPECT_TRUE(same(sway.velocity, expected.velocity));
  EXPECT_TRUE(same(sway.inputs, expected.inputs));
  EXPECT_TRUE(same(sway.previous_inputs, expected.previous_inputs));
  EXPECT_TRUE(same(sway.hunting_phase, expected.hunting_phase));
  EXPECT_TRUE(same(sway.switch_position, expected.switch_position));
  EXPECT_TRUE(same(sway.switch_velocity, expected.switch_velocity));
  EXPECT_TRUE(same(sway.switch_amplitude, expected.switch_amplitude));
  EXPECT_TRUE(same(sway.switch_time, expected.switch_time));
  EXPECT_TRUE(same(sway.joint_position, expected.joint_position));
  EXPECT_TRUE(same(sway.lateral_kick, expected.lateral_kick));
  EXPECT_TRUE(same(sway.switch_kick, expected.switch_kick));
  EXPECT_TRUE(same(sway.output, expected.output)) << "the bare positions until the next step";
  EXPECT_EQ(sway.distance_run, expected.distance_run);
}

}  // namespace
}  // namespace tarvelo::simulation
