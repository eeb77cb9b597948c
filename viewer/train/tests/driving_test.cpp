// The driven train's controls where the probe cannot reach: sounds without a driven car, doors
// on turned cars, the engineer's mass, the start view with a cab or a start place, traffic
// parameters on a train without engines and a plug-in name that leaves the content, and the
// mouse in the cab: plug-in notches, DLL drags and the cab views' sound events.
#include <gmock/gmock.h>

#include <chrono>
#include <cmath>
#include <iostream>
#include <limits>
#include <sstream>
#include <thread>

#include "tarvelo/test_support/paths.h"
#include "tarvelo/trainplugin/plugin/native_locomotive.h"
#include "tarvelo/viewer/shell/text/text_table.h"
#include "tarvelo/viewer/train/cabs/cab_geometry.h"
#include "tarvelo/viewer/train/dlls/legacy_dlls.h"
#include "train_keys.h"
#include "train_view_fixture.h"

namespace tarvelo::viewer::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Standard output while `run` runs.
template <class F>
std::string printed(F&& run) {
  std::ostringstream out;
  std::streambuf* old = std::cout.rdbuf(out.rdbuf());
  run();
  std::cout.rdbuf(old);
  return out.str();
}

TEST(DrivingKeys, WithoutADrivenCarTheKeysSoundOnTheKeyboardLocomotiveAndOtherEventsNowhere) {
  DemoView demo;
  TrainModel& view = *demo.view;
  demo.place("Demo_Goods", 300, kRoleDriven);
  view.cabs.set_driven_car_for_tests(-1);
  view.queue_sound_event(20, false);
  for (const auto& car : view.player_unit().cars) EXPECT_THAT(car.pending_events, IsEmpty());
  SceneInput horn = testing::keys_of({TrainAction::horn, TrainAction::bell});
  view.handle_toggle_keys(horn);
  EXPECT_THAT(view.player_unit().cars[0].pending_events, ElementsAre(8u, 10u));
  EXPECT_THAT(view.player_unit().cars[0].cab_events, ElementsAre(8u, 10u));
  EXPECT_THAT(view.player_unit().cars[1].pending_events, IsEmpty());
  // With the flag, every engine hears it, and only the driven car's cab.
  view.cabs.set_driven_car_for_tests(1);
  view.queue_sound_event(20, true);
  EXPECT_THAT(view.player_unit().cars[0].pending_events, ElementsAre(8u, 10u, 20u));
  EXPECT_THAT(view.player_unit().cars[0].cab_events, ElementsAre(8u, 10u));
  EXPECT_THAT(view.player_unit().cars[1].cab_events, ElementsAre(20u));
}

TEST(DrivingKeys, DoorsSoundOnTheCarsWhoseSideFacesTheWayTheDriverMeans) {
  set_language(1);
  DemoView demo;
  TrainModel& view = *demo.view;
  demo.place("Demo_Goods", 300, kRoleDriven);
  auto& cars = view.player_unit().cars;
  ASSERT_EQ(cars.size(), 5u);
  // Car 1 runs turned round: its right is the driver's left.
  const struct {
    std::uint8_t side;
    bool flipped;
    bool sounds;
  } layout[] = {{1, false, true}, {2, true, true}, {2, false, false}, {1, true, false}, {1, false, true}};
  for (std::size_t i = 0; i < cars.size(); ++i) {
    cars[i].details.door_sides = {layout[i].side};
    cars[i].flipped = layout[i].flipped;
  }
  SceneInput right = testing::keys_of({TrainAction::right_doors});
  view.handle_toggle_keys(right);
  view.handle_toggle_keys(right);
  for (std::size_t i = 0; i < cars.size(); ++i) {
    if (layout[i].sounds)
      EXPECT_THAT(cars[i].pending_events, ElementsAre(48u, 49u)) << i;
    else
      EXPECT_THAT(cars[i].pending_events, IsEmpty()) << i;
  }
  EXPECT_EQ(view.windows.message(), "right doors shut");
}

