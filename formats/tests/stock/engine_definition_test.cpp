/*
 * Checks how engine, locomotive library and light blocks are read into their definitions, mostly
 * by how values are converted, limited or replaced by defaults. Three helpers wrap a short text,
 * find its block with find_stf_block and pass text and block range to the parser under test. The
 * expected numbers therefore show the rule for each key: its unit, its limits and what a missing
 * or bad value becomes.
 */
#include "tarvelo/formats/stock/engine_definition.h"
#include "tarvelo/formats/stock/wagon_lights.h"

#include <gtest/gtest.h>

namespace tarvelo::formats {
namespace {

// The prepared text is already lower-case; the Engine body is found like the wagon reader does.
EngineDefinition engine(const std::string& text) {
  auto body = find_stf_block(text, "engine", {0, text.size()});
  // An ASSERT cannot be used in a function that returns a value, so the missing block is reported
  // here and the next line avoids dereferencing it.
  EXPECT_TRUE(body) << text;
  return body ? parse_engine(text, *body) : EngineDefinition{};
}

// The parser fills a definition that already exists, so keys absent from the body keep the
// defaults of EngineDefinition.
EngineDefinition library(const std::string& body) {
  std::string text = "engextended ( " + body + " )";
  EngineDefinition e;
  parse_locomotive_library(text, *find_stf_block(text, "engextended", {0, text.size()}), e);
  return e;
}

WagonLights light(const std::string& body) {
  std::string text = "light ( " + body + " )";
  return parse_lights(text, *find_stf_block(text, "light", {0, text.size()}));
}

TEST(Engine, KeywordsAndUnits) {
  EXPECT_EQ(engine("wagon ( type ( engine ) ) engine ( )").type, 3);
  EXPECT_EQ(engine("engine ( type ( steam ) )").type, 2);
  EXPECT_EQ(engine("engine ( maxpower ( 3000kw ) )").max_power, 3000000);
  EXPECT_EQ(engine("engine ( maxpower ( 2mw ) )").max_power, 2000000);
  // One horsepower counts as 745.7 W: 5000 × 745.7 = 3728500.
  EXPECT_FLOAT_EQ(engine("engine ( maxpower ( 5000hp ) )").max_power, 3.7285e6f);
  // For a speed, plain "km" means km/h: 100 / 3.6 = 27.7778. A number without a unit is taken as
  // it is.
  EXPECT_NEAR(engine("engine ( maxvelocity ( 100km ) )").max_velocity, 27.7778, 1e-4);
  EXPECT_NEAR(engine("engine ( maxvelocity ( 160km/h ) )").max_velocity, 44.4444, 1e-4);
  EXPECT_EQ(engine("engine ( maxvelocity ( 30 ) )").max_velocity, 30);
  // The value is found although it stands in the Wagon block and the Engine body is empty.
  EXPECT_EQ(engine("wagon ( maxforce ( 100kn ) ) engine ( )").max_force, 100000);
  // The default of -1 means "not given" and must stay distinct from a written 0.
  EXPECT_EQ(engine("engine ( )").max_sanding_time, -1);
  EXPECT_EQ(engine("engine ( maxsandingtime ( 0 ) )").max_sanding_time, 0);
  EXPECT_EQ(engine("engine ( enginecontrollers ( throttle ( 0 1 numnotches ( 8 ) ) ) )").throttle_notches, 8);
  EXPECT_EQ(engine("engine ( enginecontrollers ( throttle ( numnotches ( -3 ) ) ) )").throttle_notches, 0);
  // Notches count only inside the throttle block; here they stand beside it.
  EXPECT_EQ(engine("engine ( enginecontrollers ( throttle ( 0 1 ) ) numnotches ( 4 ) )").throttle_notches, 0);
  // Too large for an int, so it is held at the largest one; converting 1e30 directly would be
  // undefined.
  EXPECT_EQ(engine("engine ( enginecontrollers ( throttle ( numnotches ( 1e30 ) ) ) )").throttle_notches,
            2147483647);
  EXPECT_EQ(engine("engine ( ) engextended ( numaxles ( 4 ) )").num_axles, 4);
  // Values with a note in other units after them, as authors write them.
  const EngineDefinition noted = engine(
      "engine ( maxpower ( 3133.2kw#4200hp ) maxforce ( 394kn#88500lbs ) maxcontinuousforce ( 267kn#60000lbs "
      ") "
      "maxvelocity ( 160km/h#100mph ) )");
  // The value ends at the "#": 3133.2 kW gives 3133200, and the horsepower note is ignored.
  EXPECT_EQ(noted.max_power, 3133200);
  EXPECT_EQ(noted.max_force, 394000);
  EXPECT_EQ(noted.max_continuous_force, 267000);
  EXPECT_NEAR(noted.max_velocity, 44.4444, 1e-4);
}

TEST(Engine, DieselEffects) {
  EXPECT_EQ(engine("engine ( dieselsmokeeffectinitialsmokerate ( 2 ) )").smoke_initial_rate, 1);
  // The maximum rate is written in percent, 200 / 100 = 2, and 500 is held at 3. The initial rate
  // above is no percentage and is held at 1.
  EXPECT_EQ(engine("engine ( dieselsmokeeffectmaxsmokerate ( 200 ) )").smoke_max_rate, 2);
  EXPECT_EQ(engine("engine ( dieselsmokeeffectmaxsmokerate ( 500 ) )").smoke_max_rate, 3);
  EngineDefinition e = engine(
      "engine ( dieselsmokeeffectinitialmagnitude ( 2 ) dieselsmokeeffectmaxmagnitude ( 0.5 ) "
      "dieselsmokeeffectinitialsmokerate ( 0.2 ) dieselsmokeeffectmaxsmokerate ( -50 ) "
      "dieselspecialeffects ( exhaust17 ( 9 9 9 ) exhaust2 ( 1 2 3 ) exhaust ( 0 0 0 0 0 0 1 density ( -1 ) "
      "mass ( 0.1 ) "
      "rate ( -1 -1 ) colour ( zz ) ) ) )");
  // Plain exhaust comes first and exhaust2 second, though the file has them the other way round;
  // exhaust17 is not taken.
  ASSERT_EQ(e.exhausts.size(), 2u);
  const DieselExhaust& plain = e.exhausts[0];
  EXPECT_EQ(plain.size, 1);
  EXPECT_EQ(plain.density, 0);
  // The written 0.1 is raised to the lowest mass, 0.5.
  EXPECT_EQ(plain.mass, 0.5f);
  EXPECT_EQ(plain.rate, (std::array<float, 2>{0, 1}));
  // The text zz is not a hex number and reads as 0.
  EXPECT_EQ(plain.colour, 0u);
  const DieselExhaust& second = e.exhausts[1];
  EXPECT_EQ(second.position, (std::array<float, 3>{1, 2, 3}));
  EXPECT_EQ(second.direction, (std::array<float, 3>{0, 0, 0}));
  // Only three numbers were written, so direction and size, which come after the position, are 0.
  EXPECT_EQ(second.size, 0);
  // With no magnitude or rate of its own, this exhaust takes the engine's: 2 becomes 1.3 and 0.5
  // becomes 1.
  EXPECT_FLOAT_EQ(second.magnitude[0], 1.3f);
  EXPECT_EQ(second.magnitude[1], 1);
  EXPECT_FLOAT_EQ(second.rate[0], 0.2f);
  EXPECT_EQ(second.rate[1], 1);  // the engine's -0.5 is below 0
  EXPECT_EQ(second.dispersion, 1);
}

TEST(LocomotiveLibrary, EngExtendedRules) {
  EngineDefinition a = library(
      "librarymodule ( loco.dll 2 ) cabin ( \"my cab.dll\" ) donothideextincabin ( 6 ) "
      "smecable ( 0.5 -2 ) hvbus ( 0 1 ) maxlinecurrentvelocityincrease ( 100 -1 ) "
      "maxlinecurrent ( -5 ) maxlinecurrentcatenaryburntime ( 12 ) lowerpantoonstop ( -4 ) "
      "raisesecondpantowhenspeedbelow ( 36km/h ) variablestack ( -2 )");
  EXPECT_EQ(a.library_module, "loco.dll");
  EXPECT_EQ(a.library_module_value, 2);
  EXPECT_EQ(a.cabin, "my cab.dll");
  EXPECT_EQ(a.cabin_value, 0);
  // The 6 is held at 2, and a negative value, tried further down, gives 0.
  EXPECT_EQ(a.keep_exterior_in_cabin, 2);
  // Any value but 0 counts as on, so 0.5 is not cut to 0 and -2 is 1 as well.
  EXPECT_EQ(a.sme_cable, (std::array<std::uint8_t, 2>{1, 1}));
  EXPECT_EQ(a.hv_bus, (std::array<std::uint8_t, 2>{0, 1}));
  // One negative number voids the pair: the valid 100 is dropped too.
  EXPECT_EQ(a.line_current_velocity_increase, (std::array<float, 2>{0, 0}));
  EXPECT_EQ(a.max_line_current, 0);
  EXPECT_EQ(a.line_current_burn_time, 12);
  EXPECT_EQ(a.lower_panto_on_stop, 0);
  // 36 km/h is 10 m/s.
  EXPECT_FLOAT_EQ(a.raise_second_panto_below_speed, 10);
  EXPECT_EQ(a.variable_stack, 0);
  EXPECT_EQ(library("donothideextincabin ( -1 )").keep_exterior_in_cabin, 0);
  EXPECT_EQ(library("maxlinecurrentvelocityincrease ( 100 20 )").line_current_velocity_increase,
            (std::array<float, 2>{100, 20}));

  // Builds a library entry that differs only in its module name; the parameters are the same each
  // time, so has_brakes_library and the two values depend on that name alone.
  auto brakes_for = [](const std::string& module) {
    return library("auxlibraries ( auxlibrary ( auxlibrarymodule ( \"" + module +
                   "\" ) auxlibraryparameters ( 2 br_manu1 ( 3.9 ) BR_367OPPOL ( 2 ) ) ) )");
  };
  for (const char* module : {"Brakes.dll", "d:\\rts\\brakes.dll", "x/brakes.dll", "BRAKES.DLL"}) {
    EngineDefinition e = brakes_for(module);
    EXPECT_EQ(e.has_brakes_library, 1) << module;
    EXPECT_EQ(e.br_manu1, 3) << module;
    EXPECT_EQ(e.br_367oppol, 2) << module;
  }
  // The file name must match whole, so a prefix or suffix rules it out. The slash needs something
  // before it: x/brakes.dll counts but /brakes.dll does not.
  for (const char* module : {"xbrakes.dll", "/brakes.dll", "brakes.dll2"}) {
    EngineDefinition e = brakes_for(module);
    EXPECT_EQ(e.has_brakes_library, 0) << module;
    // The parameters are read only for the brakes module; otherwise -1 stays, though the library
    // itself is still listed.
    EXPECT_EQ(e.br_manu1, -1) << module;
    EXPECT_EQ(e.aux_libraries.size(), 1u) << module;
  }
  auto sound_type = [](const std::string& t) {
    return library("auxlibraries ( auxlibrary ( auxlibrarysoundtype ( " + t + " ) ) )")
        .aux_libraries.at(0)
        .sound_type;
  };
  EXPECT_EQ(sound_type("ambient"), 0);
  EXPECT_EQ(sound_type("routeforwagon"), 2);
  // Words must match whole; an unknown one gives 1, not the 0 of ambient.
  EXPECT_EQ(sound_type("ambient2"), 1);
}

TEST(Lights, LightRules) {
  WagonLights plain = light("");
  EXPECT_EQ(plain.attenuation_mode, 2.0f);
  EXPECT_EQ(plain.attenuation_start, 0.6f);
  EXPECT_EQ(plain.attenuation_length, 0.4f);
  EXPECT_EQ(plain.spot_exponent, 64.0f);
  WagonLights a = light(
      "type ( 300 ) conditions ( headlight ( 3 ) penalty ( 1 ) control ( -2 ) service ( 257 ) ) "
      "attenuation ( 0.5 0.5 1 ) spotexponent ( 0.25 ) lighttexture ( \"my light.ace\" ) "
      "states ( 2 state ( ) state ( lightcolour ( ff00ff00 ) position ( 1 2 ) azimuth ( 1 2 3 ) ) )");
  // Only the low eight bits are kept: 300 - 256 = 44, and service 257 becomes 1. Negative values
  // give 0 instead of wrapping round.
  EXPECT_EQ(a.type, 44);
  EXPECT_EQ(a.headlight, 3);
  EXPECT_EQ(a.control, 0);
  EXPECT_EQ(a.service, 1);
  EXPECT_EQ(a.attenuation_start, 0.5f);
  EXPECT_EQ(a.attenuation_length, 0.5f);
  EXPECT_EQ(a.attenuation_mode, 1.0f);
  // The written 0.25 is scaled by 128 to give 32.
  EXPECT_EQ(a.spot_exponent, 32.0f);
  EXPECT_EQ(a.texture, "my light.ace");
  ASSERT_EQ(a.states.size(), 2u);
  // A state without a colour is opaque white.
  EXPECT_EQ(a.states[0].colour, 0xFFFFFFFFu);
  EXPECT_EQ(a.states[1].colour, 0xFF00FF00u);
  // The missing third number is filled with 0.
  EXPECT_EQ(a.states[1].position, (std::array<float, 3>{1, 2, 0}));
  EXPECT_EQ(a.states[1].azimuth, (std::array<float, 3>{1, 2, 3}));
  WagonLights bad = light("attenuation ( 0.5 0 1 )");
  // The 0 in second place makes the whole block void, so the valid 0.5 and the mode 1 are dropped
  // for the defaults.
  EXPECT_EQ(bad.attenuation_start, 0.6f);
  EXPECT_EQ(bad.attenuation_mode, 2.0f);
  EXPECT_EQ(light("type ( -3 )").type, 0);
}

}  // namespace
}  // namespace tarvelo::formats
