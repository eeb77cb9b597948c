// The driven train's controls where the probe cannot reach: sounds without a driven car, doors
// on turned cars, the engineer's mass, the start view with a cab or a start place, traffic
// parameters on a train without engines and a plug-in name that leaves the content.
#include <gmock/gmock.h>

#include <cmath>
#include <iostream>
#include <limits>
#include <sstream>

#include "tarvelo/test_support/paths.h"
#include "tarvelo/viewer/shell/text_table.h"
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
  TrainView& view = *demo.view;
  demo.place("Demo_Goods", 300, kRoleDriven);
  view.driven_car = -1;
  view.queue_sound_event(20, false);
  for (const auto& car : view.units[0].cars) EXPECT_THAT(car.pending_events, IsEmpty());
  SceneInput horn;
  horn.horn = true;
  horn.whistle_toggle = true;
  view.handle_toggle_keys(horn);
  EXPECT_THAT(view.units[0].cars[0].pending_events, ElementsAre(8u, 10u));
  EXPECT_THAT(view.units[0].cars[0].cab_events, ElementsAre(8u, 10u));
  EXPECT_THAT(view.units[0].cars[1].pending_events, IsEmpty());
  // With the flag, every engine hears it, and only the driven car's cab.
  view.driven_car = 1;
  view.queue_sound_event(20, true);
  EXPECT_THAT(view.units[0].cars[0].pending_events, ElementsAre(8u, 10u, 20u));
  EXPECT_THAT(view.units[0].cars[0].cab_events, ElementsAre(8u, 10u));
  EXPECT_THAT(view.units[0].cars[1].cab_events, ElementsAre(20u));
}

TEST(DrivingKeys, DoorsSoundOnTheCarsWhoseSideFacesTheWayTheDriverMeans) {
  set_language(1);
  DemoView demo;
  TrainView& view = *demo.view;
  demo.place("Demo_Goods", 300, kRoleDriven);
  auto& cars = view.units[0].cars;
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
  SceneInput right;
  right.doors_right = true;
  view.handle_toggle_keys(right);
  view.handle_toggle_keys(right);
  for (std::size_t i = 0; i < cars.size(); ++i) {
    if (layout[i].sounds)
      EXPECT_THAT(cars[i].pending_events, ElementsAre(48u, 49u)) << i;
    else
      EXPECT_THAT(cars[i].pending_events, IsEmpty()) << i;
  }
  EXPECT_EQ(view.status_text, "right doors shut");
}

TEST(DrivingKeys, TheEngineerMassCountsOnlyWhenTheTrainSwingsAsOneBody) {
  DemoView demo;
  TrainView& view = *demo.view;
  demo.place("Demo_Goods", 300, kRoleDriven);
  const auto& unit = view.units[0];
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
    view.rts_config = config;
    unit.train->set_body_motion(1);
    EXPECT_NEAR(view.engineer_mass_factor(unit), factor, 1e-4) << config;
    unit.train->set_body_motion(0);
    EXPECT_EQ(view.engineer_mass_factor(unit), 1.0f) << config;
  }
}

TEST(StartView, ACabStandsTheEngineerInItAndAStartPlaceLooksAtTheTrain) {
  DemoView demo;
  TrainView& view = *demo.view;
  demo.place("Demo_Goods", 300, kRoleDriven);
  auto cab = std::make_unique<CabView>();
  cab->standing_places = {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 2.0f}};
  view.driven_cab = std::move(cab);
  view.driven_car = 0;
  ViewerCamera camera;
  view.spawn = 1;
  EXPECT_EQ(printed([&] { view.apply_start_view(camera); }),
            "start: cab, engineer on foot by chair 1 of car 1\n");
  EXPECT_EQ(view.spawn, 0);
  EXPECT_EQ(view.engineer.mode, kEngineerStanding);
  EXPECT_FALSE(camera.flying);

  // From 40 m east of the head the player looks west at it, on foot at the place.
  const glm::vec3 head = view.to_local(view.units[0].current_positions[0][0].position());
  formats::RoutePosition place;
  place.x = head.x - 40.0;
  place.y = head.y;
  place.z = head.z;
  view.start_place = place;
  view.spawn = 4;
  EXPECT_EQ(printed([&] { view.apply_start_view(camera); }),
            "start: position, engineer outside, eye 40.0409 m from the train's head, 1.81 m above it\n");
  EXPECT_EQ(view.engineer.mode, kEngineerOutside);
  EXPECT_TRUE(camera.flying);
  EXPECT_NEAR(camera.yaw, -1.5708f, 1e-3);
  EXPECT_NEAR(camera.pitch, 0.0f, 1e-6);
  EXPECT_NEAR(glm::length(camera.target - camera.fly_position), camera.distance, 1e-3);
  // Applied once: nothing is due until a mode is set again, and a mode beyond them does nothing.
  for (std::uint8_t mode : {0, 5}) {
    view.spawn = mode;
    EXPECT_EQ(printed([&] { view.apply_start_view(camera); }), "") << int(mode);
  }
}

