// The built-in distributors and distributor scripts.
#include "tarvelo/simulation/brakes/brake_valve.h"
#include "tarvelo/test_support/paths.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace tarvelo::simulation {
namespace {

// One of the 30 sub-steps of a 0.05 s step, so 600 of them make a second.
constexpr float kH = 0.05f / 30;

// A file that cannot be opened gives an empty string, which holds no step function; the caller's
// check of the loaded script then fails.
std::string read_data(const char* name) {
  std::ifstream in(test_support::test_data() + "/" + name);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The load is fixed at 3, the heaviest mode, so kinds 0 and 1 both fill to 3.8. Only kind 2 is
// wired for the electric brake.
ValveParams params_for(uint8_t kind, uint8_t plug = 0) {
  ValveParams p;
  p.kind = kind;
  p.load = 3;
  p.tc_max = valve_fill_limit(kind, p.load);
  p.ratio = 2.5f;
  p.v_pipe = 14 * 0.0008f;
  p.v_zr = valve_volume_factor(kind);
  p.mass = 50000;
  p.ep_wired = kind == 2;
  p.plug = plug;
  return p;
}

// The upper bound of a mode belongs to it: 60000 is still mode 2 and 60001 is mode 3. The fill
// limit depends on the mode for kind 0, and an ep_brake overrides the kind the car type would
// give.
TEST(BrakeValve, TablesOfTheCarType) {
  EXPECT_EQ(load_mode(0, 30000), 1);
  EXPECT_EQ(load_mode(0, 35001), 2);
  EXPECT_EQ(load_mode(0, 60000), 2);
  EXPECT_EQ(load_mode(0, 60001), 3);
  EXPECT_EQ(load_mode(2, 90000), 2);
  EXPECT_FLOAT_EQ(valve_fill_limit(0, load_mode(0, 30000)), 1.5f);
  EXPECT_FLOAT_EQ(valve_fill_limit(0, load_mode(0, 60000)), 3.0f);
  EXPECT_FLOAT_EQ(valve_fill_limit(0, load_mode(0, 60001)), 3.8f);
  EXPECT_FLOAT_EQ(valve_fill_limit(1, 1), 3.8f);
  EXPECT_FLOAT_EQ(valve_volume_factor(0), 0.078f);
  EXPECT_FLOAT_EQ(valve_volume_factor(2), 0.055f);
  formats::WagonDefinition w;
  w.type = formats::WagonType::freight;
  EXPECT_EQ(car_brake_kind(w), 0);
  w.type = formats::WagonType::engine;
  EXPECT_EQ(car_brake_kind(w), 1);
  w.brakes.equipment = formats::BrakeEquipment::ep_brake;
  EXPECT_EQ(car_brake_kind(w), 2);
}

TEST(BrakeValve, DistributorsStartBraking) {
  // A 483 whose pipe falls by 0.2 atm in one sub-step brakes and vents 0.12 atm more.
  ValveState s{4.8f, 5.0f, 0, 5.0f, false, false};
  // A rate of -120 a second over 1/600 s is the fall of 0.2. The extra venting then takes the pipe
  // from 4.8 to 4.68.
  builtin_distributor_step(s, params_for(0), -120, -1, kH);
  EXPECT_TRUE(s.braking);
  EXPECT_NEAR(s.pipe, 4.68f, 1e-5);
  EXPECT_GT(s.tc, 0);
  // A 292 does not start above 4.9 atm in the pipe.
  ValveState t{4.95f, 5.1f, 0, 0, false, false};
  builtin_distributor_step(t, params_for(1), 0, -1, kH);
  EXPECT_FALSE(t.braking);
  t.pipe = 4.85f;
  t.zr = 5.0f;
  builtin_distributor_step(t, params_for(1), 0, -1, kH);
  EXPECT_TRUE(t.braking);
  // The reference began at 0 and now stands just under the reservoir's 5.0, less kH / 120, about
  // 0.000014.
  EXPECT_FLOAT_EQ(t.ref, 5.0f - kH / 120);
}

TEST(BrakeValve, FillRates) {
  struct Case {
    uint8_t kind, plug;
    bool emergency;
    float ep, rate;
  } cases[] = {
      {0, 0, true, -1, 0.45f}, {1, 0, true, -1, 0.5f},    {1, 1, true, -1, 0.25f},
      {1, 2, true, -1, 0.25f}, {2, 0, false, 2.0f, 1.0f},
  };
  for (const Case& c : cases) {
    ValveState s{5.0f, 5.0f, 0, 5.0f, false, c.emergency};
    // An ep of -1 means no electric demand. The cylinder starts empty, so after 0.1 s it holds a
    // tenth of the rate: 0.05 for kind 1 without a plug, and half that with plug 1 or 2.
    builtin_distributor_step(s, params_for(c.kind, c.plug), 0, c.ep, 0.1f);
    EXPECT_NEAR(s.tc, c.rate * 0.1f, 1e-6) << int(c.kind) << " " << int(c.plug);
    if (c.ep >= 0) {
      EXPECT_FLOAT_EQ(s.zr, 5.0f);  // EP does not draw on the reservoir
    }
  }
  // Never above the fill limit, and only while the reservoir is above the cylinder.
  ValveState full{5.0f, 5.0f, 3.79f, 5.0f, true, true};
  // At 0.5 a second the cylinder would reach 3.84, so the limit cuts it to 3.8. In the next case
  // reservoir and cylinder are both at 1.0 and nothing flows.
  builtin_distributor_step(full, params_for(1), 0, -1, 0.1f);
  EXPECT_FLOAT_EQ(full.tc, 3.8f);
  ValveState empty{0, 1.0f, 1.0f, 5.0f, true, true};
  builtin_distributor_step(empty, params_for(1), 0, -1, 0.1f);
  EXPECT_FLOAT_EQ(empty.tc, 1.0f);
}

// Loads a script on construction. If that fails, script is null and error holds the reason, so
// check script before running it. Later runs write their message into the same error.
struct Scripted {
  std::unique_ptr<ScriptDistributor> script;
  std::string error;
  explicit Scripted(const std::string& source, const std::string& name = "valve.lua") {
    script = load_brake_script(source, name, error);
  }
};

TEST(BrakeScript, LoadFailures) {
  EXPECT_EQ(Scripted("x = 1", "none.lua").error, "none.lua: no function step(c, dt)");
  EXPECT_EQ(Scripted("step = 3", "none.lua").error, "none.lua: no function step(c, dt)");
  // rfind() from position 0 tests the start of the message only, as the rest is the parser's own
  // wording.
  EXPECT_EQ(Scripted("function step(", "bad.lua").error.rfind("bad.lua:1: ", 0), 0u);
  EXPECT_EQ(Scripted("while true do end", "spin.lua").error,
            "spin.lua:1: the script ran past its time limit");
}

TEST(BrakeScript, ReadOnlyScriptChangesNothing) {
  Scripted s(
      "function step(c, dt) local x = c.pipe + c.rate + c.tc_max; c.state.n = (c.state.n or 0) + 1 end");
  ASSERT_TRUE(s.script) << s.error;
  ValveState v{4.5f, 4.9f, 1.25f, 5.0f, true, false};
  const ValveState before = v;
  for (int i = 0; i < 3; ++i)
    ASSERT_TRUE(run_brake_script(*s.script, v, params_for(1), -0.3f, -1, kH, s.error));
  // The comparison is exact because a float passes through the script's number type and back
  // without loss.
  EXPECT_EQ(v.pipe, before.pipe);
  EXPECT_EQ(v.zr, before.zr);
  EXPECT_EQ(v.tc, before.tc);
  EXPECT_EQ(v.ref, before.ref);
  EXPECT_EQ(v.braking, before.braking);
  EXPECT_EQ(v.emergency, before.emergency);
}

TEST(BrakeScript, ReadBackTakesOnlyUsableValues) {
  Scripted s(
      "function step(c, dt)\n"
      "  assert(c.kind == '292' and c.plug == 'long' and c.load == 'loaded' and c.ep == -1)\n"
      "  c.pipe = -3; c.zr = 0/0; c.tc = '2.5'; c.ref = 1e30; c.braking = 1; c.emergency = true\n"
      "end");
  ASSERT_TRUE(s.script) << s.error;
  ValveState v{4.5f, 4.9f, 1.0f, 5.0f, false, false};
  // Each value is judged on its own: -3 is raised to 0, NaN keeps the old 4.9, the text '2.5' is
  // read as a number, and 1e30 is cut to 20. A number is not taken for a flag, so braking stays
  // false, while the real boolean sets emergency.
  ASSERT_TRUE(run_brake_script(*s.script, v, params_for(1, 1), 0, -1, kH, s.error)) << s.error;
  EXPECT_EQ(v.pipe, 0);
  EXPECT_EQ(v.zr, 4.9f);
  EXPECT_EQ(v.tc, 2.5f);
  EXPECT_EQ(v.ref, 20.0f);
  EXPECT_FALSE(v.braking);
  EXPECT_TRUE(v.emergency);
}

TEST(BrakeScript, FailedCallsLeaveTheState) {
  const char* bodies[] = {
      "error('no')",       "setmetatable(c, {__newindex = function() end})", "table.freeze(c)",
      "while true do end", "local t = {} for i = 1, 1e9 do t[i] = i end",
  };
  for (const char* body : bodies) {
    Scripted s(std::string("function step(c, dt) ") + body + " end");
    // Loading must succeed, since these bodies only fail when called. A failed call writes nothing
    // back, not even the values it could have read.
    ASSERT_TRUE(s.script) << s.error;
    ValveState v{4.5f, 4.9f, 1.0f, 5.0f, false, false};
    EXPECT_FALSE(run_brake_script(*s.script, v, params_for(1), 0, -1, kH, s.error)) << body;
    EXPECT_FALSE(s.error.empty());
    EXPECT_EQ(v.pipe, 4.5f) << body;
    EXPECT_EQ(v.tc, 1.0f) << body;
  }
}

TEST(BrakeScript, LuauCarriageDistributorMatchesTheBuiltIn) {
  Scripted s(read_data("distributor_292.lua"), "distributor_292.lua");
  ASSERT_TRUE(s.script) << s.error;
  const ValveParams p = params_for(1);
  ValveState a{5.0f, 5.0f, 0, 5.0f, false, false};
  ValveState b = a;
  // Pipe down to 4.5 atm over a second, held, then back to 5.0.
  for (int i = 0; i < 600 * 20; ++i) {
    const float t = static_cast<float>(i) * kH;
    const float pipe = t < 1 ? 5.0f - 0.5f * t : t < 8 ? 4.5f : std::min(5.0f, 4.5f + 0.5f * (t - 8));
    // Both states get the same pipe in every sub-step, so what either vents from it does not add
    // up. Reservoir, cylinder and flags do carry over. The pipe is back at 5.0 after 9 s, which
    // leaves 11 s of the 20 for a full release.
    a.pipe = b.pipe = pipe;
    builtin_distributor_step(a, p, 0, -1, kH);
    ASSERT_TRUE(run_brake_script(*s.script, b, p, 0, -1, kH, s.error)) << s.error;
    ASSERT_NEAR(a.tc, b.tc, 1e-5) << t;
    ASSERT_NEAR(a.zr, b.zr, 1e-5) << t;
    ASSERT_NEAR(a.pipe, b.pipe, 1e-5) << t;
    ASSERT_EQ(a.braking, b.braking) << t;
  }
  EXPECT_EQ(a.tc, 0);  // released at the end
}

}  // namespace
}  // namespace tarvelo::simulation