TEST(DrivingKeys, TheEngineerMassCountsOnlyWhenTheTrainSwingsAsOneBody) {
  DemoView demo;
  TrainModel& view = *demo.view;
  demo.place("Demo_Goods", 300, kRoleDriven);
  const auto& unit = view.player_unit();
  const std::pair<const char*, float> cases[] = {
      {"", 0.5f},
      {"engineer.mass = 120\n", 0.6667f},
      // None, less or no number would stop or turn the sway round: the 90 kg stay.
      {"engineer.mass = 0\n", 0.5f},
      {"engineer.mass = -30\n", 0.5f},
      {"engineer.mass = nan\n", 0.5f},
      {"engineer.mass = inf\n", 0.5f},
      {"engineer.mass = 1e99\n", 0.5f},
  };
  for (const auto& [config, factor] : cases) {
    view.settings.set_rts_config(config);
    unit.train->set_body_motion(1);
    EXPECT_NEAR(view.engineer_mass_factor(unit), factor, 1e-4) << config;
    unit.train->set_body_motion(0);
    EXPECT_EQ(view.engineer_mass_factor(unit), 1.0f) << config;
  }
}

TEST(StartView, ACabStandsTheEngineerInItAndAStartPlaceLooksAtTheTrain) {
  DemoView demo;
  TrainModel& view = *demo.view;
  demo.place("Demo_Goods", 300, kRoleDriven);
  auto cab = std::make_unique<CabView>();
  cab->standing_places = {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 2.0f}};
  view.cabs.set_driven_for_tests(std::move(cab));
  view.cabs.set_driven_car_for_tests(0);
  ViewerCamera camera;
  view.player_start.set_spawn_for_tests(1);
  EXPECT_EQ(printed([&] { view.apply_start_view(camera); }),
            "start: cab, engineer on foot by chair 1 of car 1\n");
  EXPECT_EQ(view.player_start.spawn(), 0);
  EXPECT_EQ(view.engineer.state().mode, kEngineerStanding);
  EXPECT_FALSE(camera.flying);

  // From 40 m east of the head the player looks west at it, on foot at the place: on the demo's
  // ground, level with the line there.
  const glm::vec3 head = view.to_local(view.player_unit().current_positions[0][0].position());
  formats::RoutePosition place;
  place.x = head.x - 40.0;
  place.y = head.y;
  place.z = head.z;
  view.player_start.set_place_for_tests(place);
  view.player_start.set_spawn_for_tests(4);
  EXPECT_EQ(printed([&] { view.apply_start_view(camera); }),
            "start: position, engineer outside, eye 40.042 m from the train's head, 1.83325 m above it\n");
  EXPECT_EQ(view.engineer.state().mode, kEngineerOnGround);
  EXPECT_TRUE(camera.flying);
  EXPECT_NEAR(camera.yaw, -1.5708f, 1e-3);
  EXPECT_NEAR(camera.pitch, 0.0f, 1e-6);
  EXPECT_NEAR(glm::length(camera.target - camera.fly_position), camera.distance, 1e-3);
  // Applied once: nothing is due until a mode is set again, and a mode beyond them does nothing.
  for (std::uint8_t mode : std::initializer_list<std::uint8_t>{0, 5}) {
    view.player_start.set_spawn_for_tests(mode);
    EXPECT_EQ(printed([&] { view.apply_start_view(camera); }), "") << int(mode);
  }
}

// New controls after a change of the train keep the handles where the player left them; a train
// with fewer notches than the notch held clamps it to its own top notch.
TEST(Controllers, TheHandlesSurviveAChangeOfTrainAndTheNotchIsClampedToItsNotches) {
  DemoView demo;
  TrainModel& view = *demo.view;
  demo.place("Demo_Goods", 300, kRoleDriven);
  view.attach_driver_controls(nullptr);
  ASSERT_TRUE(view.keyboard.handles());
  const std::uint32_t notches = view.keyboard.handles()->notch_count;
  const auto* before = view.keyboard.handles();
  view.keyboard.handles_for_tests()->notch_count = notches + 20;
  view.keyboard.handles_for_tests()->notch = notches + 12;
  view.keyboard.handles_for_tests()->valve_position = 3;
  view.keyboard.handles_for_tests()->independent = 2.5f;
  view.keyboard.handles_for_tests()->reverser = -1;
  view.attach_driver_controls(nullptr);
  ASSERT_TRUE(view.keyboard.handles());
  EXPECT_NE(view.keyboard.handles(), before);
  EXPECT_EQ(view.keyboard.handles()->notch_count, notches);
  EXPECT_EQ(view.keyboard.handles()->notch, notches);
  EXPECT_EQ(view.keyboard.handles()->valve_position, 3);
  EXPECT_EQ(view.keyboard.handles()->independent, 2.5f);
  EXPECT_EQ(view.keyboard.handles()->reverser, -1);
}