TEST(Controllers, SavedTrafficParametersDriveATrainOfWagonsAndNothingDrivesItWithout) {
  DemoView demo;
  TrainView& view = *demo.view;
  const std::filesystem::path file = demo_root().folder() / "wagons" / "Wagons.con";
  test_support::write_file(file, consist_text("Wagons", {{"DemoBoxcar", "DemoBoxcar", false, 1}}));
  demo.place("Demo_Goods", 300, kRoleDriven);
  demo.place(file.string(), 500);
  TrainView::Unit& wagons = view.units[1];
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
  TrainView& view = *demo.view;
  demo.place("Demo_Goods", 300, kRoleDriven);
  view.driven_car = 0;
  formats::WagonDefinition* engine = nullptr;
  for (auto& stored : view.wagon_definitions)
    if (stored.get() == view.units[0].cars[0].definition) engine = stored.get();
  ASSERT_TRUE(engine && engine->engine);
  for (const char* name : {"../../../../../../etc/plugin.so", "missing.so"}) {
    engine->engine->train_plugin = name;
    view.attach_native();
    EXPECT_EQ(view.status_text, std::string("native plugin ") + name + ": not found");
    EXPECT_FALSE(view.native_plugin);
    EXPECT_EQ(view.plugin_car, -1);
    EXPECT_TRUE(view.units[0].train->state().controllers[0]) << name;
  }
}

// The engine's own plug-in, found beside its file: it drives the car, and the keyboard's toggle
// keys leave the train to it; a second attach keeps the plug-in it has.
TEST(Controllers, ANativePluginBesideTheEngineDrivesTheDrivenCar) {
  static const std::filesystem::path root = [] {
    const std::filesystem::path copy = demo_root().copy("plugin");
    std::filesystem::copy_file(test_support::built(TARVELO_FAKE_PLUGIN),
                               copy / "TRAINS/TRAINSET/DemoLoco/fake.so");
    return copy;
  }();
  DemoView demo(root);
  TrainView& view = *demo.view;
  demo.place("Demo_Goods", 300, kRoleDriven);
  formats::WagonDefinition* engine = nullptr;
  for (auto& stored : view.wagon_definitions)
    if (stored.get() == view.units[0].cars[0].definition) engine = stored.get();
  ASSERT_TRUE(engine && engine->engine);
  engine->engine->train_plugin = "fake.so";
  view.driven_car = 0;
  view.attach_native();
  ASSERT_TRUE(view.native_plugin) << view.status_text;
  EXPECT_EQ(view.plugin_car, 0);
  const auto& controllers = view.units[0].train->state().controllers;
  ASSERT_TRUE(controllers[0]);
  EXPECT_FALSE(dynamic_cast<const simulation::KeyboardController*>(controllers[0].get()));
  const auto* plugin = view.native_plugin.get();
  view.attach_native();
  EXPECT_EQ(view.native_plugin.get(), plugin);
  SceneInput horn;
  horn.horn = true;
  view.handle_toggle_keys(horn);
  EXPECT_FALSE(view.horn_on);
  EXPECT_THAT(view.units[0].cars[0].pending_events, IsEmpty());
  // No longer driven: the plug-in goes.
  view.units[0].role = kRoleStanding;
  view.attach_native();
  EXPECT_FALSE(view.native_plugin);
  EXPECT_EQ(view.plugin_car, -1);
}

}  // namespace
}  // namespace tarvelo::viewer::testing
