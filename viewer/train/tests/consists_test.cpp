// Trains built from consists: car files, ids, numbers, freight shapes, the consist lookups and
// the joining of coupled trains.
#include <algorithm>
#include <set>

#include <gmock/gmock.h>

#include "tarvelo/viewer/train/units/car_ids.h"
#include "train_view_fixture.h"

namespace tarvelo::viewer::testing {
namespace {

namespace fs = std::filesystem;
using test_support::write_file;
using ::testing::ElementsAre;
using ::testing::StartsWith;

// The ids come in the order of the cars, so comparing two such lists checks the order of the train
// as well.
std::vector<std::uint32_t> ids_of(const TrainModel::Unit& unit) {
  std::vector<std::uint32_t> ids;
  for (const auto& car : unit.cars) ids.push_back(car.id);
  return ids;
}

TEST(TrainConsists, AConsistWithoutEntriesGivesATrainWithoutCars) {
  DemoView demo;
  TrainModel::Unit unit;
  TrainModel::WagonStore store;
  // Set against the expected result, so that the check below shows build_unit_cars wrote it: a
  // unit without cars counts as freight. An empty string returned means success.
  unit.freight = false;
  EXPECT_EQ(demo.view->build_unit_cars("empty", {}, unit, store), "");
  ASSERT_TRUE(unit.train);
  EXPECT_TRUE(unit.train->cars().empty());
  EXPECT_TRUE(unit.cars.empty());
  EXPECT_TRUE(unit.freight);
  EXPECT_TRUE(store.empty());
}

TEST(TrainConsists, EveryCarHasADefinitionOfItsOwnAndAnIdOfItsOwn) {
  DemoView demo;
  TrainModel::Unit unit;
  TrainModel::WagonStore store;
  ASSERT_EQ(demo.view->build_unit_cars("two", {entry("DemoBoxcar"), entry("DemoBoxcar")}, unit, store), "");
  ASSERT_EQ(store.size(), 2u);
  EXPECT_NE(store[0].get(), store[1].get());
  // The unit's car and the train's car both point at the definition held in the store, so the
  // store has to last as long as they are read. Two entries of the same file still get two
  // definitions, and a change to one car's leaves the other's alone.
  EXPECT_EQ(unit.cars[0].definition, store[0].get());
  EXPECT_EQ(unit.cars[1].definition, store[1].get());
  EXPECT_EQ(unit.train->cars()[1].type, store[1].get());
  EXPECT_NE(unit.cars[0].id, unit.cars[1].id);
  EXPECT_EQ(unit.cars[0].shape_path.key, "trains/trainset/demoboxcar/demoboxcar.s");
}

TEST(TrainConsists, SavedCarIdsAreKeptWhereUsableAndNeverMetByFreshOnes) {
  DemoView demo;
  const std::vector<formats::ConsistDefinition::Entry> four(4, entry("DemoFlat"));
  // A saved id stays if it is not zero and has not been met earlier in the list. With 900021,
  // 900022, 900021, 900024 the third car gets a fresh id above 900024. next_car_id belongs to no
  // view, so its counter runs on through the cases; the saved ids rise from case to case so that
  // each has to push it up again.
  struct Case {
    const char* name;
    std::vector<std::uint32_t> saved;
    std::vector<bool> kept;  // per car: the saved id stays
  } cases[] = {
      {"none saved", {}, {false, false, false, false}},
      {"too few", {900001, 900002}, {true, true, false, false}},
      {"a zero among them", {900011, 0, 900013, 900014}, {true, false, true, true}},
      {"a repeat", {900021, 900022, 900021, 900024}, {true, true, false, true}},
  };
  for (const Case& c : cases) {
    TrainModel::Unit unit;
    TrainModel::WagonStore store;
    ASSERT_EQ(demo.view->build_cars(c.name, four, unit, store, c.saved), "") << c.name;
    const std::vector<std::uint32_t> ids = ids_of(unit);
    EXPECT_EQ(std::set<std::uint32_t>(ids.begin(), ids.end()).size(), 4u) << c.name;
    // With nothing saved max_element would return the end, which must not be read, hence the 0.
    const std::uint32_t highest = c.saved.empty() ? 0 : *std::max_element(c.saved.begin(), c.saved.end());
    for (std::size_t i = 0; i < 4; ++i) {
      if (c.kept[i]) {
        EXPECT_EQ(ids[i], c.saved[i]) << c.name << " car " << i;
      } else {
        EXPECT_GT(ids[i], highest) << c.name << " car " << i;
      }
    }
    EXPECT_GT(next_car_id(), highest) << c.name;
  }
}

TEST(TrainConsists, ACarFileThatCannotBeReadLeavesTheUnitAndTheStoreAsTheyWere) {
  DemoView demo;
  TrainModel::Unit unit;
  TrainModel::WagonStore store;
  ASSERT_EQ(demo.view->build_unit_cars("first", {entry("DemoLoco", true)}, unit, store), "");
  const simulation::Train* train = unit.train.get();
  // The bad entry comes last, after two that can be read, so the test also covers work already
  // done for them: neither car may remain in the unit or the store.
  const std::string error = demo.view->build_unit_cars("second",
                                                       {entry("DemoFlat"), entry("DemoBoxcar"),
                                                        [] {
                                                          // The folder stays DemoBoxcar and the file alone is
                                                          // changed, which gives the "DemoBoxcar/Nope: " at
                                                          // the start of the error.
                                                          auto e = entry("DemoBoxcar");
                                                          e.file = "Nope";
                                                          return e;
                                                        }()},
                                                       unit, store);
  EXPECT_THAT(error, StartsWith("DemoBoxcar/Nope: "));
  EXPECT_EQ(unit.name, "first");
  // The same pointer as before, so the old train was kept and not built again.
  EXPECT_EQ(unit.train.get(), train);
  ASSERT_EQ(unit.cars.size(), 1u);
  ASSERT_EQ(store.size(), 1u);
  EXPECT_EQ(unit.cars[0].definition, store[0].get());
}

TEST(TrainConsists, FreightShapesAreLookedForInTheCarsFolderThenObjectsThenGlobalShapes) {
  const fs::path root = demo_root().copy("freight");
  const fs::path trainset = root / "TRAINS" / "TRAINSET" / "DemoFlat";
  // Each name lies in one place fewer than the one before: Everywhere.s in all three, Shared.s in
  // two, Global.s in the last. The place where each is found therefore gives the order of the
  // search. The files are written before the view is made over this root.
  write_file(trainset / "Everywhere.s", "s");
  for (const char* name : {"Everywhere.s", "Shared.s"}) write_file(root / "TRAINS" / "OBJECTS" / name, "s");
  for (const char* name : {"Everywhere.s", "Shared.s", "Global.s"})
    write_file(root / "GLOBAL" / "SHAPES" / name, "s");
  DemoView demo(root);
  auto flat = entry("DemoFlat");
  for (const char* shape : {"Everywhere.s", "Shared.s", "Global.s", "Missing.s", ""}) {
    formats::FreightAnimation load;
    load.shape = shape;
    load.mass = 1000;
    flat.freight_animations.push_back(load);
  }
  flat.freight_animations.back().mass = -5;  // counts as nothing
  TrainModel::Unit unit;
  TrainModel::WagonStore store;
  ASSERT_EQ(demo.view->build_unit_cars("loaded", {flat}, unit, store), "");
  std::vector<std::string> found;
  for (const core::VirtualPath& path : unit.cars[0].freight_shapes) found.push_back(path.key);
  // A shape that is missing or has no name leaves an empty path in its slot, so the freight shapes
  // stay in step with the entry's freight animations.
  EXPECT_THAT(found, ElementsAre("trains/trainset/demoflat/everywhere.s", "trains/objects/shared.s",
                                 "global/shapes/global.s", "", ""));
  EXPECT_EQ(unit.cars[0].freight_loads.size(), 5u);
  const formats::WagonDefinition bare =
      formats::load_rolling_stock_file(*demo.vfs, "DemoFlat", "DemoFlat", false);
  // Four loads of 1000 count, Missing.s among them: a load weighs even when its shape is not
  // found. The fifth, at -5, adds nothing.
  EXPECT_FLOAT_EQ(store[0]->mass, bare.mass + 4000);
}

TEST(TrainConsists, DistributorStabilityIsReadOnceForTheView) {
  settings_home();
  save_setting("distributor_stability", "1");
  DemoView first;
  TrainModel::WagonStore store;
  TrainModel::Unit a, b;
  ASSERT_EQ(first.view->build_unit_cars("a", {entry("DemoFlat")}, a, store), "");
  // The setting changes between two builds of the same view, and the second train still gets the
  // old value. A view made afterwards reads the new one. This keeps the trains of one view alike.
  save_setting("distributor_stability", "0");
  ASSERT_EQ(first.view->build_unit_cars("b", {entry("DemoFlat")}, b, store), "");
  EXPECT_TRUE(a.train->settings().distributor_stability);
  EXPECT_TRUE(b.train->settings().distributor_stability);
  DemoView second;
  TrainModel::Unit c;
  ASSERT_EQ(second.view->build_unit_cars("c", {entry("DemoFlat")}, c, store), "");
  EXPECT_FALSE(c.train->settings().distributor_stability);
}

TEST(TrainConsists, ThePlainConsistNameIsLookedUpInTheViewsOwnFolder) {
  const fs::path root = demo_root().copy("own-consists");
  const fs::path own = root / "TRAINS" / "MINE";
  const std::string goods = test_support::read_file(root / "TRAINS" / "CONSISTS" / "Demo_Goods.con");
  write_file(own / "Mine.con", goods);
  // For the name ".con": a name that is nothing but the extension still has the extension added,
  // so the file sought is ".con.con". "Mine.con" and "Mine.CON" get no second one.
  write_file(own / ".con.con", goods);
  write_file(own / "Gone.con", goods);
  DemoView demo(root);
  // Gone from the disk after the content was indexed: there, but it cannot be read.
  fs::remove(own / "Gone.con");
  demo.view->consists.set_folder(*core::VirtualPath::parse("TRAINS/MINE"));
  // A name with a slash or backslash is not found, even where it leads to the right file, nor is
  // Demo_Goods, which lies in CONSISTS. "Gone" is indexed but unreadable: it counts as found, with
  // the name asked for, no entries and an error.
  struct Case {
    const char* name;
    bool found;
    const char* consist;  // its name
    std::size_t entries;
  } cases[] = {
      {"Mine", true, "demo goods", 5},     {"Mine.CON", true, "demo goods", 5},
      {"Mine.con", true, "demo goods", 5}, {".con", true, "demo goods", 5},
      {"TRAINS/MINE/Mine", false, "", 0},  {"a\\b", false, "", 0},
      {"Demo_Goods", false, "", 0},        {"", false, "", 0},
      {"Gone", true, "Gone", 0},
  };
  for (const Case& c : cases) {
    const auto consist = demo.view->load_consist(c.name);
    ASSERT_EQ(consist.has_value(), c.found) << c.name;
    if (!consist) continue;
    EXPECT_EQ(consist->name, c.consist) << c.name;
    EXPECT_EQ(consist->entries.size(), c.entries) << c.name;
    EXPECT_EQ(consist->error.empty(), c.entries > 0) << c.name;
  }
  TrainModel::Unit unit;
  TrainModel::WagonStore store;
  EXPECT_THAT(demo.view->make_unit_from_consist("Gone", unit, store), StartsWith("consist 'Gone': "));
  EXPECT_FALSE(unit.train);
  // Without a folder of its own the view no longer finds Mine, which lies in MINE alone.
  demo.view->consists.set_folder(std::nullopt);
  EXPECT_FALSE(demo.view->load_consist("Mine"));
}

TEST(TrainConsists, AConsistGivenByItsFullPathIsReadFromTheDisk) {
  DemoView demo;
  const fs::path folder = demo_root().folder() / "full-path";
  // The consist has an empty name, so the unit is named after the file without its extension.
  write_file(folder / "Nameless.con", consist_text("", {{"DemoLoco", "DemoLoco", true, 0}}));
  TrainModel::Unit unit;
  TrainModel::WagonStore store;
  ASSERT_EQ(demo.view->make_unit_from_consist((folder / "Nameless.con").string(), unit, store), "");
  EXPECT_EQ(unit.name, "Nameless");
  EXPECT_EQ(unit.cars.size(), 1u);
  const std::string as_folder = folder.string();
  // A full path that leads to a folder fails with the path as it was given in the message. After
  // this failure and the next the unit keeps its name.
  EXPECT_THAT(demo.view->make_unit_from_consist(as_folder, unit, store),
              StartsWith("consist '" + as_folder + "': "));
  EXPECT_EQ(demo.view->make_unit_from_consist("Nope", unit, store), "consist 'Nope': consist not found");
  EXPECT_EQ(unit.name, "Nameless");
}

TEST(TrainConsists, EachTrainBuiltNumbersItsCarsWithTheTrainCounter) {
  const fs::path root = demo_root().copy("numbers");
  write_file(root / "TRAINS" / "CONSISTS" / "Numbered.con",
             consist_text("Numbered",
                          {{"DemoLoco", "DemoLoco", true, 1025}, {"DemoFlat", "DemoFlat", false, 3071}}));
  DemoView demo(root);
  demo.place("Demo_Light", 150);
  TrainToPlace added;
  added.name = "added";
  added.place = simulation::TrackLocation{2, 300, true};
  added.cars = {entry("DemoLoco", true)};
  std::string error;
  ASSERT_NE(demo.view->add_consist(added, false, &error), 0u) << error;
  demo.place("Numbered", 500);
  const auto& third = demo.view->units[2];
  ASSERT_EQ(third.cars.size(), 2u);
  // The train counter sits above bit 18 and the car's uid gives its low ten bits: 1025 becomes 1
  // and 3071 becomes 1023. The full uid is kept apart in uid. Trains from place and from
  // add_consist share the counter, so this is train 3, though its name ends in #2.
  EXPECT_EQ(third.cars[0].number, (3u << 18) | 1u);
  EXPECT_EQ(third.cars[1].number, (3u << 18) | 1023u);
  EXPECT_EQ(third.cars[1].uid, 3071u);
  EXPECT_EQ(third.name, "numbered #2");
  EXPECT_EQ(demo.view->units[1].name, "added");
}

// Two trains on the demo's line coupled by the simulation, then by the view.
struct CoupledPair {
  DemoView demo;
  std::uint64_t front = 0, back = 0;
  // The driven train is placed first and so is the player's unit at index 0; the other is
  // units[1], as the tests below take for granted.
  CoupledPair() {
    front = demo.place("Demo_Light", 400, kRoleDriven);
    back = demo.place("Demo_Goods", 300);
  }
  simulation::Train* train(std::uint64_t id) { return demo.view->train_by_id(id); }
};

TEST(TrainConsists, ATurnedCouplingReversesAndFlipsTheJoiningCars) {
  struct Case {
    bool in_front, turned;
  } cases[] = {{false, false}, {true, true}, {false, true}};
  for (const Case& c : cases) {
    CoupledPair pair;
    TrainModel& view = *pair.demo.view;
    // The expected order is put together before the coupling, because couple_units removes the
    // joining unit. For cars A B joined by C D it is A B C D behind, A B D C behind and turned,
    // and D C A B in front and turned.
    std::vector<std::uint32_t> joined = ids_of(view.player_unit());
    std::vector<std::uint32_t> joining = ids_of(view.units[1]);
    if (c.turned) std::reverse(joining.begin(), joining.end());
    joined.insert(c.in_front ? joined.begin() : joined.end(), joining.begin(), joining.end());
    view.units[1].activity_id = 77;
    const std::size_t at =
        view.couple_units(pair.train(pair.front), pair.train(pair.back), c.in_front, c.turned);
    // The result is the index of the unit that holds the joined train.
    EXPECT_EQ(at, 0u);
    ASSERT_EQ(view.units.size(), 1u);
    EXPECT_EQ(ids_of(view.player_unit()), joined);
    for (const auto& car : view.player_unit().cars) {
      const bool joined_car = std::find(joining.begin(), joining.end(), car.id) != joining.end();
      EXPECT_EQ(car.flipped, joined_car && c.turned) << car.id;
    }
    // The test gives the player's unit no activity id, and it takes over the 77 of the unit that
    // joined it.
    EXPECT_EQ(view.player_unit().activity_id, std::optional<std::uint64_t>(77));
    ASSERT_EQ(view.records.couplings().size(), 1u);
    // The train that stays is recorded first, whether the other joined in front or behind.
    EXPECT_EQ(view.records.couplings()[0].first, pair.front);
    EXPECT_EQ(view.records.couplings()[0].second, pair.back);
    EXPECT_EQ(view.records.couplings()[0].turned, c.turned ? 1 : 0);
    EXPECT_TRUE(view.keyboard.handles());
  }
}

TEST(TrainConsists, CouplingsOfTrainsNoUnitHoldsChangeNothingAndOnlyTheLast16AreKept) {
  CoupledPair pair;
  TrainModel& view = *pair.demo.view;
  simulation::Train* a = pair.train(pair.front);
  simulation::Train* b = pair.train(pair.back);
  // When no two units can be joined the result is the number of units, an index past the last: 2
  // here, and 1 at the end of the test, when one unit is left. A caller has to check for it before
  // using it as an index.
  EXPECT_EQ(view.couple_units(a, a, false, false), 2u);
  EXPECT_EQ(view.couple_units(a, nullptr, false, false), 2u);
  EXPECT_TRUE(view.records.couplings().empty());
  // These fill the list, so the real coupling below is the seventeenth and pushes out the oldest,
  // 101, which leaves 102 in front.
  for (std::uint64_t i = 1; i <= 16; ++i) view.records.coupled({100 + i, 200 + i, 0, 0});
  view.units[1].activity_id = 5;
  view.player_unit().activity_id = 4;
  // The trains are merged before the units. Only then does the train hold the cars of both, and
  // the joined unit's cars and positions can match it in number.
  ASSERT_TRUE(a->merge(*b, false, true, 0.0));
  EXPECT_EQ(view.couple_units(a, b, false, false), 0u);
  ASSERT_EQ(view.records.couplings().size(), 16u);
  EXPECT_EQ(view.records.couplings().front().first, 102u);
  EXPECT_EQ(view.records.couplings().back().first, pair.front);
  // With an activity id on both units the pair is recorded, the staying unit's first.
  EXPECT_EQ(view.records.activity_couplings(),
            (std::vector<std::pair<std::uint64_t, std::uint64_t>>{{4, 5}}));
  // The joined Unit's history follows the whole joined train.
  EXPECT_EQ(view.player_unit().current_positions.size(), view.player_unit().cars.size());
  EXPECT_EQ(view.player_unit().cars.size(), a->cars().size());
  EXPECT_EQ(view.couple_units(a, b, false, false), 1u);
}

}  // namespace
}  // namespace tarvelo::viewer::testing