TEST(Controllers, SavedTrafficParametersDriveATrainOfWagonsAndNothingDrivesItWithout) {
  DemoView demo;
  TrainModel& view = *demo.view;
  const std::filesystem::path file = demo_root().folder() / "wagons" / "Wagons.con";
  test_support::write_file(file, consist_text("Wagons", {{"DemoBoxcar", "DemoBoxcar", false, 1}}));
  demo.place("Demo_Goods", 300, kRoleDriven);
  demo.place(file.string(), 500);
  TrainModel::Unit& wagons = view.units[1];
  wagons.role = kRoleAi;
  EXPECT_EQ(printed([&] { view.attach_controllers(wagons); }), wagons.name + ": not traffic: no engine\n");
  EXPECT_EQ(wagons.role, kRoleStanding);
  wagons.role = kRoleAi;
  wagons.driver_parameters = simulation::TrafficParams{};
  EXPECT_EQ(printed([&] { view.attach_controllers(wagons); }), "");
  EXPECT_EQ(wagons.role, kRoleAi);
  EXPECT_TRUE(wagons.traffic_driver);
  EXPECT_TRUE(wagons.train->traffic_driven());
}

TEST(Controllers, APluginNameThatLeavesTheContentIsNotFoundAndTheKeyboardDrives) {
  set_language(1);
  DemoView demo;
  TrainModel& view = *demo.view;
  demo.place("Demo_Goods", 300, kRoleDriven);
  view.cabs.set_driven_car_for_tests(0);
  formats::WagonDefinition* engine = nullptr;
  for (auto& stored : view.consists.definitions_for_tests())
    if (stored.get() == view.player_unit().cars[0].definition) engine = stored.get();
  ASSERT_TRUE(engine && engine->engine);
  for (const char* name : {"../../../../../../etc/plugin.so", "missing.so"}) {
    engine->engine->train_plugin = name;
    view.attach_native();
    EXPECT_EQ(view.windows.message(), std::string("native plugin ") + name + ": not found");
    EXPECT_FALSE(view.plugin.present());
    EXPECT_EQ(view.plugin.car(), -1);
    EXPECT_TRUE(view.player_unit().train->state().controllers[0]) << name;
  }
}

// The engine's own plug-in, found beside its file: it drives the car, and the keyboard's toggle
// keys leave the train to it; a second attach keeps the plug-in it has.
// A copy of the demo with the fake plug-in beside DemoLoco's engine file.
const std::filesystem::path& plugin_root() {
  static const std::filesystem::path root = [] {
    const std::filesystem::path copy = demo_root().copy("plugin");
    std::filesystem::copy_file(test_support::built(TARVELO_FAKE_PLUGIN),
                               copy / "TRAINS/TRAINSET/DemoLoco/fake.so");
    return copy;
  }();
  return root;
}

// The goods train driven, its engine naming the fake plug-in, attached; with `cab` as the driven
// cab, whose switches the plug-in then sees.
void drive_with_plugin(TrainModel& view, DemoView& demo, std::unique_ptr<CabView> cab = nullptr) {
  demo.place("Demo_Goods", 300, kRoleDriven);
  if (cab) view.cabs.set_driven_for_tests(std::move(cab));
  formats::WagonDefinition* engine = nullptr;
  for (auto& stored : view.consists.definitions_for_tests())
    if (stored.get() == view.player_unit().cars[0].definition) engine = stored.get();
  ASSERT_TRUE(engine && engine->engine);
  engine->engine->train_plugin = "fake.so";
  view.cabs.set_driven_car_for_tests(0);
  view.attach_native();
}

TEST(Controllers, ANativePluginBesideTheEngineDrivesTheDrivenCar) {
  DemoView demo(plugin_root());
  TrainModel& view = *demo.view;
  drive_with_plugin(view, demo);
  ASSERT_TRUE(view.plugin.present()) << view.windows.message();
  EXPECT_EQ(view.plugin.car(), 0);
  const auto& controllers = view.player_unit().train->state().controllers;
  ASSERT_TRUE(controllers[0]);
  EXPECT_FALSE(dynamic_cast<const simulation::KeyboardController*>(controllers[0].get()));
  const auto* plugin = view.plugin.plugin();
  view.attach_native();
  EXPECT_EQ(view.plugin.plugin(), plugin);
  SceneInput horn = testing::keys_of({TrainAction::horn});
  view.handle_toggle_keys(horn);
  EXPECT_FALSE(view.toggles.horn());
  EXPECT_THAT(view.player_unit().cars[0].pending_events, IsEmpty());
  // No longer driven: the plug-in goes.
  view.player_unit().role = kRoleStanding;
  view.attach_native();
  EXPECT_FALSE(view.plugin.present());
  EXPECT_EQ(view.plugin.car(), -1);
}

