// The legacy controller over hand-made unit outputs: no outputs, the plain copy, the air modes
// with the emergency test, the driver's brake valve of mode 2 and its cab switches; and the cab
// reading of the brake tables.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include <tarvelo/simulation/trains/locomotive_controller.h>

#include "tarvelo/trainplugin/legacy_controller.h"
#include "train_fixtures.h"

namespace tarvelo::trainplugin {
namespace {

class LegacyControllerTest : public ::testing::Test {
 protected:
  LegacyControllerTest() {
    engine_ = simulation::testing::make_engine();
    engine_.engine->has_brakes_library = 1;
    engine_.engine->br_395id1 = 0;
    engine_.engine->br_kkid1 = 1;
    outputs_->received = true;
    outputs_->units.resize(1);
    dllhost::UnitOutput& u = outputs_->units[0];
    u.dll_ready = true;
    u.block.force = 1000;
    u.block.power = -1;
    u.block.shared_value = -1;
    u.block.independent_target = -1;
    u.block.flags = 1;
    u.block.sanding = 1;
    u.block.release = 2;
    u.block.equalising_pressure = 5;
    u.controls.resize(2, dllhost::ControlRecord{});
    in_.brake_pipe = 5;
    in_.main_reservoir = 8;
    in_.wagon = &engine_;
    in_.scripted_air = true;
  }
  std::unique_ptr<simulation::LocomotiveController> controller(std::uint64_t unit = 0,
                                                               CabBrakeTables tables = {}) {
    return make_legacy_controller(outputs_, unit, air_, std::move(tables));
  }
  dllhost::UnitOutput& unit() { return outputs_->units[0]; }
  simulation::ControllerOutputs step(simulation::LocomotiveController& c, float dt = 0.05f) {
    simulation::ControllerOutputs out;
    c.update(dt, in_, out);
    return out;
  }

