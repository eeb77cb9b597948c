// The native plug-in as the view drives it, with the fake plug-in the build makes beside the demo
// engine: the cab keys step its controls, its sound triggers and messages reach the driven car,
// its pantographs rise, its cab record holds only what a cab can show, the status line names it
// and the scene's cab switches reach it.
#include <gmock/gmock.h>

#include <cmath>

#include "frame/frame_fixture.h"
#include "tarvelo/dllhost/outputs.h"
#include "tarvelo/test_support/paths.h"
#include "tarvelo/trainplugin/plugin/native_locomotive.h"
#include "tarvelo/viewer/train/scene/scene_trains_adapter.h"

namespace tarvelo::viewer::testing {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr std::int32_t kKeyA = 65, kKeyD = 68, kKeyH = 72;
constexpr std::uint32_t kReachPoint = 0x40000;

const std::filesystem::path& plugin_root() {
  static const std::filesystem::path root = [] {
    const std::filesystem::path copy = demo_root().copy("native-plugin");
    std::filesystem::copy_file(test_support::built(TARVELO_FAKE_PLUGIN),
                               copy / "TRAINS/TRAINSET/DemoLoco/fake.so");
    return copy;
  }();
  return root;
}

formats::InteriorDetails::Switch control(std::int32_t id, const std::string& name, std::int32_t states,
                                         std::vector<std::string> keys = {}) {
  formats::InteriorDetails::Switch s;
  s.id = id;
  s.name = name;
  s.state_count = states;
  s.assign_keys = std::move(keys);
  return s;
}

// The goods train driven by the fake plug-in from a cab of the test's own: the throttle (id 1,
// three notches, "D" up and "A" down), a horn in reach only of its own place (id 2, Shift+H) and
// a gauge (id 2). The engine parameters are the plug-in's. The engine's definition, or null.
formats::WagonDefinition* drive_with_fake(TrainModel& view,
                                          std::vector<formats::LocomotiveLibrary::Entry> parameters) {
  EXPECT_EQ(view.place_consist("Demo_Goods", {2, 300, true}, kRoleDriven), "");
  if (view.units.empty()) return nullptr;
  formats::WagonDefinition* engine = nullptr;
  for (auto& stored : view.consists.definitions_for_tests())
    if (stored.get() == view.player_unit().cars[0].definition) engine = stored.get();
  EXPECT_TRUE(engine && engine->engine);
  if (!engine || !engine->engine) return nullptr;
  engine->engine->train_plugin = "fake.so";
  engine->engine->engine_parameters = std::move(parameters);
  auto cab = std::make_unique<CabView>();
  cab->interior.switches.push_back(control(1, "THROTTLE", 3, {"d", "a"}));
  formats::InteriorDetails::Switch horn = control(2, "HORN", 2, {"shift+h"});
  horn.flags = kReachPoint;
  horn.radius = 0.5f;
  cab->interior.switches.push_back(horn);
  formats::InteriorDetails::Display gauge;
  gauge.id = 2;
  gauge.name = "GAUGE";
  gauge.initial_state = 4;
  cab->interior.displays.push_back(gauge);
  view.cabs.set_driven_for_tests(std::move(cab));
  view.cabs.set_driven_car_for_tests(0);
  view.plugin.set_for_tests(nullptr);
  view.attach_native();
  EXPECT_TRUE(view.plugin.present()) << view.windows.message();
  return engine;
}

struct PluginTrain : FrameView {
  explicit PluginTrain(std::vector<formats::LocomotiveLibrary::Entry> parameters = {})
      : FrameView(plugin_root()), engine(drive_with_fake(*view, std::move(parameters))) {}

  float target(std::uint32_t index) const {
    return view->plugin.plugin_for_tests()->controls()[index].target;
  }
  // Steps of the view until the plug-in's control has arrived at its target; at most 100.
  void step_until_arrived(std::uint32_t index) {
    for (int i = 0; i < 100; ++i) {
      view->simulation_step(models);
      const trainplugin::PluginControl& c = view->plugin.plugin_for_tests()->controls()[index];
      if (c.value == c.target) return;
    }
    ADD_FAILURE() << "control " << index << " never arrived";
  }

