// A car's shape read by the names of its parts: pantographs numbered by where they stand, wheels
// on bogies or on the body, the rail height and the bogie distances, drags and doors from the
// exterior details; and the view reading each car once its model holds a shape.
#include <gmock/gmock.h>

#include <cmath>
#include <limits>

#include "../frame/frame_fixture.h"
#include "tarvelo/viewer/train/models/car_shape_reading.h"
#include "train_keys.h"

namespace tarvelo::viewer {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// One part of a test shape. The parent is an index into the same list, or -1 for none, and the
// place is relative to the parent.
struct Node {
  const char* name;
  std::int32_t parent;
  float x, y, z;
  std::uint32_t last_key = 0;  // 0: not animated
};

// Builds a shape from parts that are turned and scaled by nothing, so a part's place is the plain
// sum of the offsets up its parents.
formats::ShapeModel shape_of(std::initializer_list<Node> nodes) {
  formats::ShapeModel shape;
  formats::ShapeAnimation animation;
  for (const Node& n : nodes) {
    formats::ShapeMatrix m;
    // Three rows of the identity and then the offset, the layout of a shape's matrix.
    const float t[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, n.x, n.y, n.z};
    std::copy(std::begin(t), std::end(t), m.transform);
    m.name = n.name;
    shape.matrices.push_back(m);
    shape.hierarchy.push_back(n.parent);
    if (n.last_key > 0) {
      formats::ShapeAnimNode node;
      // The part's matrix was pushed just above, so the last index is its own.
      node.matrix = static_cast<std::int32_t>(shape.matrices.size() - 1);
      // Two keys, at 0 and at the last one, are enough: the readings tested here depend on the
      // last key and not on the rotations.
      node.rotation_keys = {{0, {}}, {n.last_key, {}}};
      animation.nodes.push_back(node);
    }
  }
  // A shape without moving parts gets no animation at all, which is what the frame count's
  // fallback needs.
  if (!animation.nodes.empty()) shape.animations.push_back(animation);
  return shape;
}

// The numbers in the order of the parts, since that is how the expected lists are written.
std::vector<std::uint32_t> numbers(const CarShapeDetails& d) {
  std::vector<std::uint32_t> out;
  for (const auto& p : d.pantographs) out.push_back(p.number);
  return out;
}

// Parts named 1 or 2 take their number from their place: 1 behind the car's middle, 2 ahead of it.
// 3 and 4 keep theirs. The long number in the table is 2^64 + 2, which would read as 2 if it
// overflowed.
TEST(CarShapeDetails, PantographsAreNumberedByWhereTheyStand) {
  using Renumbered = std::optional<std::array<std::uint32_t, 2>>;
  const struct {
    const char* what;
    formats::ShapeModel shape;
    std::vector<std::uint32_t> numbers;
    // Indexed by number less one, with 0 where nothing stands: a pantograph 2 at z 2 gives {0, 2,
    // 0, 0}.
    std::array<float, 4> positions;
    // What those named 1 and those named 2 became, in that order; empty when the names already
    // agree with the places.
    Renumbered renumbered;
  } cases[] = {
      {"a final b is dropped",
       shape_of({{"MAIN", -1, 0, 0, 0}, {"Pantograph2b", 0, 0, 4, 2}}),
       {2},
       {0, 2, 0, 0},
       {}},
      {"no digits, or a number outside 1 to 4, is 1",
       shape_of({{"Pantograph", -1, 0, 4, -2}, {"Pantograph7", -1, 0, 4, -1}, {"PANTOGRAPH3A", -1, 0, 4, 1}}),
       {1, 1, 3},
       {-2, 0, 1, 0},
       {}},
      {"a long run of digits is outside 1 to 4, not wrapped round to 2",
       shape_of({{"pantograph18446744073709551618", -1, 0, 4, -2}, {"pantograph0004", -1, 0, 4, 3}}),
       {1, 4},
       {-2, 0, 0, 3},
       {}},
      {"1 in front and 2 behind swap",
       shape_of({{"pantograph1", -1, 0, 4, 3}, {"pantograph2", -1, 0, 4, -3}}),
       {2, 1},
       {-3, 3, 0, 0},
       Renumbered{{2, 1}}},
      {"two named 1: the first one's place",
       shape_of({{"pantograph1", -1, 0, 4, -2}, {"pantograph1", -1, 0, 4, 2}}),
       {1, 1},
       {-2, 0, 0, 0},
       {}},
      {"1 and 2 both behind land on 1 at the place of the one named 1",
       shape_of({{"pantograph1", -1, 0, 4, -2}, {"pantograph2", -1, 0, 4, -3}}),
       {1, 1},
       {-2, -3, 0, 0},
       Renumbered{{1, 1}}},
      {"two named 1: the bottom one's place",
       shape_of({{"pantograph1", -1, 0, 4, -2}, {"pantograph_bottom1", -1, 0, 4, 2}}),
       {2, 2},
       {2, 2, 0, 0},
       Renumbered{{2, 2}}},
  };
  for (const auto& c : cases) {
    CarShapeDetails d;
    // The shapes here have no wheels, so the radius of 0.5 has no part in the result.
    const CarShapeReading r = read_car_shape(c.shape, 0, 0.5f, false, d);
    EXPECT_EQ(numbers(d), c.numbers) << c.what;
    EXPECT_EQ(d.pantograph_positions, c.positions) << c.what;
    EXPECT_EQ(r.renumbered, c.renumbered) << c.what;
  }
}

// The highest last key among the pantographs counts, plus one: 10 and 24 give 25, and the fan's 90
// is left out. Without keys the first animation's frames are taken, and without pantographs the
// count is 0.
TEST(CarShapeDetails, PantographFramesComeFromTheirKeysOrTheFirstAnimation) {
  const struct {
    formats::ShapeModel shape;
    std::uint32_t first_animation_frames;
    std::int32_t frames;
  } cases[] = {
      {shape_of(
           {{"pantograph1", -1, 0, 4, -2, 10}, {"pantograph2", -1, 0, 4, 2, 24}, {"fan", -1, 0, 0, 0, 90}}),
       91, 25},
      {shape_of({{"pantograph1", -1, 0, 4, -2}}), 8, 8},
      {shape_of({{"MAIN", -1, 0, 0, 0, 5}}), 6, 0},  // no pantographs
  };
  for (const auto& c : cases) {
    CarShapeDetails d;
    read_car_shape(c.shape, c.first_animation_frames, 0.5f, false, d);
    EXPECT_EQ(d.pantograph_frames, c.frames);
  }
}

// The rail height comes out as 0.325 + radius - height of the lowest wheel, held within 0.1 and
// 0.5 m; 0.3 m stands in when there is no usable wheel or radius. The distances need two bogies at
// finite places.
TEST(CarShapeDetails, WheelsSetTheRailHeightAndBogiesTheDistances) {
  using Distances = std::optional<std::array<float, 2>>;
  // The wheels stand at 0.1 + 0.36 = 0.46 m. With a radius of 0.5 m that makes 0.325 + 0.5 - 0.46
  // = 0.365 m. The bogies lie 3 m behind and 4 m ahead of the middle.
  const formats::ShapeModel bogies = shape_of({{"MAIN", -1, 0, 0, 0},
                                               {"BOGIE1", 0, 0, 0.1f, -3},
                                               {"BOGIE2", 0, 0, 0.1f, 4},
                                               {"WHEELS11", 1, 0, 0.36f, 0},
                                               {"WHEELS21", 2, 0, 0.36f, 0}});
  const struct {
    const char* what;
    formats::ShapeModel shape;
    float radius;
    bool flipped;
    float rail;
    // The distance at the train's front end comes first, both without a sign, so a flipped car
    // swaps {4, 3} to {3, 4}. Empty means the reading has none to give.
    Distances distances;
  } cases[] = {
      {"two bogies", bogies, 0.5f, false, 0.365f, Distances{{4, 3}}},
      {"two bogies, flipped", bogies, 0.5f, true, 0.365f, Distances{{3, 4}}},
      {"one bogie", shape_of({{"BOGIE1", -1, 0, 0, 2}, {"WHEELS1", 0, 0, 0.5f, 0}}), 0.5f, false, 0.325f, {}},
      {"no wheels", shape_of({{"MAIN", -1, 0, 0.5f, 0}, {"WHEEL", 0, 0, 0, 0}}), 0.5f, false, 0.3f, {}},
      {"an unknown radius", bogies, 0.05f, false, 0.3f, Distances{{4, 3}}},
      {"the lowest wheel counts, limited to 0.5 m",
       shape_of({{"wheels1", -1, 0, 0.1f, 0}, {"wheels2", -1, 0, 0.9f, 0}}),
       0.5f,
       false,
       0.5f,
       {}},
      {"limited to 0.1 m", shape_of({{"wheels1", -1, 0, 2, 0}}), 0.5f, false, 0.1f, {}},
      {"a height that is no number",
       shape_of({{"MAIN", -1, 0, kNaN, 0}, {"wheels1", 0, 0, 0.5f, 0}}),
       0.5f,
       false,
       0.3f,
       {}},
      {"a radius that is no number", bogies, kNaN, false, 0.3f, Distances{{4, 3}}},
      {"an infinite radius", bogies, kInf, false, 0.3f, Distances{{4, 3}}},
      {"a bogie infinitely far",
       shape_of({{"BOGIE1", -1, 0, 0, -kInf}, {"BOGIE2", -1, 0, 0, 3}}),
       0.5f,
       false,
       0.3f,
       {}},
      // The walk up ends one step after as many steps as nodes: 0.2 + 0.1 + 0.2 m.
      {"a hierarchy that loops",
       shape_of({{"wheels1", 1, 0, 0.2f, 0}, {"bogie", 0, 0, 0.1f, 0}}),
       0.5f,
       false,
       0.325f,
       {}},
  };
  for (const auto& c : cases) {
    CarShapeDetails d;
    const CarShapeReading r = read_car_shape(c.shape, 0, c.radius, c.flipped, d);
    // The sums are made in floats, so the height is compared within a small tolerance.
    EXPECT_NEAR(r.rail_height, c.rail, 1e-5) << c.what;
    EXPECT_EQ(r.bogie_distances, c.distances) << c.what;
  }

  CarShapeDetails d;
  read_car_shape(bogies, 0, 0.5f, false, d);
  ASSERT_EQ(d.bogies.size(), 2u);
  // The bogies keep the order of their parts, and front is told by the place: -3 is behind the
  // middle, 4 ahead of it.
  EXPECT_FALSE(d.bogies[0].front);
  EXPECT_TRUE(d.bogies[1].front);
  ASSERT_TRUE(d.bogies[1].rest);
  // Column 3 of the rest matrix is the place, and its third value is z.
  EXPECT_FLOAT_EQ((*d.bogies[1].rest)[3][2], 4.0f);
  ASSERT_EQ(d.wheels.size(), 2u);
  EXPECT_FALSE(d.wheels[0].on_body);
  EXPECT_FLOAT_EQ(d.wheels[1].rest[3][2], 4.0f);  // the bogie's place and its own
  // The height is summed up the parents too: 0.1 m of the bogie and 0.36 m of the wheels.
  EXPECT_NEAR(d.wheels[1].rest[3][1], 0.46f, 1e-6);
  // Reads into the same details once more. One wheel afterwards, and not three, shows that a
  // reading replaces what was there.
  read_car_shape(shape_of({{"MAIN", -1, 0, 0, 0}, {"WHEELS1", 0, 0, 0.5f, 1}, {"bogie", -1, 0, 0, 0}}), 0,
                 0.5f, false, d);
  ASSERT_EQ(d.wheels.size(), 1u);
  EXPECT_TRUE(d.wheels[0].on_body);
  EXPECT_TRUE(d.bogies.at(0).front);  // a single bogie is its own middle
}

// Wraps the body in the outer block and runs it through the real parser, so the tests also depend
// on the description's text form. The result is shared because the details may keep hold of it.
std::shared_ptr<const formats::ExteriorDetails> exterior(const std::string& body) {
  return std::make_shared<const formats::ExteriorDetails>(
      formats::parse_esd_exterior_details("ESD_Exterior_Details ( " + body + " )"));
}

// A drag brings the parts below it along, so DRAG_FRONT also yields its child "shoe". Names match
// whatever their case, and missing ones are skipped. DragC, and the DragA whose first state is
// visible, give nothing, so door_r at index 6 is not among the drags.
TEST(CarShapeDetails, DragsAndDoorsComeFromTheExteriorDetails) {
  // The parts are referred to by index from here on. loop1 and loop2 are each other's parent, so a
  // search for children that did not mark its way would not end.
  const formats::ShapeModel shape = shape_of({{"MAIN", -1, 0, 0, 2},
                                              {"Drag_Front", 0, 0, 0.2f, 3},
                                              {"shoe", 1, 0, 0, 0},
                                              {"drag_mid", 0, 0, 0, -2},
                                              {"drag_rear", 0, 0, 0, -6},
                                              {"Door_L", 0, 1.4f, 1, 0, 30},
                                              {"door_r", 0, -1.4f, 1, 0},
                                              {"loop1", 8, 0, 0, 0},
                                              {"loop2", 7, 0, 0, 0}});
  CarShapeDetails d;
  read_car_exterior(
      shape,
      exterior("WagonObjects ( DragA ( FirstStateInvisible ( 1 ) ChildNodes ( 2 DRAG_FRONT drag_mid ) ) "
               "DragB ( FirstStateInvisible ( 1 ) ChildNodes ( 3 drag_rear missing loop1 ) ) "
               "DragC ( FirstStateInvisible ( 1 ) ChildNodes ( 1 door_r ) ) "
               "DragA ( FirstStateInvisible ( 0 ) ChildNodes ( 1 door_r ) ) ) "
               "ExteriorDoors ( ExteriorDoor ( Name ( door_l ) AnimTime ( 0 ) GlobalID ( 7 ) ) "
               "ExteriorDoor ( Name ( Gone ) GlobalID ( 8 ) ) "
               "ExteriorDoor ( Name ( DOOR_R ) AnimTime ( 2.5 ) GlobalID ( 9 ) ) )"),
      d);
  // DragA's nodes stand at 5 and 0 m (front, being DragA), DragB's at -4 m; the loop ends.
  std::vector<std::pair<std::int32_t, std::uint8_t>> drags;
  // Reduced to the part's index and its end, the two values the table below compares.
  for (const auto& drag : d.drags) drags.emplace_back(drag.node, drag.front);
  EXPECT_THAT(drags, ::testing::ElementsAre(std::pair(1, 1), std::pair(2, 1), std::pair(3, 1),
                                            std::pair(4, 0), std::pair(7, 0), std::pair(8, 0)));
  // The ids list all three doors, while the doors themselves are the two whose part exists in the
  // shape.
  EXPECT_EQ(d.door_ids, (std::vector<std::int32_t>{7, 8, 9}));
  ASSERT_EQ(d.doors.size(), 2u);
  EXPECT_EQ(d.doors[0].node, 5);
  EXPECT_EQ(d.doors[0].name, "door_l");
  // An animation time of 0 is raised to 0.05 s, while the 2.5 s of the other door is kept.
  EXPECT_FLOAT_EQ(d.doors[0].open_time, 0.05f);
  // The last key of the door's part; a door that is not animated has 0.
  EXPECT_EQ(d.doors[0].last_frame, 30.0f);
  EXPECT_EQ(d.doors[0].global_id, 7);
  // The index counts in the description, where the missing door takes up place 1, so the second
  // door kept here has index 2.
  EXPECT_EQ(d.doors[1].index, 2);
  EXPECT_FLOAT_EQ(d.doors[1].open_time, 2.5f);
  EXPECT_EQ(d.doors[1].last_frame, 0.0f);
  EXPECT_FALSE(d.doors[1].open);
  EXPECT_EQ(d.doors[1].opening, 0.0f);
  EXPECT_FALSE(d.exterior);  // no ladders, planes or ledges

  // A drag at the car's middle stands at the rear for DragB; details with a ladder are kept.
  const formats::ShapeModel middle = shape_of({{"MAIN", -1, 0, 0, 0}});
  // Read into the same details again: the doors and ids of the first description must be gone, not
  // added to.
  read_car_exterior(middle,
                    exterior("WagonObjects ( DragB ( FirstStateInvisible ( 1 ) ChildNodes ( 1 main ) ) ) "
                             "ExteriorLadders ( ExteriorLadder ( Radius ( 1 ) ) )"),
                    d);
  ASSERT_EQ(d.drags.size(), 1u);
  EXPECT_EQ(d.drags[0].front, 0);
  EXPECT_TRUE(d.doors.empty());
  EXPECT_TRUE(d.door_ids.empty());
  // The description is kept when it holds a ladder; the one before had drags and doors alone and
  // was not.
  ASSERT_TRUE(d.exterior);
  EXPECT_EQ(d.exterior->ladders.size(), 1u);
}

// Ids 1 and 2 name the sides. In the first case the ids 2, 1, 2 give {2, 1}: the order of first
// appearance, with the repeat left out.
TEST(CarShapeDetails, ExteriorDoorsOfGlobalIdOneAndTwoAreTheCarsDoorSides) {
  const formats::ShapeModel shape =
      shape_of({{"MAIN", -1, 0, 0, 0}, {"door_l", 0, 1.4f, 1, 0}, {"door_r", 0, -1.4f, 1, 0}});
  const struct {
    const char* what;
    const char* doors;
    std::vector<std::uint8_t> sides;
  } cases[] = {
      {"each side once, in the doors' order",
       "ExteriorDoor ( Name ( door_l ) GlobalID ( 2 ) ) ExteriorDoor ( Name ( door_r ) GlobalID ( 1 ) ) "
       "ExteriorDoor ( Name ( door_r ) GlobalID ( 2 ) )",
       {2, 1}},
      // A door without a part of its name has nothing to open; other ids are no side.
      {"only doors with a part",
       "ExteriorDoor ( Name ( gone ) GlobalID ( 1 ) ) ExteriorDoor ( Name ( door_l ) GlobalID ( 0 ) ) "
       "ExteriorDoor ( Name ( door_r ) GlobalID ( 258 ) ) ExteriorDoor ( Name ( main ) GlobalID ( 2 ) )",
       {2}},
  };
  for (const auto& c : cases) {
    CarShapeDetails d;
    // Filled beforehand with a side, so the reading has to replace it.
    d.door_sides = {1};
    read_car_exterior(shape, exterior(std::string("ExteriorDoors ( ") + c.doors + " )"), d);
    EXPECT_EQ(d.door_sides, c.sides) << c.what;
    // Without a description the sides are cleared as well, and a car whose shape changed does not
    // keep old doors.
    read_car_exterior(shape, nullptr, d);
    EXPECT_TRUE(d.door_sides.empty()) << c.what;
  }
}

// The view over the demo with a model library whose models keep the shapes the tests give them.
struct ShapeView : testing::FrameView {
  ShapeView(const std::filesystem::path& root = testing::demo_root().root()) : FrameView(root) {
    // Set before any asset is added. The models hold nothing but the path and the shape, which is
    // enough for the reading and needs no graphics device.
    shapes.set_model_factory([](const renderer::ModelRenderer&, const renderer::StreamedModelAsset& asset) {
      auto impl = std::make_shared<renderer::RenderModel::Impl>();
      impl->path = asset.path;
      impl->animation = std::make_shared<formats::ShapeModel>(asset.shape);
      return renderer::RenderModel(impl);
    });
  }
  // Adds a shape to the library and waits until it can be found. The fatal check at the end leaves
  // this function alone, so the calling test still goes on after a failure.
  void give(const core::VirtualPath& path, formats::ShapeModel shape) {
    renderer::StreamedModelAsset asset;
    asset.path = path;
    asset.shape = std::move(shape);
    shapes.add_asset(std::move(asset));
    // The library takes assets in over several updates, so it is polled for up to 5 s rather than
    // for a fixed number of rounds.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!shapes.find(path) && std::chrono::steady_clock::now() < end) {
      shapes.update(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_NE(shapes.find(path), nullptr);
  }
  // Uses the base's file system, which is constructed before this member.
  renderer::ModelLibrary shapes{nullptr, vfs, {}};
};

TEST(CarShapeDetails, EachCarIsReadOnceItsModelHoldsAShape) {
  ShapeView v;
  ASSERT_NE(v.place("Demo_Goods", 300), 0u);
  TrainModel& view = *v.view;
  auto& cars = view.player_unit().cars;
  const core::VirtualPath boxcar = cars[1].shape_path;

  // Models without a shape leave the cars to a later frame.
  v.settle_models();
  // The mark must stay unset. A car marked as done without a shape would be passed over once its
  // shape arrives.
  EXPECT_FALSE(cars[1].details_done);
  EXPECT_EQ(view.player_unit().train->cars()[1].bogie_offset, (std::array<float, 2>{0, 0}));

  // Pantographs the wrong way round, to bring on the message, and a bogie at infinity, whose
  // distance must not reach the simulation.
  v.give(boxcar, shape_of({{"MAIN", -1, 0, 0, 0},
                           {"pantograph1", 0, 0, 4, 3},
                           {"pantograph2", 0, 0, 4, -3},
                           {"bogie1", 0, 0, 0, -kInf},
                           {"bogie2", 0, 0, 0, 3},
                           {"wheels1", 3, 0, 0.46f, 0}}));
  ::testing::internal::CaptureStdout();
  view.load_exterior_details(v.shapes);
  // The second call finds both boxcars done and must add nothing to the output.
  view.load_exterior_details(v.shapes);
  const std::string out = ::testing::internal::GetCapturedStdout();
  // Both boxcars share the shape; each says it once, and the flats wait for theirs.
  const std::string line =
      "pantographs of " + boxcar.text + ": named 1 is 2, named 2 is 1 (by where they stand, as RTS)\n";
  // Two lines for two cars and two calls: one for each car and none for the repetition.
  EXPECT_EQ(out, line + line);
  EXPECT_TRUE(cars[1].details_done);
  EXPECT_TRUE(cars[2].details_done);
  // A flat whose model has no shape yet does not keep the boxcars from being read, nor is it
  // marked with them.
  EXPECT_FALSE(cars[3].details_done);
  EXPECT_NEAR(cars[1].rail_height, 0.325f, 1e-6);
  EXPECT_EQ(cars[1].details.pantograph_positions, (std::array<float, 4>{-3, 3, 0, 0}));
  // A bogie infinitely far gives no distances.
  EXPECT_EQ(view.player_unit().train->cars()[1].bogie_offset, (std::array<float, 2>{0, 0}));
}

// The door keys sound on the cars whose shape description gives them doors of that side.
TEST(CarShapeDetails, TheDoorKeysSoundOnCarsWithExteriorDoorsOfTheirSide) {
  // Works on a copy, since the description written here would otherwise stay in the demo folder
  // the other tests share.
  const std::filesystem::path root = testing::demo_root().copy("car-door-sides");
  // Both sides are given to the flat, so the right-hand key finds a door whichever id that side
  // has.
  test_support::write_file(root / "TRAINS/TRAINSET/DemoFlat/DemoFlat.sd",
                           "SIMISA@@@@@@@@@@JINX0t1t______\n\nshape ( DemoFlat.s ESD_Exterior_Details ( "
                           "ExteriorDoors ( ExteriorDoor ( Name ( MAIN ) GlobalID ( 1 ) ) "
                           "ExteriorDoor ( Name ( MAIN ) GlobalID ( 2 ) ) ) ) )");
  ShapeView v(root);
  ASSERT_NE(v.place("Demo_Goods", 300, kRoleDriven), 0u);
  auto& cars = v.view->player_unit().cars;
  const core::VirtualPath flat = cars[3].shape_path;
  // The doors name MAIN, so a shape with that single part is enough to make them count.
  v.give(flat, shape_of({{"MAIN", -1, 0, 0, 0}}));
  // Must come before the keys, because the sides they ask for are filled in by this reading.
  v.view->load_exterior_details(v.shapes);
  SceneInput right = testing::keys_of({TrainAction::right_doors});
  v.view->handle_toggle_keys(right);
  // All the cars are checked: a flat gets event 48 exactly once, and the queue of any other car
  // stays empty.
  for (std::size_t i = 0; i < cars.size(); ++i)
    EXPECT_EQ(cars[i].pending_events,
              cars[i].shape_path == flat ? std::vector<std::uint32_t>{48} : std::vector<std::uint32_t>{})
        << i;
}

TEST(CarShapeDetails, AnUnreadableDescriptionOrRepaintLeavesNoExteriorButTheCarIsDone) {
  const std::filesystem::path root = testing::demo_root().copy("car-exterior");
  const std::filesystem::path folder = root / "TRAINS/TRAINSET/DemoFlat";
  // One door on the part MAIN, so a description that was found shows as one door and one id.
  const std::string doors =
      "ESD_Exterior_Details ( ExteriorDoors ( ExteriorDoor ( Name ( MAIN ) GlobalID ( 4 ) ) ) )";
  test_support::write_file(folder / "DemoFlat.sd",
                           "SIMISA@@@@@@@@@@JINX0t1t______\n\nshape ( DemoFlat.s " + doors + " )");
  // The repaint has no description of its own; the door has to be found through the shape it
  // names.
  test_support::write_file(folder / "Painted.repaint", "Repaint ( Shape ( DemoFlat.s ) )");
  // Beside a repaint that is not there, a description its name would lead to.
  test_support::write_file(folder / "Gone.sd",
                           "SIMISA@@@@@@@@@@JINX0t1t______\n\nshape ( Gone.s " + doors + " )");
  ShapeView v(root);
  ASSERT_NE(v.place("Demo_Goods", 300), 0u);
  auto& cars = v.view->player_unit().cars;
  const core::VirtualPath flat = cars[3].shape_path;
  v.give(flat, shape_of({{"MAIN", -1, 0, 0, 0}}));
  // The doors column is 1 where the path leads to a description that can be read, and 0 where it
  // does not.
  const struct {
    const char* what;
    core::VirtualPath path;
    std::size_t doors;
  } cases[] = {
      {"its own description", flat, 1},
      {"a repaint naming the shape", *flat.parent().join("Painted.repaint"), 1},
      {"a repaint that is not there", *flat.parent().join("Gone.repaint"), 0},
  };
  for (const auto& c : cases) {
    // The model is given even for the repaint that is not on the disk. The car then has a shape,
    // and the description is the one thing that cannot be found.
    if (!v.shapes.find(c.path)) v.give(c.path, shape_of({{"MAIN", -1, 0, 0, 0}}));
    cars[3].shape_path = c.path;
    // Unmarked so that the car is read again under its new path; a car that is done would be
    // skipped and keep the earlier result.
    cars[3].details_done = false;
    // Emptied so that a door counted below comes from this reading and not from the case before.
    cars[3].details.doors.clear();
    ::testing::internal::CaptureStdout();
    v.view->load_exterior_details(v.shapes);
    // A description that cannot be found is an ordinary state of a car and is passed over in
    // silence.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "") << c.what;
    // Done even when nothing was found, so a failed search is not repeated in later frames.
    EXPECT_TRUE(cars[3].details_done) << c.what;
    EXPECT_EQ(cars[3].details.doors.size(), c.doors) << c.what;
    EXPECT_EQ(cars[3].details.door_ids.size(), c.doors) << c.what;
  }
  // Without a description beside the shape: no doors either.
  std::filesystem::remove(folder / "DemoFlat.sd");
  // Back to the path that gave a door in the first case. The file is gone now, so that earlier
  // result must not come back.
  cars[3].shape_path = flat;
  cars[3].details_done = false;
  v.view->load_exterior_details(v.shapes);
  EXPECT_TRUE(cars[3].details_done);
  EXPECT_TRUE(cars[3].details.doors.empty());
}

}  // namespace
}  // namespace tarvelo::viewer
