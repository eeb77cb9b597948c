// Which lights a car shows and how they fade and flash.
#include "tarvelo/simulation/trains/car_lights.h"

#include <gtest/gtest.h>

namespace tarvelo::simulation {
namespace {

// A light that sets only its unit code and its number of states. With no states it has nothing to
// show and stays dark even where its unit fits.
formats::WagonLights light(uint8_t unit, size_t states = 1) {
  formats::WagonLights l;
  l.unit = unit;
  l.states.resize(states);
  return l;
}

TEST(CarLights, UnitCodesAlongTheTrain) {
  const std::vector<formats::WagonLights> lights = {light(2), light(3), light(4),
                                                    light(5), light(1), light(0, 0)};
  const LightEnvironment day;
  using V = std::vector<bool>;
  // The second and third arguments are the car's place and the number of cars. A single car is
  // both first and last, so it shows units 2 and 3 together.
  EXPECT_EQ(consist_car_values(lights, 0, 1, 1, false, false, day), V({1, 1, 0, 0, 0, 0}));  // single car
  EXPECT_EQ(consist_car_values(lights, 0, 3, 1, true, false, day), V({0, 0, 1, 0, 0, 0}));
  EXPECT_EQ(consist_car_values(lights, 2, 3, 1, true, false, day), V({0, 0, 0, 1, 0, 0}));
  EXPECT_EQ(consist_car_values(lights, 1, 3, 2, false, false, day), V({0, 0, 0, 0, 1, 0}));
  EXPECT_EQ(consist_car_values(lights, 0, 1, 3, false, false, day), V(6, false));
  EXPECT_EQ(consist_car_values(lights, 0, 1, 0, false, false, day), V(6, false));
}

TEST(CarLights, Conditions) {
  formats::WagonLights snow = light(0);
  snow.weather = 3;
  formats::WagonLights driven = light(0);
  driven.control = 2;
  formats::WagonLights night = light(0);
  night.headlight = 3;
  const std::vector<formats::WagonLights> lights = {snow, driven, night};
  LightEnvironment e;
  using V = std::vector<bool>;
  EXPECT_EQ(consist_car_values(lights, 1, 3, 2, false, false, e), V({0, 0, 0}));
  e.weather = 1;
  e.night = true;
  e.light_level = 0.2f;
  // The snow light's code is 3 while the environment's weather is 1: the two use different
  // numbering and must not be compared for equality.
  EXPECT_EQ(consist_car_values(lights, 1, 3, 1, false, false, e), V({1, 1, 1}));
  EXPECT_EQ(consist_car_values(lights, 1, 3, 1, false, true, e), V({1, 1, 0}));  // service: h is 1
}

TEST(CarLights, FadesAndCycles) {
  formats::WagonLights l = light(0);
  l.fade_in = 2;
  Ramp r;
  // A fade of 2 s takes 20 steps of 0.1 s, so the light is not yet full after 19. A fade of 0 is
  // full at once, however short the step.
  for (int i = 0; i < 19; ++i) r.step(l, true, 0.1f);
  EXPECT_LT(r.level, 1);
  r.step(l, true, 0.1f);
  EXPECT_NEAR(r.level, 1, 1e-5);
  l.fade_in = 0;
  Ramp at_once;
  at_once.step(l, true, 0.01f);
  EXPECT_EQ(at_once.level, 1);

  formats::WagonLights flash = light(0, 3);
  flash.cycle = 3;
  Ramp f;
  std::vector<size_t> shown;
  for (int i = 0; i < 6; ++i) {
    f.step(flash, true, 0.5f);
    shown.push_back(f.state);
  }
  // Three states share 3 s, one second each. A state begins exactly at its second, but 3.0 itself
  // still shows the last one; the cycle wraps only beyond it.
  EXPECT_EQ(shown, std::vector<size_t>({0, 1, 1, 2, 2, 2}));
  f.step(flash, false, 0.5f);  // no fade-out: dark at once, back to state 0
  EXPECT_EQ(f.state, 0u);
  EXPECT_EQ(f.time, 0);

  // By durations; durations summing to nothing stay at state 0.
  formats::WagonLights timed = light(0, 2);
  timed.states[0].duration = 1;
  timed.states[1].duration = 2;
  Ramp d;
  d.step(timed, true, 1.5f);
  EXPECT_EQ(d.state, 1u);
  // The total is now 3.1 s, past the 1 + 2 s of both states, so the cycle has wrapped to 0.1 s in
  // state 0.
  d.step(timed, true, 1.6f);
  EXPECT_EQ(d.state, 0u);
  timed.states[0].duration = 1;
  timed.states[1].duration = -1;
  formats::WagonLights odd = timed;
  odd.states[0].duration = -1;
  Ramp z;
  z.step(odd, true, 5);
  EXPECT_EQ(z.state, 0u);
}

}  // namespace
}  // namespace tarvelo::simulation