  formats::WagonDefinition* engine = nullptr;
};

KeyEvent press(std::int32_t key, bool shift = false) { return {key, true, shift, false, false}; }

TEST(NativePluginKeys, TheCabKeysStepThePluginsControlsWithinTheirNotchesInReachOnly) {
  PluginTrain t;
  TrainModel& view = *t.view;
  ASSERT_TRUE(view.plugin.present());
  // Through the frame: the engineer is off, so the keys are live.
  SceneInput up;
  up.key_events = {press(kKeyD)};
  t.frame(0.0f, up);
  EXPECT_EQ(t.target(1), 1.0f);

  const struct {
    std::vector<KeyEvent> events;
    float throttle;
  } cases[] = {
      {{press(kKeyD)}, 2.0f},
      {{press(kKeyD)}, 2.0f},  // the top notch
      {{{kKeyD, false, false, false, false}}, 2.0f},
      {{press(kKeyA)}, 1.0f},
      {{press(kKeyD, true)}, 1.0f},  // Shift+D is no key of the cab
      {{press(kKeyA), press(kKeyA), press(kKeyA)}, 0.0f},
  };
  for (const auto& c : cases) {
    view.plugin.keys(view, c.events);
    EXPECT_EQ(t.target(1), c.throttle);
  }

  // The horn's key works only within its reach of the seated engineer.
  view.engineer.state_for_tests().mode = kEngineerSeated;
  view.drawing.place_cab_for_tests(glm::mat4(1.0f));
  view.frame.set_eye_for_tests(glm::vec3(0.0f, 0.0f, 3.0f));
  view.plugin.keys(view, std::vector<KeyEvent>{press(kKeyH, true)});
  EXPECT_EQ(t.target(2), 0.0f);
  view.frame.set_eye_for_tests(glm::vec3(0.0f, 0.0f, 0.3f));
  view.plugin.keys(view, std::vector<KeyEvent>{press(kKeyH, true)});
  EXPECT_EQ(t.target(2), 1.0f);
}

TEST(NativePluginOutputs, ItsTriggersAndMessagesReachTheDrivenCarAndItDrivesTheTrain) {
  PluginTrain t({{"pull", 80000.0f, ""}});
  TrainModel& view = *t.view;
  ASSERT_TRUE(view.plugin.present());
  EXPECT_THAT(view.status_line(), HasSubstr("; native plugin 'fake plugin' on car 1;"));
  view.step_plugin_parameter(1, 1);
  t.step_until_arrived(1);
  // The fake plug-in tells the arrival, and sounds it on the cab and on the car.
  const TrainModel::Car& car = view.player_unit().cars[0];
  EXPECT_THAT(car.pending_events, Contains(101u));
  EXPECT_THAT(car.cab_events, Contains(1u));
  EXPECT_EQ(view.windows.message(), "switched 1 from 0.000");
  EXPECT_TRUE(view.plugin.plugin_for_tests()->take_values(false).empty()) << "taken by the step";

  double speed = 0;
  for (int i = 0; i < 200 && std::abs(speed) < 0.5; ++i) {
    view.simulation_step(t.models);
    speed = first_car_speed(*view.player_unit().train);
  }
  EXPECT_GE(std::abs(speed), 0.5) << "the plug-in's pull moves the train";
}

TEST(NativePluginOutputs, ItsPantographBitsRaiseThePantographsWithTheirSounds) {
  PluginTrain t({{"pantographs", 2.0f, ""}});
  TrainModel& view = *t.view;
  ASSERT_TRUE(view.plugin.present());
  t.engine->engine->type = 0;  // electric
  view.simulation_step(t.models);
  view.update_pantographs(0.05f);
  const TrainModel::Car& car = view.player_unit().cars[0];
  EXPECT_EQ(car.pantograph_bits, 2);
  EXPECT_THAT(car.pending_events, Contains(66u));
  EXPECT_THAT(car.pending_events, Not(Contains(45u)));
  EXPECT_THAT(car.cab_events, Contains(66u));
  EXPECT_EQ(view.raised_pantographs(0, 0), 2);
  EXPECT_THAT(view.status_line(), HasSubstr("car 1 panto 0x2 "));
}

// A plug-in may set its controls anywhere and its gauges to NaN: the cab record holds whole
// notches within each control's count and gauges on their dials.
TEST(NativePluginCabRecord, HoldsWholeNotchesWithinTheCountAndNoNaN) {
  PluginTrain t;
  TrainModel& view = *t.view;
  ASSERT_TRUE(view.plugin.present());
  EXPECT_EQ(view.dll_cab_record(0), nullptr) << "none before the first frame";
  const struct {
    float asked;
    std::int32_t notch;
    float position;
  } cases[] = {{1.4f, 1, 1.4f}, {1.6f, 2, 1.6f}, {-2.0f, 0, 0.0f}, {5.0f, 2, 2.0f}};
  for (const auto& c : cases) {
    ASSERT_TRUE(view.plugin.plugin_for_tests()->set_parameter(1, c.asked));
    t.step_until_arrived(1);
    view.refresh_plugin_cab_record();
    const dllhost::UnitOutput* record = view.dll_cab_record(0);
    ASSERT_TRUE(record);
    ASSERT_GT(record->controls.size(), 1u);
    EXPECT_EQ(record->controls[1].settled, c.notch) << c.asked;
    EXPECT_EQ(record->controls[1].commanded, c.notch) << c.asked;
    EXPECT_FLOAT_EQ(record->controls[1].position, c.position) << c.asked;
  }

  // At 9 the fake plug-in sets its throttle to 12 and its gauge to NaN, and its force is infinite.
  ASSERT_TRUE(view.plugin.plugin_for_tests()->set_parameter(1, 9));
  t.step_until_arrived(1);
  view.simulation_step(t.models);
  ASSERT_EQ(view.plugin.plugin_for_tests()->controls()[1].value, 12.0f);
  ASSERT_TRUE(std::isnan(view.plugin.plugin_for_tests()->displays()[2].value));
  view.refresh_plugin_cab_record();
  const dllhost::UnitOutput& record = *view.dll_cab_record(0);
  EXPECT_EQ(record.controls[1].settled, 2);
  EXPECT_FLOAT_EQ(record.controls[1].position, 2.0f);
  ASSERT_GT(record.displays.size(), 2u);
  EXPECT_EQ(record.displays[2].value, 0.0f);
  EXPECT_EQ(record.displays[2].state, 3);
  EXPECT_TRUE(std::isfinite(view.player_unit().train->cars()[0].traction));
  EXPECT_TRUE(record.signal_valid);
  EXPECT_EQ(record.signal_word, 1) << "the lamps show the train's aspect";
  // Each control carries its id, which is its place in the plug-in's list.
  for (std::size_t i = 0; i < record.controls.size(); ++i) EXPECT_EQ(record.controls[i].switch_64, i);
  // The plug-in's flag byte goes with it.
  view.plugin.plugin_for_tests()->set_active(false);
  view.refresh_plugin_cab_record();
  EXPECT_FALSE(view.dll_cab_record(0)->signal_valid);
  view.plugin.plugin_for_tests()->set_active(true);
  view.refresh_plugin_cab_record();
  EXPECT_TRUE(view.dll_cab_record(0)->signal_valid);

  // The plug-in gone, its record goes with it.
  view.player_unit().role = kRoleStanding;
  view.attach_native();
  view.refresh_plugin_cab_record();
  EXPECT_EQ(view.dll_cab_record(0), nullptr);
  EXPECT_THAT(view.status_line(), Not(HasSubstr("native plugin")));
}

TEST(NativePluginScene, TheScenesCabSwitchesMoveThePluginsControlsAndReadItsRecord) {
  DemoView demo(plugin_root());
  const std::unique_ptr<SceneTrains> trains =
      make_scene_trains(demo.vfs, demo.folder, {}, demo.network.get());
  TrainModel& view = *train_model_of(*trains);
  ASSERT_TRUE(drive_with_fake(view, {}));
  EXPECT_EQ(trains->cab_switch_state(1), std::nullopt) << "no record before the first frame";
  trains->set_cab_switch(1, 2);
  EXPECT_EQ(view.plugin.plugin_for_tests()->controls()[1].target, 2.0f);
  renderer::ModelRenderer renderer;
  renderer::ModelLibrary models{&renderer, demo.vfs, {}};
  models.set_model_factory(bare_model);
  for (int i = 0; i < 100 && view.plugin.plugin_for_tests()->controls()[1].value != 2.0f; ++i)
    view.simulation_step(models);
  view.refresh_plugin_cab_record();
  EXPECT_EQ(trains->cab_switch_state(1), (std::pair<std::uint32_t, std::uint32_t>{2, 2}));
  EXPECT_EQ(trains->cab_switch_state(99), std::nullopt);
}

}  // namespace
}  // namespace tarvelo::viewer::testing