// Clicking a plug-in's cab control walks it up to its top notch, then back down; the wheel steps
// it within its notches, and a change the plug-in refuses says so and leaves the value.
TEST(CabInput, APluginControlClickedWalksUpAndDownItsNotches) {
  DemoView demo(plugin_root());
  TrainModel& view = *demo.view;
  auto cab = std::make_unique<CabView>();
  for (const auto& [id, states] : {std::pair{1, 2}, std::pair{2, 5}, std::pair{4, 3}}) {
    formats::InteriorDetails::Switch control;
    control.id = id;
    control.name = "C" + std::to_string(id);
    control.state_count = states;
    cab->interior.switches.push_back(control);
  }
  drive_with_plugin(view, demo, std::move(cab));
  ASSERT_TRUE(view.plugin.present()) << view.windows.message();
  const auto target = [&view](std::uint32_t index) {
    return view.plugin.plugin_for_tests()->controls()[index].target;
  };

  std::vector<float> clicks;
  for (int i = 0; i < 4; ++i) {
    view.step_plugin_parameter(1, 0);
    clicks.push_back(target(1));
  }
  EXPECT_THAT(clicks, ElementsAre(1, 0, 1, 0));

  // Clicks walk five notches up to the top and back down; the wheel stays within them.
  clicks.clear();
  for (int i = 0; i < 6; ++i) {
    view.step_plugin_parameter(2, 0);
    clicks.push_back(target(2));
  }
  EXPECT_THAT(clicks, ElementsAre(1, 2, 3, 4, 3, 2));
  for (int i = 0; i < 6; ++i) view.step_plugin_parameter(2, 1);
  EXPECT_EQ(target(2), 4);
  for (int i = 0; i < 6; ++i) view.step_plugin_parameter(2, -1);
  EXPECT_EQ(target(2), 0);

  view.windows.show_message({});
  view.step_plugin_parameter(4, 1);
  EXPECT_EQ(target(4), 0);
  EXPECT_EQ(view.windows.message(), tr("the locomotive refuses that"));
  view.windows.show_message({});
  view.step_plugin_parameter(99, 1);
  EXPECT_EQ(view.windows.message(), "");
}

// A DLL drag follows the cursor while the button is held and does nothing else that frame; the
// release ends it before the cab looks under the cursor again.
TEST(CabInput, ReleasingTheButtonEndsADllDragFirst) {
  DemoView demo;
  TrainModel& view = *demo.view;
  demo.place("Demo_Goods", 300, kRoleDriven);
  view.dlls.install_for_tests(std::make_unique<LegacyDlls>());
  view.dlls.set_for_tests()->drag = LegacyDlls::SwitchDrag{-1, 1, 0, 1, 0, 1};
  view.cab_pointer.hover_for_tests(CabPick{false, 0, 0.0f, true});
  const glm::vec3 eye(0.0f);
  const std::optional<glm::vec3> ray = glm::vec3(0, 0, -1);
  view.handle_cab_input(eye, ray, false, false, 0, false, {12, 7}, true);
  EXPECT_TRUE(view.dlls.set()->drag);
  EXPECT_EQ(view.cab_pointer.drag_cursor(), glm::vec2(12, 7));
  EXPECT_NE(view.cab_pointer.hovered(), nullptr) << "a drag frame looks at nothing else";
  view.handle_cab_input(eye, ray, false, false, 0, true, {14, 7}, false);
  EXPECT_FALSE(view.dlls.set()->drag);
  EXPECT_EQ(view.cab_pointer.hovered(), nullptr);
}

