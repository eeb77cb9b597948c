// A new view over a route: its starting state, its paths, its speed limits; and the cab door
// nearest the engineer on foot.
#include <gmock/gmock.h>

#include "tarvelo/formats/activities/activity.h"
#include "tarvelo/formats/route/path_file.h"
#include "tarvelo/viewer/train/paths/user_paths.h"
#include "train_view_fixture.h"

namespace tarvelo::viewer::testing {
namespace {

namespace fs = std::filesystem;
using test_support::write_file;
using ::testing::ElementsAre;

// Builds train views over the demo root, or over changed copies of it, and checks the model behind
// them: its starting state, the route's paths and speed limit, the search for cab doors and the
// choice of the driven car. Tests that damage content work on a copy, because demo_root() is
// shared by the whole process, and they change the files before making the DemoView that should
// see them. The door tests go through CabDoorScene, which places two trains and hands the model
// cabs made by hand, so each case sets its own distances.
std::vector<std::string> path_names(const TrainModel& view) {
  std::vector<std::string> names;
  for (const formats::TrackPath& path : view.paths.route()) names.push_back(path.name);
  return names;
}

TEST(TrainViewCore, ANewViewHasNoTrainsNoDrivenCarAndTheRoutesSpeedLimit) {
  DemoView demo;
  const TrainModel& view = *demo.view;
  EXPECT_TRUE(view.units.empty());
  EXPECT_EQ(view.cabs.driven_car(), -1);
  EXPECT_EQ(view.cabs.viewed_car(), -1);
  EXPECT_EQ(view.paths.start_index(), 0);
  EXPECT_EQ(view.day.time_of_day(), 43200.0);
  EXPECT_TRUE(view.following.camera_follows());
  EXPECT_EQ(view.consists.trains_built(), 0);
  EXPECT_EQ(view.consists.placed(), 0u);
  EXPECT_EQ(view.engineer.state().mode, kEngineerOff);
  EXPECT_EQ(view.engineer.state().eye_height, 1.81f);
  ASSERT_TRUE(view.traffic_control);
  EXPECT_EQ(view.traffic_control->settings().reach, 3000.0);
  EXPECT_EQ(view.traffic_control->settings().precedence_margin, 30.0);
  ASSERT_TRUE(view.speed_limits);
  // The expected value is a rounded decimal, so it is compared within 1e-4 and not exactly.
  EXPECT_NEAR(view.speed_limits->default_limit(), 27.7778f, 1e-4);
  ASSERT_TRUE(view.electrification);
  EXPECT_EQ(demo.view->signal_units(), nullptr);
  EXPECT_FALSE(demo.view->signal_units_task.started());

  // A unit and a car made on their own show the defaults of their types, before placing a consist
  // has set anything.
  const TrainModel::Unit unit;
  EXPECT_EQ(unit.role, kRoleStanding);
  EXPECT_EQ(unit.dll_group, -1);
  EXPECT_FALSE(unit.activity_id);
  EXPECT_TRUE(unit.freight);
  EXPECT_EQ(unit.time_limit, 0.0);
  const TrainModel::Car car;
  EXPECT_EQ(car.rail_height, 0.3f);
  EXPECT_EQ(car.id, 0u);
}

TEST(TrainViewCore, ARouteFileThatCannotBeReadLeavesTheRouteWithoutALimit) {
  const fs::path root = demo_root().copy("no-route-file");
  fs::remove(root / "ROUTES" / "Demo" / "Demo.trk");
  DemoView demo(root);
  ASSERT_TRUE(demo.view->speed_limits);
  // The limits object is made even so. A default of zero or less is how it tells that the route
  // has no limit, so testing the pointer for null would miss this case.
  EXPECT_LE(demo.view->speed_limits->default_limit(), 0.0f);
}

TEST(TrainViewCore, UnusablePathsAreLeftOutAndThePlayersPathsFollowTheRoutes) {
  const fs::path root = demo_root().copy("paths");
  const fs::path paths = root / "ROUTES" / "Demo" / "PATHS";
  // Two ways to be unusable: this text is no path at all, while Empty.pat comes from the path
  // writer itself but from a path with nothing except path_name set.
  write_file(paths / "Broken.pat", "not a path at all");
  formats::TrackPath empty;
  empty.path_name = "Empty";
  write_file(paths / "Empty.pat", formats::write_path(empty));
  // DemoView calls this too, but here the settings folder is asked for before a view exists, and
  // its place is fixed at the first use. Run alone without this call, the test would write into
  // the real home folder.
  settings_home();
  const fs::path mine = user_paths_folder(settings_folder_cached(), *core::VirtualPath::parse("ROUTES/Demo"));
  const std::string main_line = test_support::read_file(paths / "Demo_Main.pat");
  // Both files hold the same text, so the different names expected below can come only from the
  // file names.
  write_file(mine / "Zebra.pat", main_line);
  write_file(mine / "Demo_Main.pat", main_line);
  write_file(mine / "Junk.pat", "junk");
  {
    DemoView demo(root);
    // The route's paths come first, then the player's with "user/" before them, which keeps the
    // two Demo_Main apart. Zebra was written before Demo_Main but is listed after it.
    EXPECT_THAT(path_names(*demo.view),
                ElementsAre("Demo_Loop", "Demo_Main", "user/Demo_Main", "user/Zebra"));
  }
  // The settings home is shared by the tests of this process, so paths left here would also turn
  // up in later views.
  fs::remove_all(mine);
  fs::remove_all(paths);
  DemoView bare(root);
  EXPECT_TRUE(bare.view->paths.route().empty());
}

// The activity's own paths come before the route's of the same name; an empty name is the
// route's first path to start on but no path for a train to follow. A train without an activity
// id takes its path without block points and without a word.
TEST(TrainViewCore, ActivityPathsComeFirstAndAnEmptyNameIsNoTrainPath) {
  DemoView demo;
  TrainModel& view = *demo.view;
  ASSERT_FALSE(view.paths.route().empty());
  // Index 1 is Demo_Main, after Demo_Loop. The copy keeps that name, and the changed display_name
  // tells which of the two a lookup found.
  formats::TrackPath own = view.paths.route()[1];
  own.display_name = "the activity's";
  view.paths.set_activity_for_tests({own});
  // Neither spelling below matches the case of Demo_Main, so both lookups must ignore case.
  // find_path prefers the activity's path, while route_path passes over it.
  ASSERT_NE(view.find_path("DEMO_MAIN"), nullptr);
  EXPECT_EQ(view.find_path("DEMO_MAIN")->display_name, "the activity's");
  EXPECT_EQ(view.route_path("demo_main")->display_name, view.paths.route()[1].display_name);
  EXPECT_EQ(view.route_path(""), &view.paths.route().front());
  EXPECT_EQ(view.find_path(""), nullptr);

  // This is the one train in the view, so player_unit() gives it although its role is kRoleAi.
  ASSERT_NE(demo.place("Demo_Goods", 300, kRoleAi), 0u);
  formats::ActivityService service;
  service.name = "goods";
  service.path = "Nope";
  EXPECT_EQ(view.resolve_activity_path(view.player_unit(), service), "no path Nope");
  service.path = "Demo_Main";
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(view.resolve_activity_path(view.player_unit(), service), "");
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  // An empty error alone would not show that the train took the path, so its progress text is
  // asked as well.
  EXPECT_NE(view.path_progress_text(view.player_unit().train->id()), "no path");
}

// The engine of a driven train on the demo's line, with a cab made by hand.
struct CabDoorScene {
  CabDoorScene() {
    // The trains stand 150 m apart on the line, far beyond the reach of the door search, so a door
    // on one is not found from the other.
    goods = demo.place("Demo_Goods", 300, kRoleDriven);
    light = demo.place("Demo_Light", 450);
    for (TrainModel::Unit& unit : demo.view->units) {
      for (auto& definition : demo.view->consists.definitions_for_tests())
        if (definition.get() == unit.cars[0].definition) definition->engine->cabin = "DemoLoco.cvf";
    }
  }
  // The middle of a Unit's first car.
  glm::vec3 middle(std::size_t unit) const {
    const TrainModel::CarPose pose = demo.view->car_pose(demo.view->units[unit], 0, false);
    EXPECT_TRUE(pose.valid);
    // The last column of a glm model matrix is its translation, here the car's place in the world.
    return glm::vec3(pose.model[3]);
  }
  // Exit doors at `id` placed so that their outer points fall where asked (beside the cab, or
  // ahead or behind within 0.3 m of its middle).
  CabView& cab(std::size_t unit, const std::vector<CabView::OuterDoor>& doors) {
    auto made = std::make_unique<CabView>();
    for (const CabView::OuterDoor& door : doors) {
      // A door's id is its index, so the list grows to hold it: id 7 alone makes eight entries, of
      // which the first seven keep their defaults.
      if (made->interior.doors.size() <= door.id) made->interior.doors.resize(door.id + 1);
      formats::InteriorDetails::Door& d = made->interior.doors[door.id];
      d.connects = {"cab", "exterior"};
      d.has_position = true;
      const bool side = std::abs(door.point.x) > 0.3f;
      const glm::vec3 out =
          side ? glm::vec3(door.point.x > 0 ? 1 : -1, 0, 0) : glm::vec3(0, 0, door.point.z >= 0 ? 1 : -1);
      // The outer point lies 0.9 m outwards from the door, so the door is set back by that much: a
      // point at x = 2.5 puts it at x = 1.6, one at z = -1.5 puts it at z = -0.6.
      const glm::vec3 at = door.point - 0.9f * out;
      d.position = {at.x, 2.0f, at.z};
    }
    made->doors.resize(made->interior.doors.size());
    made->interiors.push_back(glm::vec3(0.0f, 2.0f, 4.0f));
    // Taken before the pointer is moved away. The move changes the owner and not the object, so
    // the reference holds as long as the cache keeps the cab.
    CabView& kept = *made;
    demo.view->cabs.keep(demo.view->units[unit].cars[0].id, std::move(made));
    return kept;
  }
  DemoView demo;
  std::uint64_t goods = 0, light = 0;
};

TEST(TrainViewCabs, TheNearestOuterCabDoorWithinTwoAndAHalfMetresIsFound) {
  struct Case {
    const char* name;
    std::vector<CabView::OuterDoor> doors;
    std::optional<std::uint64_t> door;
  } cases[] = {
      {"at 2.5 m", {{7, {2.5f, 0.0f, 0.0f}}}, 7},
      {"at 2.51 m", {{7, {2.51f, 0.0f, 0.0f}}}, std::nullopt},
      {"the nearer of two", {{3, {-2.0f, 0.0f, 0.0f}}, {4, {1.5f, 0.0f, 0.0f}}}, 4},
      {"the later of two alike", {{5, {0.0f, 0.0f, 1.5f}}, {6, {0.0f, 0.0f, -1.5f}}}, 6},
      {"none", {}, std::nullopt},
  };
  for (const Case& c : cases) {
    // A new scene for each case, or doors kept for an earlier case could be found in this one.
    CabDoorScene scene;
    scene.cab(0, c.doors);
    const auto found = scene.demo.view->nearest_cab_door(scene.middle(0));
    ASSERT_EQ(found.has_value(), c.door.has_value()) << c.name;
    if (!found) continue;
    EXPECT_EQ(found->door, *c.door) << c.name;
    EXPECT_EQ(found->train, scene.goods) << c.name;
    EXPECT_EQ(found->car, 0u) << c.name;
  }
}

// Alone the player may board any train; in a network game only his own.
TEST(TrainViewCabs, OnlyTrainsThePlayerMayTakeAreSearchedForCabDoors) {
  CabDoorScene scene;
  TrainModel& view = *scene.demo.view;
  scene.cab(1, {{9, {1.5f, 0.0f, 0.0f}}});
  const glm::vec3 at = scene.middle(1);
  EXPECT_TRUE(view.nearest_cab_door(at));
  view.network_game.set_on(true);
  // In a network game a train must be owned first; the same door at the same place is refused
  // until own() names the train.
  EXPECT_FALSE(view.nearest_cab_door(at));
  view.network_game.own(scene.light);
  const auto found = view.nearest_cab_door(at);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->train, scene.light);
  EXPECT_EQ(found->door, 9u);
  // A cab turned to the car's rear has its doors on the other side.
  const glm::vec3 side(2.0f, 0.0f, 0.0f);
  // The door's outer point is at 1.5 m, so from 2 m on that side it is 0.5 m away. With the cab
  // turned it lies at -1.5 m, 3.5 m away and out of reach, but 0.5 m from the opposite place.
  EXPECT_TRUE(view.nearest_cab_door(at + side));
  view.cabs.kept(view.units[1].cars[0].id)->faces_rear = true;
  EXPECT_FALSE(view.nearest_cab_door(at + side));
  EXPECT_TRUE(view.nearest_cab_door(at - side));
  // The remote flag outweighs ownership: the train is still the player's own, and the door is
  // still 0.5 m away.
  view.units[1].remote = true;
  EXPECT_FALSE(view.nearest_cab_door(at - side));
}

TEST(TrainViewCabs, TakingATrainFollowsItAndSaysSoOnce) {
  CabDoorScene scene;
  TrainModel& view = *scene.demo.view;
  view.engineer.place_outside(glm::vec3(3.0f, 0.0f, 4.0f));
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(view.take_train(scene.light, TrainModel::kAnyCar, false), "");
  // Taking the same train again succeeds without a second line of output, and the unknown id
  // reports its error through the return value alone.
  EXPECT_EQ(view.take_train(scene.light, TrainModel::kAnyCar, false), "");
  EXPECT_EQ(view.take_train(424242, TrainModel::kAnyCar, false), "no such train");
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "the player takes train demo light engine #2\n");
  EXPECT_EQ(view.player_unit().train->id(), scene.light);
  EXPECT_EQ(view.following.train(), std::optional<std::uint64_t>(scene.light));
  EXPECT_EQ(view.engineer.state().mode, kEngineerOnGround);
  EXPECT_EQ(view.engineer.state().position, glm::vec3(3.0f, 0.0f, 4.0f));
  // No cab is made from content yet, so none is driven.
  EXPECT_EQ(view.cabs.driven_car(), -1);
  // The choice looks at the unit's cars and needs no cab, so it names car 0 while driven_car() is
  // still -1.
  EXPECT_EQ(TrainModel::choose_driven_car(view.player_unit()), std::optional<std::uint64_t>(0));
}

TEST(TrainViewCabs, TheDrivenCarIsTheFirstEngineWithAPlugInElseTheFirstEngine) {
  DemoView demo;
  TrainModel::Unit unit;
  TrainModel::WagonStore store;
  ASSERT_EQ(demo.view->build_unit_cars(
                "three", {entry("DemoFlat"), entry("DemoLoco", true), entry("DemoLoco", true)}, unit, store),
            "");
  EXPECT_EQ(TrainModel::choose_driven_car(unit), std::optional<std::uint64_t>(1));
  // The store holds the definitions in car order, one for each engine even when both name the same
  // folder. Were they shared, car 1 would have the plug-in too and be chosen.
  store[2]->engine->train_plugin = "plugin.so";
  EXPECT_EQ(TrainModel::choose_driven_car(unit), std::optional<std::uint64_t>(2));
  TrainModel::Unit wagons;
  ASSERT_EQ(demo.view->build_unit_cars("wagons", {entry("DemoFlat")}, wagons, store), "");
  // A train without an engine gives an empty answer, which must not be read as car 0.
  EXPECT_EQ(TrainModel::choose_driven_car(wagons), std::nullopt);
}

}  // namespace
}  // namespace tarvelo::viewer::testing