  formats::WagonDefinition engine_;
  std::shared_ptr<LegacyConsist::Outputs> outputs_ = std::make_shared<LegacyConsist::Outputs>();
  std::shared_ptr<DllAirSetting> air_ = std::make_shared<DllAirSetting>();
  simulation::LocomotiveInputs in_;
};

bool is_default(const simulation::ControllerOutputs& o) {
  return o.force == 0 && o.pipe_flow == 0 && o.independent_target == -1 && o.ep_target == -1 &&
         !o.hand_brake_absolute && o.equalising == -1 && !o.emergency && !o.sanding && o.power == -1;
}

TEST_F(LegacyControllerTest, WithoutAValidUnitOutputTheCarGetsTheDefaults) {
  EXPECT_TRUE(is_default(step(*controller(LegacyConsist::NO_UNIT))));
  EXPECT_TRUE(is_default(step(*controller(1))));
  unit().dll_ready = false;
  EXPECT_TRUE(is_default(step(*controller())));
  unit().dll_ready = true;
  outputs_->received = false;
  EXPECT_TRUE(is_default(step(*controller())));
  outputs_->received = true;
  auto kept = controller();
  outputs_.reset();  // the consist went
  EXPECT_TRUE(is_default(step(*kept)));
}

// A DLL that faulted, or a host that ended, leaves no traction and the brake valve in emergency,
// from then on, whatever the outputs say after; the train's own brakes then run.
TEST_F(LegacyControllerTest, AUnitWhoseDllIsOffBrakesInEmergencyForGood) {
  const struct {
    const char* name;
    bool dll_off, stopped;
  } cases[] = {{"switched off", true, false}, {"host stopped", false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    outputs_->received = !c.stopped;
    unit().dll_ready = !c.dll_off;
    unit().dll_off = c.dll_off;
    outputs_->stopped = c.stopped;
    outputs_->ran = {true};
    auto driver = controller();
    EXPECT_TRUE(driver->controls_brakes());  // before its first update: mode 0 is the DLL's
    for (int i = 0; i < 2; ++i) {
      const simulation::ControllerOutputs out = step(*driver);
      EXPECT_EQ(out.force, 0);
      EXPECT_TRUE(out.emergency);
      EXPECT_LT(out.pipe_flow, 0);  // the valve vents the pipe
      EXPECT_EQ(out.valve_flags[0] & 1, 1);
      EXPECT_FALSE(driver->controls_brakes());
      // A reply after it that looks healthy does not bring the DLL back.
      unit().dll_ready = true;
      unit().dll_off = false;
      outputs_->stopped = false;
      outputs_->received = true;
    }
    outputs_.reset();  // the consist went: still braked
    EXPECT_TRUE(step(*driver).emergency);
    outputs_ = std::make_shared<LegacyConsist::Outputs>();
    outputs_->units.resize(1);
  }
  // A unit whose DLL never ran (refused at its load, say) is left alone: it neither pulls nor brakes.
  unit().dll_ready = false;
  unit().dll_off = true;
  outputs_->received = true;
  outputs_->ran = {false};
  auto never_ran = controller();
  EXPECT_TRUE(is_default(step(*never_ran)));
  EXPECT_TRUE(never_ran->controls_brakes());
}

TEST_F(LegacyControllerTest, ModeZeroCopiesTheBlockAndRunsTheBrakes) {
  unit().block.counter_step = std::numeric_limits<float>::quiet_NaN();
  unit().block.power = std::numeric_limits<float>::infinity();
  unit().block.equalising_pressure = 4;
  unit().loco_flags = 1;
  auto c = controller();
  const auto out = step(*c);
  EXPECT_TRUE(c->controls_brakes());
  EXPECT_EQ(out.force, 1000.0f);
  EXPECT_EQ(out.dynamic_brake, 0.0f);  // not a number: the default
  EXPECT_EQ(out.power, -1.0f);
  EXPECT_TRUE(out.hand_brake_absolute);
  EXPECT_TRUE(out.sanding);
  EXPECT_FALSE(out.release_brake);
  EXPECT_TRUE(out.release_independent);
  EXPECT_EQ(out.equalising, -1.0f);
  EXPECT_FALSE(out.emergency);
}

TEST_F(LegacyControllerTest, TheAirModesFollowTheDllsReservoirAndTellItsEmergencies) {
  struct Case {
    const char* what;
    std::uint32_t loco_flags;
    float brake_pipe;
    float er_before;  // a step before, when not negative
    float er;
    float pipe_rate;
    float dt;
    bool emergency;
    float equalising;
  };
  const Case cases[] = {
      {"vents faster than its reservoir", 0, 5, -1, 5, -0.7f, 0.05f, true, -1},
      {"follows its own reservoir down", 0, 5, -1, 4.5f, -0.7f, 0.05f, false, -1},
      {"a reservoir falling fast", 0, 5, 5, 4.5f, -0.7f, 0.05f, true, -1},
      {"dt 0 gives no rate", 0, 5, 5, 4.5f, -0.7f, 0, false, -1},
      {"its own valve, reservoir empty", 1, 5, -1, 0.3f, -0.7f, 0.05f, true, -1},
      {"its own valve sets the target", 1, 5, -1, 4.5f, -0.7f, 0.05f, false, 4.5f},
      {"slow venting is no emergency", 0, 5, -1, 5, -0.5f, 0.05f, false, -1},
  };
  air_->mode = 1;
  in_.main_reservoir = 7;  // the compressor's governor switches on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto controller = this->controller();
    EXPECT_FALSE(controller->controls_brakes());
    unit().loco_flags = c.loco_flags;
    unit().block.pipe_rate = c.pipe_rate;
    in_.brake_pipe = c.brake_pipe;
    if (c.er_before >= 0) {
      unit().block.equalising_pressure = c.er_before;
      step(*controller, c.dt);
    }
    unit().block.equalising_pressure = c.er;
    const auto out = step(*controller, c.dt);
    EXPECT_EQ(out.emergency, c.emergency);
    EXPECT_EQ(out.equalising, c.equalising);
    EXPECT_GT(out.compressor_rate, 0.0f);
  }
  // Without the scripted air brake the DLL's values stand.
  in_.scripted_air = false;
  const auto out = step(*controller());
  EXPECT_EQ(out.compressor_rate, 0.0f);
  EXPECT_FALSE(out.emergency);
}

TEST_F(LegacyControllerTest, ModeTwoRunsTheDriversValveFromTheCabSwitches) {
  air_->mode = 2;
  unit().loco_flags = 1;
  unit().block.equalising_pressure = 0;
  in_.brake_pipe = 6;
  CabBrakeTables tables;
  tables.combined_modes = {0, 1, 2};
  // No valve labels and no charging pressure: the train position, 5.0, started from the smaller
  // of it and the pipe.
  auto plain = controller(0, tables);
  EXPECT_NEAR(step(*plain).equalising, 5.0f, 0.05f);

  struct Case {
    std::int32_t valve;
    std::int32_t combined;
    bool emergency;
    bool target;
  };
  const Case cases[] = {
      {6, 0, true, true},    // the valve's emergency position
      {1, 2, true, true},    // the combined valve's
      {6, 1, false, false},  // double traction: no target and no emergency of its own
  };
  for (const Case& c : cases) {
    auto controller = this->controller(0, tables);
    unit().controls[0].settled = c.valve;
    unit().controls[1].settled = c.combined;
    const auto out = step(*controller);
    EXPECT_EQ(out.emergency, c.emergency) << c.valve << " " << c.combined;
    EXPECT_EQ(out.equalising >= 0, c.target) << c.valve << " " << c.combined;
  }

  // A car without an engine falls back to mode 1.
  formats::WagonDefinition wagon = simulation::testing::make_wagon();
  in_.wagon = &wagon;
  unit().block.equalising_pressure = 4.8f;
  EXPECT_EQ(step(*controller(0, tables)).equalising, 4.8f);
}

TEST(CabBrakeTablesRead, WithoutAValveTableTheStateIsThePosition) {
  formats::EngineDefinition brakes;
  brakes.br_395id1 = 0;
  brakes.br_redid1 = 1;
  brakes.br_367id1 = 2;
  brakes.br_367oppol = 1;
  const CabBrakeTables tables{{}, {0, 5.5f}, {}};
  const CabBrakeReading start{3, 3, 4.0f, 0, false};
  struct Case {
    std::int32_t valve, reducer, v367;
    CabBrakeReading reading;
  };
  const Case cases[] = {
      {0, 1, 1, {0, 0, 5.5f, 0, false}},
      {6, 0, 0, {6, 6, 4.0f, 0, true}},
      {7, 5, -1, {3, 7, 4.0f, 0, false}},  // past the positions: the state only
  };
  for (const Case& c : cases) {
    const dllhost::ControlRecord controls[] = {
        {c.valve, 0, 0, 0, 0}, {c.reducer, 0, 0, 0, 0}, {c.v367, 0, 0, 0, 0}};
    EXPECT_EQ(tables.read(brakes, controls, start), c.reading) << c.valve;
  }
  EXPECT_EQ(tables.read(brakes, {}, start), start);
}

}  // namespace
}  // namespace tarvelo::trainplugin