// The cab views' events reach their cars' own, cab and aux queues; those of a cached cab whose car
// has gone are dropped.
TEST(CabEvents, EachCabsEventsReachItsCarAndAGoneCarsAreDropped) {
  DemoView demo;
  TrainModel& view = *demo.view;
  demo.place("Demo_Goods", 300, kRoleDriven);
  view.cabs.set_driven_car_for_tests(0);
  view.cabs.set_driven_for_tests(std::make_unique<CabView>());
  view.cabs.driven()->events = {48, 49};
  auto& first = view.player_unit().cars;
  first[0].aux_sound_entries = {{2}, {0}};
  first[0].aux_events.resize(4);
  const auto cached = [&view](std::uint32_t id, std::vector<std::uint32_t> events) {
    view.cabs.keep(id, std::make_unique<CabView>());
    view.cabs.kept(id)->events = std::move(events);
  };
  first[2].aux_sound_entries = {{1}};
  cached(first[2].id, {5});
  cached(999999, {7});

  view.deliver_cab_events();
  EXPECT_THAT(first[0].pending_events, ElementsAre(48u, 49u));
  EXPECT_THAT(first[0].cab_events, ElementsAre(48u, 49u));
  ASSERT_EQ(first[0].aux_events.size(), 4u) << "the aux lists never shrink";
  for (const auto& list : first[0].aux_events) EXPECT_THAT(list, ElementsAre(48u, 49u));
  EXPECT_THAT(first[2].pending_events, ElementsAre(5u));
  EXPECT_THAT(first[2].aux_events, ElementsAre(ElementsAre(5u), ElementsAre(5u)));
  EXPECT_THAT(first[1].pending_events, IsEmpty());
  EXPECT_THAT(view.cabs.kept(999999)->events, IsEmpty());
  EXPECT_THAT(view.cabs.driven()->events, IsEmpty());
}

// The demo engine's own cab with the engineer seated, its geometry and shape in place, and the
// cab's frame standing for the world.
CabView* seat_in_demo_cab(TrainModel& view, DemoView& demo) {
  demo.place("Demo_Goods", 300, kRoleDriven);
  view.view_driven_cab();
  CabView* cab = view.cabs.driven();
  if (!cab) return nullptr;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!cab->poll_geometry() && cab->geometry_task.valid() && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  if (!cab->bound && cab->geometry && cab->geometry->shape) cab->bind_shape(*cab->geometry->shape);
  view.cab_pointer.place_cab_for_tests(glm::mat4(1.0f));
  return cab;
}

// A click on a control says what works the train when nothing in the cab can; a wheel step over a
// control that no drag moves leans the seated engineer; a ray or cab placement that is no use
// points at nothing.
TEST(CabInput, TheMouseFindsTheControlUnderItAndSaysWhatWorksIt) {
  set_language(1);
  DemoView demo;
  TrainModel& view = *demo.view;
  CabView* cab = seat_in_demo_cab(view, demo);
  ASSERT_TRUE(cab && cab->geometry);
  ASSERT_EQ(view.engineer.state().mode, kEngineerSeated);
  const glm::vec3 seat = view.engineer.eye_in_cab(*cab);
  const CabView::Point lever = cab->switch_position(0);
  ASSERT_TRUE(lever.valid);
  const glm::vec3 to_lever = lever.point - seat;

  view.handle_cab_input(seat, to_lever, true, false, 0, false, {}, true);
  const CabPick* hovered = view.cab_pointer.hovered();
  ASSERT_NE(hovered, nullptr);
  EXPECT_TRUE(hovered->is_switch);
  EXPECT_EQ(hovered->index, 0u);
  EXPECT_EQ(view.windows.message(),
            "Without a DLL the train is driven with the keys (Home / End, Page Up / Page Down, [ ])");
  view.dlls.install_for_tests(std::make_unique<LegacyDlls>());  // a set that drives no car of this cab
  view.handle_cab_input(seat, to_lever, true, false, 0, false, {}, true);
  EXPECT_EQ(view.windows.message(), "The controls work in the cab you drive from.");
  view.dlls.install_for_tests(nullptr);

  const glm::vec3 horn = cab->switch_position(1).point;
  view.windows.show_message({});
  view.handle_cab_input(seat, horn - seat, false, false, 2, false, {}, false);
  hovered = view.cab_pointer.hovered();
  ASSERT_NE(hovered, nullptr);
  EXPECT_EQ(hovered->index, 1u);
  EXPECT_NEAR(glm::length(view.engineer.state().head_target), 0.16f, 1e-4f);
  EXPECT_EQ(view.windows.message(), "");

  constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
  constexpr float kInf = std::numeric_limits<float>::infinity();
  for (const glm::vec3 ray : {glm::vec3(0.0f), glm::vec3(kNan, 0, 1), glm::vec3(kInf, 0, 0)}) {
    view.handle_cab_input(seat, ray, true, false, 0, false, {}, true);
    EXPECT_EQ(view.cab_pointer.hovered(), nullptr) << ray.x;
  }
  view.cab_pointer.place_cab_for_tests(glm::mat4(0.0f));
  view.handle_cab_input(seat, to_lever, true, false, 0, false, {}, true);
  EXPECT_EQ(view.cab_pointer.hovered(), nullptr) << "a cab placement that cannot be inverted";
}

}  // namespace
}  // namespace tarvelo::viewer::testing
