// Roles, placing, splitting, uncoupling and removing trains, and the train queries.
#include <gmock/gmock.h>

#include "train_view_fixture.h"

namespace tarvelo::viewer::testing {
namespace {

using ::testing::ElementsAre;

// A controller list shorter than the train counts as no controller for the cars past its end.
bool has_controller(const simulation::Train& train, std::size_t car) {
  const auto& controllers = train.state().controllers;
  return car < controllers.size() && controllers[car] != nullptr;
}

// The ids come in the order of the Units, so a comparison checks the order as well. Each Unit must
// have its train.
std::vector<std::uint64_t> train_ids(const TrainModel& view) {
  std::vector<std::uint64_t> ids;
  for (const auto& unit : view.units) ids.push_back(unit.train->id());
  return ids;
}

// The last two arguments of place_consist end up as the service kind and the start state. Start
// state 0 leaves each pressure at exactly zero.
TEST(TrainRoles, AConsistPlacedColdHasEmptyBrakes) {
  DemoView demo;
  demo.place("Demo_Light", 450, kRoleDriven);
  ASSERT_EQ(demo.view->place_consist("Demo_Goods", {2, 300, true}, kRoleStanding, 2, 0), "");
  ASSERT_EQ(demo.view->place_consist("Demo_Goods", {4, 100, true}, kRoleStanding, std::nullopt, 1), "");
  const auto& cold = demo.view->units[1];
  EXPECT_EQ(cold.service_kind, std::optional<std::uint8_t>(2));
  EXPECT_EQ(cold.start_state, std::optional<std::int32_t>(0));
  for (const simulation::TrainCar& car : cold.train->cars()) {
    EXPECT_EQ(car.brake_pipe, 0.0f);
    EXPECT_EQ(car.aux_reservoir, 0.0f);
    EXPECT_EQ(car.brake_cylinder, 0.0f);
    EXPECT_EQ(car.control_chamber, 0.0f);
    EXPECT_EQ(car.main_reservoir, 0.0f);
  }
  // The same consist with start state 1 has its brake pipe charged, so the zeros above do not come
  // from the consist itself.
  for (const simulation::TrainCar& car : demo.view->units[2].train->cars()) EXPECT_GT(car.brake_pipe, 4.0f);
}

TEST(TrainRoles, TheDrivenTrainIsFirstAndKeepsItsKeyboardHandles) {
  DemoView demo;
  TrainModel& view = *demo.view;
  const std::uint64_t first = demo.place("Demo_Light", 450, kRoleDriven);
  const std::uint64_t second = demo.place("Demo_Goods", 300, kRoleDriven);
  const std::uint64_t third = demo.place("Demo_Light", 150);
  // The second train asked for the driven role too, but the player already had a train, so it was
  // placed standing.
  EXPECT_EQ(view.units[1].role, kRoleStanding);
  ASSERT_TRUE(view.keyboard.handles());
  // Values other than the defaults, so that the change of train shows which handles are reset and
  // which one is kept: notch and reverser go back to 0, the independent brake stays at 2.5.
  view.keyboard.handles_for_tests()->notch = 3;
  view.keyboard.handles_for_tests()->reverser = 1;
  view.keyboard.handles_for_tests()->independent = 2.5f;
  EXPECT_EQ(view.set_train_role(third, kRoleDriven), "");
  // The new driven train and the old one change places, and the train between them keeps its
  // index.
  EXPECT_THAT(train_ids(view), ElementsAre(third, second, first));
  EXPECT_EQ(view.player_unit().role, kRoleDriven);
  EXPECT_EQ(view.units[2].role, kRoleStanding);
  EXPECT_FALSE(view.player_unit().train->asleep());
  EXPECT_EQ(view.cabs.driven_train_name(), "demo light engine #3");
  EXPECT_FALSE(view.following.train());
  ASSERT_TRUE(view.keyboard.handles());
  EXPECT_EQ(view.keyboard.handles()->notch, 0u);
  EXPECT_EQ(view.keyboard.handles()->reverser, 0);
  EXPECT_EQ(view.keyboard.handles()->independent, 2.5f);
  // The train that was driven has no controller left.
  for (std::size_t i = 0; i < view.units[2].train->cars().size(); ++i)
    EXPECT_FALSE(has_controller(*view.units[2].train, i)) << i;
  EXPECT_TRUE(has_controller(*view.player_unit().train, 0));
}

TEST(TrainRoles, RemoteTrainsAreAnotherPlayersToChange) {
  DemoView demo;
  TrainModel& view = *demo.view;
  demo.place("Demo_Light", 450, kRoleDriven);
  TrainToPlace other;
  other.name = "theirs";
  other.place = simulation::TrackLocation{2, 300, true};
  other.cars = {entry("DemoLoco", true), entry("DemoFlat")};
  std::string error;
  const std::uint64_t id = view.add_remote_train(other, &error);
  ASSERT_NE(id, 0u) << error;
  EXPECT_TRUE(view.units[1].remote);
  // All three calls are made before the first answer is compared. A cut at car 1 would be possible
  // in a train of two cars, so the refusal comes from the train being remote.
  for (const std::string& answer :
       {view.set_train_role(id, kRoleDriven), view.remove_train(id), view.uncouple(id, 1)})
    EXPECT_EQ(answer, "another player drives this train");
  EXPECT_EQ(view.units.size(), 2u);
  EXPECT_EQ(view.units[1].cars.size(), 2u);
  EXPECT_TRUE(view.units[1].train->asleep());
}

// A cut at 2 parts the five cars into 0 to 1 and 2 to 4. The player keeps the part with the driven
// car, so a driven car index at or above the cut swaps the parts, and the player then has 5 - 2 =
// 3 cars.
TEST(TrainRoles, TheUnitThatKeepsThePlayersCarIsTheFirst) {
  struct Case {
    const char* name;
    // -1 chooses no car, and the first engine then counts as the driven one.
    std::int64_t driven_car;
    // Index of the first car behind the cut.
    std::uint64_t cut;
    bool swapped;
  } cases[] = {
      {"engine in front", -1, 2, false},
      {"driven car in front", 1, 2, false},
      {"driven car behind", 3, 2, true},
      {"driven car at the cut", 2, 2, true},
  };
  for (const Case& c : cases) {
    DemoView demo;
    TrainModel& view = *demo.view;
    const std::uint64_t goods = demo.place("Demo_Goods", 300, kRoleDriven);
    // Car ids outlast the split, so a copy taken before it tells afterwards which cars each part
    // received.
    const std::vector<std::uint32_t> before = [&] {
      std::vector<std::uint32_t> ids;
      for (const auto& car : view.player_unit().cars) ids.push_back(car.id);
      return ids;
    }();
    view.cabs.set_driven_car_for_tests(c.driven_car);
    view.split_unit(0, c.cut, true, true);
    ASSERT_EQ(view.units.size(), 2u) << c.name;
    // Taken after the split, because adding a Unit may move the others in memory.
    const auto& player = view.player_unit();
    const auto& cut = view.units[1];
    const std::uint32_t first_of_player = player.cars.front().id;
    EXPECT_EQ(first_of_player, c.swapped ? before[c.cut] : before[0]) << c.name;
    EXPECT_EQ(player.cars.size(), c.swapped ? 5 - c.cut : c.cut) << c.name;
    EXPECT_EQ(player.name, "demo goods #1") << c.name;
    EXPECT_EQ(player.role, kRoleDriven) << c.name;
    EXPECT_EQ(cut.name, "demo goods #1 (cut)") << c.name;
    EXPECT_EQ(cut.cars.size() + player.cars.size(), 5u) << c.name;
    // The Unit's cars, the simulated train's cars and the positions are matched by index, so a
    // split has to divide all three alike.
    EXPECT_EQ(player.cars.size(), player.train->cars().size()) << c.name;
    EXPECT_EQ(player.current_positions.size(), player.cars.size()) << c.name;
    EXPECT_EQ(cut.current_positions.size(), cut.cars.size()) << c.name;
    ASSERT_EQ(view.records.splits().size(), 1u);
    EXPECT_EQ(view.records.splits()[0].old_train, goods) << c.name;
    // The first part in the record is the one the player keeps, also after a swap.
    EXPECT_EQ(view.records.splits()[0].first_part, player.train->id()) << c.name;
    EXPECT_EQ(view.records.splits()[0].second_part, cut.train->id()) << c.name;
    EXPECT_EQ(view.records.splits()[0].swapped, c.swapped ? 1 : 0) << c.name;
    // The old train id stays with the front part. After a swap the player's train therefore has a
    // new id, and whoever held the old one needs the split record to find it.
    EXPECT_EQ(player.train->id() == goods, !c.swapped) << c.name;
    // This holds after a swap too, when the engine in front is in the part cut off.
    for (std::size_t i = 0; i < cut.train->cars().size(); ++i) EXPECT_FALSE(has_controller(*cut.train, i));
  }
}

TEST(TrainRoles, OnlyTheLast16SplitsAreKept) {
  DemoView demo;
  TrainModel& view = *demo.view;
  demo.place("Demo_Goods", 300, kRoleDriven);
  // Fills the record with old train ids 1 to 16. The one real split below then pushes out id 1,
  // which leaves 2 at the front.
  for (std::uint64_t i = 1; i <= 16; ++i) view.records.split({i, 0, 0, 0, 0});
  view.split_unit(0, 4, true, true);
  view.split_unit(5, 1, true, true);  // no such Unit
  view.split_unit(0, 0, true, true);  // no cut before the first car
  ASSERT_EQ(view.records.splits().size(), 16u);
  EXPECT_EQ(view.records.splits().front().old_train, 2u);
  // Still the cut at car 4: the two refused splits left no record and made no Unit.
  EXPECT_EQ(view.records.splits().back().car, 4u);
  EXPECT_EQ(view.units.size(), 2u);
}

TEST(TrainRoles, AMovingTrainIsNotUncoupled) {
  DemoView demo;
  TrainModel& view = *demo.view;
  demo.place("Demo_Light", 450, kRoleDriven);
  const std::uint64_t goods = demo.place("Demo_Goods", 300);
  view.units[1].train->set_asleep(false);
  // Backwards, so the check has to look at the size of the speed and not its sign.
  view.units[1].train->add_speed(-0.5f);
  // No frame runs before the check below, so it is the refused uncoupling itself that sets this
  // time back to 0.
  view.units[1].standing_time = 12;
  EXPECT_EQ(view.uncouple(goods, 2), "stop the train to uncouple");
  EXPECT_EQ(view.units[1].standing_time, 0.0f);
  EXPECT_EQ(view.units.size(), 2u);
  view.units[1].train->add_speed(0.45f);  // 0.05 m/s counts as standing
  EXPECT_EQ(view.uncouple(goods, 2), "");
  EXPECT_EQ(view.units.size(), 3u);
}

// The train leaves a trace in four places first: a path under its id, a kept cab under a car's id,
// the followed train and the tape's car. Removal has to clear each, or an id would point to a
// train that is gone.
TEST(TrainRoles, RemovingATrainForgetsItsCabsAndItsPath) {
  DemoView demo;
  TrainModel& view = *demo.view;
  demo.place("Demo_Light", 450, kRoleDriven);
  const std::uint64_t goods = demo.place("Demo_Goods", 300);
  ASSERT_FALSE(view.paths.route().empty());
  EXPECT_EQ(view.send_train_on_path(goods, view.paths.route()[0]), "");
  EXPECT_NE(view.traffic_control->path(goods), nullptr);
  EXPECT_EQ(view.send_train_on_path(424242, view.paths.route()[0]), "no such train");
  // A copy of a usable path moved 100000 away in x, so the train cannot be on it. The error begins
  // with the path's name.
  formats::TrackPath nowhere = view.paths.route()[0];
  nowhere.name = "nowhere";
  for (auto& point : nowhere.points) point.x += 100000;
  EXPECT_THAT(view.send_train_on_path(goods, nowhere), ::testing::StartsWith("nowhere: "));
  // Read before the removal, since the Unit that holds the car is gone afterwards.
  const std::uint32_t car = view.units[1].cars[0].id;
  view.cabs.keep(car, std::make_unique<CabView>());
  view.following.set_train_for_tests(goods);
  view.tape.record_car(car);
  // Found before the removal, so that the empty answer afterwards means something.
  EXPECT_TRUE(view.tape.find_car(view));
  EXPECT_EQ(view.remove_train(goods), "");
  EXPECT_EQ(view.traffic_control->path(goods), nullptr);
  EXPECT_FALSE(view.cabs.kept_cabs().contains(car));
  EXPECT_FALSE(view.following.train());
  EXPECT_FALSE(view.tape.find_car(view));
  EXPECT_EQ(view.train_by_id(goods), nullptr);
}

TEST(TrainQueries, PlacedTrainsAndOverlapsLeaveOutTrainsOffTheTrack) {
  DemoView demo;
  TrainModel& view = *demo.view;
  EXPECT_EQ(view.first_train(), nullptr);
  const std::uint64_t goods = demo.place("Demo_Goods", 300, kRoleDriven);
  const std::uint64_t over = demo.place("Demo_Light", 290);
  // Built but never placed, so it has cars and a train but no place on the track.
  TrainModel::Unit off;
  TrainModel::WagonStore store;
  ASSERT_EQ(view.build_unit_cars("off", {entry("DemoFlat")}, off, store), "");
  // Moving the Unit into the list hands over the owning pointer, while the train itself stays at
  // this address.
  const simulation::Train* off_track = off.train.get();
  view.units.push_back(std::move(off));
  EXPECT_EQ(view.first_train(), view.train_by_id(goods));
  EXPECT_EQ(view.placed_trains(),
            (std::vector<simulation::Train*>{view.train_by_id(goods), view.train_by_id(over)}));
  // The two trains were placed 10 m apart on the same node, less than their length. With the light
  // one removed, the same query has to answer no.
  EXPECT_TRUE(view.train_overlaps(*view.train_by_id(goods)));
  EXPECT_FALSE(view.train_overlaps(*off_track));
  EXPECT_EQ(view.remove_train(over), "");
  EXPECT_FALSE(view.train_overlaps(*view.train_by_id(goods)));
  EXPECT_EQ(view.tape.find_car(view), std::nullopt);
  view.tape.record_car(view.player_unit().cars[3].id);
  // The answer is the index of the Unit, then that of the car within it.
  EXPECT_EQ(view.tape.find_car(view), (std::optional<std::pair<std::size_t, std::size_t>>{{0, 3}}));
}

}  // namespace
}  // namespace tarvelo::viewer::testing
