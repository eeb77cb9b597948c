// Whole frames on the demo: the steps and their histories, keys on the handles, the uncoupling
// request and the follow camera.
#include <cmath>
#include <filesystem>
#include <utility>

#include "frame_fixture.h"
#include "tarvelo/viewer/shell/settings/control_settings.h"
#include "tarvelo/viewer/shell/settings/settings_store.h"
#include "tarvelo/viewer/shell/text/text_table.h"
#include "train_keys.h"

namespace tarvelo::viewer {
namespace {

using testing::FrameView;

SceneInput keys(TrainAction action) { return testing::keys_of({action}); }

float front_z(const TrainModel& view) { return view.car_position(view.player_unit(), 0)->front.z; }

TEST(TrainUpdate, StepsMoveTheDrivenTrainAndFramesWithinAStepBlendEvenly) {
  FrameView v;
  ASSERT_NE(v.place("Demo_Goods", 300, kRoleDriven), 0u);
  TrainModel& view = *v.view;
  v.frame(static_cast<float>(kStepSeconds), keys(TrainAction::reverser_forward));
  for (int i = 0; i < 8; ++i) v.frame(static_cast<float>(kStepSeconds), keys(TrainAction::throttle_up));
  for (int i = 0; i < 40; ++i) v.frame(static_cast<float>(kStepSeconds));
  ASSERT_EQ(view.keyboard.handles()->notch, 8u);
  EXPECT_GT(view.player_unit().train->cars()[0].speed, 0.1f);

  // A step is collected over three frames: equal moves, then none while dt is 0.
  v.frame(0.01f);
  const float z0 = front_z(view);
  v.frame(0.01f);
  const float z1 = front_z(view);
  v.frame(0.01f);
  const float z2 = front_z(view);
  EXPECT_GT(z1, z0);  // north is +z
  EXPECT_NEAR(z2 - z1, z1 - z0, 1e-3);
  const float fraction = view.step_fraction();
  v.frame(0.0f);
  EXPECT_EQ(view.step_fraction(), fraction);
  EXPECT_EQ(front_z(view), z2);
}

TEST(TrainUpdate, UncouplingWaitsForAStandingTrainAndACutStartsWithoutBlending) {
  set_language(1);
  FrameView v;
  ASSERT_NE(v.place("Demo_Goods", 300, kRoleDriven), 0u);
  TrainModel& view = *v.view;
  view.player_unit().train->add_speed(0.2f);
  view.requests.ask_uncouple(3);
  v.frame(static_cast<float>(kStepSeconds));
  EXPECT_EQ(view.windows.message(), "stop the train to uncouple");
  EXPECT_EQ(view.units.size(), 1u);

  view.player_unit().train->add_speed(-view.player_unit().train->cars()[0].speed);
  view.requests.ask_uncouple(3);
  v.frame(static_cast<float>(kStepSeconds));
  EXPECT_EQ(view.windows.message(), "uncoupled before car 4 (end cocks closed)");
  ASSERT_EQ(view.units.size(), 2u);
  for (const auto& unit : view.units) {
    EXPECT_EQ(unit.previous_positions.size(), unit.current_positions.size());
    EXPECT_EQ(unit.previous_distances.size(), unit.cars.size());
    EXPECT_EQ(unit.previous_controls.size(), unit.cars.size());
  }

  // Before the first car, or past the last, there is no coupling to open.
  for (const std::uint64_t car : {std::uint64_t{0}, view.player_unit().cars.size(), std::uint64_t{99}}) {
    view.requests.ask_uncouple(car);
    v.frame(static_cast<float>(kStepSeconds));
    EXPECT_EQ(view.windows.message(), "no coupling there") << car;
    EXPECT_EQ(view.units.size(), 2u) << car;
  }
}

TEST(TrainUpdate, DrivingKeysKeepTheirBoundsAndTheReleasePositionSpringsBack) {
  FrameView v;
  ASSERT_NE(v.place("Demo_Goods", 300, kRoleDriven), 0u);
  TrainModel& view = *v.view;
  simulation::DriverHandles& h = *view.keyboard.handles_for_tests();
  for (int i = 0; i < 3; ++i) v.frame(0.0f, keys(TrainAction::reverser_forward));
  EXPECT_EQ(h.reverser, 1);
  for (int i = 0; i < 3; ++i) v.frame(0.0f, keys(TrainAction::reverser_back));
  EXPECT_EQ(h.reverser, -1);
  for (int i = 0; i < 9; ++i) v.frame(0.0f, keys(TrainAction::independent_up));
  EXPECT_FLOAT_EQ(h.independent, 4.0f);
  for (int i = 0; i < 3; ++i) v.frame(0.0f, keys(TrainAction::throttle_down));
  EXPECT_EQ(h.notch, 0u);
  for (std::uint32_t i = 0; i < h.notch_count + 2; ++i) v.frame(0.0f, keys(TrainAction::throttle_up));
  EXPECT_EQ(h.notch, h.notch_count);

  SceneInput release = testing::keys_of({TrainAction::brake_down, TrainAction::brake_down_held});
  v.frame(0.0f, release);
  EXPECT_EQ(h.valve_position, 0);
  SceneInput holding = keys(TrainAction::brake_down_held);
  v.frame(0.0f, holding);
  EXPECT_EQ(h.valve_position, 0);
  v.frame(0.0f);
  EXPECT_EQ(h.valve_position, 1);

  // With the car menu open the keys do not reach the train.
  view.car_menu.open(CarPart::kBogie, view.player_unit().train->id(), 1, CarPart::kFront);
  SceneInput menu = testing::keys_of({TrainAction::walk_forward, TrainAction::enter});
  v.frame(0.0f, menu);
  EXPECT_EQ(h.valve_position, 1);
}

// The trains window's "Camera follows (V)" box and the V key are one flag, on in a new view.
TEST(TrainUpdate, TheCameraRidesBehindTheFrontUntilTheFollowKeyTurnsItOff) {
  FrameView v;
  ASSERT_NE(v.place("Demo_Goods", 300, kRoleDriven), 0u);
  TrainModel& view = *v.view;
  ASSERT_TRUE(view.following.camera_follows());
  v.frame(static_cast<float>(kStepSeconds));
  const CarEnds ends = *view.car_position(view.player_unit(), 0);
  EXPECT_TRUE(v.camera.flying);
  EXPECT_NEAR(v.camera.fly_position.x, ends.front.x, 1e-3);
  EXPECT_NEAR(v.camera.fly_position.y, ends.front.y + 6.0f, 1e-3);
  EXPECT_NEAR(v.camera.fly_position.z, ends.front.z - 22.0f, 1e-3);
  EXPECT_NEAR(v.camera.yaw, 3.1415927f, 1e-5);
  EXPECT_FLOAT_EQ(v.camera.pitch, 0.12f);
  v.frame(static_cast<float>(kStepSeconds), keys(TrainAction::follow));
  EXPECT_FALSE(view.following.camera_follows());
  v.camera.fly_position = glm::vec3(0.0f);
  v.frame(static_cast<float>(kStepSeconds));
  EXPECT_EQ(v.camera.fly_position, glm::vec3(0.0f));
  v.frame(static_cast<float>(kStepSeconds), keys(TrainAction::follow));
  EXPECT_TRUE(view.following.camera_follows());
  EXPECT_NEAR(v.camera.fly_position.y, ends.front.y + 6.0f, 1e-3);
}

// In a cab or on foot the player sees through his own eyes, wherever the follow camera would be.
TEST(TrainUpdate, TheFollowCameraLeavesAPlayerInACabOrOnFootAlone) {
  for (const EngineerMode mode : {kEngineerSeated, kEngineerStanding, kEngineerOnGround, kEngineerOnCar}) {
    FrameView v;
    ASSERT_NE(v.place("Demo_Goods", 300, kRoleDriven), 0u);
    TrainModel& view = *v.view;
    ASSERT_TRUE(view.following.camera_follows());
    view.engineer.state_for_tests().mode = mode;
    v.frame(static_cast<float>(kStepSeconds));
    const CarEnds ends = *view.car_position(view.player_unit(), 0);
    EXPECT_GT(std::abs(v.camera.fly_position.z - (ends.front.z - 22.0f)) +
                  std::abs(v.camera.fly_position.y - (ends.front.y + 6.0f)),
              0.5f)
        << int(mode);
  }
}

// A consist left for the frame is loaded by it; the train then waits for its cars and goes to a
// path's start in a later frame, while a consist that is not there only leaves its error.
TEST(TrainUpdate, APendingConsistIsLoadedAndWaitsForItsCarsBeforeItGoesToItsPath) {
  const struct {
    const char* name;
    const char* message;
    bool waits;
  } cases[] = {
      {"Demo_Goods", "loaded Demo_Goods", true},
      {"Nope", "consist 'Nope': consist not found", false},
  };
  for (const auto& c : cases) {
    FrameView v;
    TrainModel& view = *v.view;
    const formats::TrackPath* path = view.route_path("Demo_Main");
    ASSERT_NE(path, nullptr);
    view.paths.choose_start(*path);
    view.requests.ask_consist(c.name);
    v.frame(0.05f);
    EXPECT_FALSE(view.requests.replacing_waits()) << c.name;
    EXPECT_EQ(view.windows.message(), c.message);
    EXPECT_EQ(view.player_start.awaits_path_start(), c.waits) << c.name;
    EXPECT_FALSE(view.first_train_placed()) << c.name;
    if (!c.waits) continue;
    v.settle_models();
    EXPECT_FALSE(view.player_start.awaits_path_start());
    EXPECT_TRUE(view.first_train_placed());
    EXPECT_EQ(view.windows.message(), trf("on path %s (%s)", "Demo_Main", "Main line north"));
  }
}

// The trains are not settled while the player's driven train stands on the track and the place
// he is put at is still to come; the next frame puts him there. A train he does not drive never
// puts him anywhere, and so never holds the loading back.
TEST(TrainUpdate, TheLoadingWaitsForThePlayersStartView) {
  for (const std::uint8_t role : {kRoleDriven, kRoleStanding}) {
    FrameView v;
    ASSERT_NE(v.place("Demo_Goods", 300, kRoleDriven), 0u);
    TrainModel& view = *v.view;
    view.player_unit().role = role;
    view.player_start.set_spawn_for_tests(3);
    EXPECT_EQ(view.loading_state().settled, role != kRoleDriven) << int{role};
    v.frame(0.05f);
    EXPECT_TRUE(view.loading_state().settled) << int{role};
    EXPECT_EQ(view.player_start.spawn(), role == kRoleDriven ? 0 : 3) << int{role};
  }
}

// The rails going by the weather reach the trains with the weather's condition, frame by frame.
TEST(TrainUpdate, TheTrainsTakeTheRailConditionOfTheWeather) {
  FrameView v;
  ASSERT_NE(v.place("Demo_Goods", 300, kRoleDriven), 0u);
  TrainModel& view = *v.view;
  view.settings.set_rail_setting_for_tests(1);
  for (const auto& [weather, code] : {std::pair{0, 1}, {2, 2}, {1, 3}}) {
    view.day.set_season_weather(view.day.season(), static_cast<std::uint8_t>(weather));
    v.frame(0.05f);
    EXPECT_EQ(view.player_unit().train->settings().rail_condition, code) << weather;
  }
}

// The settings read at start-up reach the track and the trains with the first frame: "rail_joints"
// chooses the network's joints, which the running train then meets (every 25 m on the demo's
// 600 m line with the own joints, every 50 m as RTS), each giving the body its dip; the throws
// at switches become the trains' roughness.
TEST(TrainUpdate, TheJointSettingReachesTheNetworkAndTheTrainMeetsItsJoints) {
  const struct {
    const char* setting;
    std::uint8_t mode;
    double spacing;
  } cases[] = {{"rts", 0, 50.0}, {"tarvelo", 1, 25.0}, {nullptr, 1, 25.0}};
  for (const auto& c : cases) {
    const std::string what = c.setting ? c.setting : "(absent)";
    test_support::write_file(settings_file(),
                             std::string("switch_throws=0.5\n") +
                                 (c.setting ? "rail_joints=" + std::string(c.setting) + "\n" : ""));
    load_control_settings();
    FrameView v;
    ASSERT_EQ(v.network->rail_joints().mode(), 0) << "the network starts with the simple joints";
    ASSERT_NE(v.place("Demo_Light", 200, kRoleStanding), 0u);
    TrainModel& view = *v.view;
    v.frame(0.0f);
    EXPECT_EQ(v.network->rail_joints().mode(), c.mode) << what;
    EXPECT_FLOAT_EQ(view.player_unit().train->settings().track_roughness, 0.5f) << what;

    view.player_unit().train->add_speed(8.0f);
    const double start = view.player_unit().train->front()->offset;
    float rang = 0;
    while (view.player_unit().train->front()->offset < start + 200.0 &&
           view.player_unit().train->cars()[0].speed > 1) {
      v.frame(static_cast<float>(kStepSeconds));
      for (const auto& car : view.player_unit().train->cars())
        rang = std::max(
            {rang, std::abs(car.body_model.joint_position[0]), std::abs(car.body_model.joint_position[1])});
    }
    const double run = view.player_unit().train->front()->offset - start;
    ASSERT_GT(run, 150.0) << what;
    // Every bogie meets every joint of the stretch, give or take the one at each end.
    const double bogies = 2.0 * double(view.player_unit().cars.size());
    EXPECT_NEAR(double(view.step_counts.joints()), bogies * run / c.spacing, bogies * 1.5) << what;
    EXPECT_GT(rang, 0.0f) << what << ": the joints shake the bodies";
  }
  test_support::write_file(settings_file(), "");
  load_control_settings();
  set_switch_throws(1.0f);
}

// Work left for the frame is taken once: what fails is said in the message and on standard
// output under its source, and is not tried again on the next frame. The present train stays.
TEST(TrainUpdate, PendingWorkThatFailsIsSaidOnceUnderItsSource) {
  set_language(1);
  const struct {
    const char* what;
    void (*leave)(TrainModel&);
    const char* message;  // empty: the message is left alone
    const char* printed;
  } cases[] = {
      {"situation", [](TrainModel& v) { v.requests.ask_situation("/nowhere/run.situation"); },
       "cannot read /nowhere/run.situation", "situation: cannot read /nowhere/run.situation\n"},
      {"snapshot trains",
       [](TrainModel& v) {
         v.requests.ask_trains({std::vector<TrainToPlace>(2), "snapshot"});
       },
       "no trains to put on the track", "snapshot: no trains to put on the track\n"},
      // A file where the situations folder would be: nothing can be written there.
      {"save",
       [](TrainModel& v) {
         std::filesystem::create_directories(v.situations_folder().parent_path());
         tarvelo::test_support::write_file(v.situations_folder(), "");
         v.requests.ask_save("run");
       },
       "", ""},
  };
  for (const auto& c : cases) {
    FrameView v;
    const std::uint64_t id = v.place("Demo_Goods", 300, kRoleDriven);
    ASSERT_NE(id, 0u);
    TrainModel& view = *v.view;
    c.leave(view);
    const std::string blocked =
        "situation run: cannot write " + (view.situations_folder() / "run.situation").string() + "\n";
    ::testing::internal::CaptureStdout();
    v.frame(0.05f);
    v.frame(0.05f);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), *c.printed ? std::string(c.printed) : blocked)
        << c.what;
    EXPECT_EQ(view.windows.message(), c.message) << c.what;
    EXPECT_TRUE(!view.requests.replacing_waits() && !view.requests.save_waits()) << c.what;
    EXPECT_TRUE(view.loading_state().settled) << c.what;
    ASSERT_EQ(view.units.size(), 1u) << c.what;
    EXPECT_EQ(view.player_unit().train->id(), id) << c.what;
    std::filesystem::remove(view.situations_folder());
  }
}

}  // namespace
}  // namespace tarvelo::viewer
