// The walk world around the engineer: which scenery counts as near, the shape descriptions read
// per frame, the collision builds kept in flight, paths that leave the content, and car boxes.
#include <chrono>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "frame/frame_fixture.h"
#include "held_tasks.h"

namespace tarvelo::viewer::testing {
namespace {

namespace fs = std::filesystem;

// A demo copy with scenery of its own: Boxed00..Boxed19 have a walk box each in their
// description and no shape; Bare00..Bare07 are the station's shape under other names, without a
// description.
const fs::path& walk_root() {
  static const fs::path root = [] {
    const fs::path copy = demo_root().copy("walk-world");
    const fs::path shapes = copy / "ROUTES" / "Demo" / "SHAPES";
    const auto sd = [&](const std::string& name, const std::string& blocks) {
      test_support::write_file(shapes / (name + ".sd"), "SIMISA@@@@@@@@@@JINX0t1t______\r\n\r\nshape ( " +
                                                            name + ".s\r\n\t" + blocks + "\r\n)\r\n");
    };
    for (int i = 0; i < 20; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "Boxed%02d", i);
      sd(name, "ESD_Bounding_Box ( -1 0 -1 1 0.5 1 )");
    }
    const std::string station = test_support::read_file(shapes / "DemoStation.s");
    for (int i = 0; i < 8; ++i)
      test_support::write_file(shapes / ("Bare0" + std::to_string(i) + ".s"), station);
    return copy;
  }();
  return root;
}

RouteWorldObject object_at(const std::string& shape, glm::vec3 at) {
  RouteWorldObject object;
  object.shape = *core::VirtualPath::parse("ROUTES/Demo/SHAPES/" + shape);
  object.transform = glm::translate(glm::mat4(1.0f), at);
  return object;
}

struct WalkWorld : FrameView {
  WalkWorld() : FrameView(walk_root()) {
    view->route.set_world_objects(&objects);
    view->ground.run_builds_on(&tasks);
  }
  void gather(glm::vec3 point = glm::vec3(0.0f)) { view->ground.gather_walk_world(*view, point, models); }

  std::vector<RouteWorldObject> objects;
  renderer::testing::HeldTasks tasks;
};

TEST(WalkWorld, SixteenDescriptionsAreReadInAFrameAndTheRestInTheNext) {
  WalkWorld w;
  for (int i = 0; i < 20; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "Boxed%02d.s", i);
    w.objects.push_back(object_at(name, glm::vec3(i, 0, 40)));
  }
  w.objects.push_back(object_at("Boxed00.s", glm::vec3(-30, 0, 0)));  // a second of the first shape
  w.gather();
  EXPECT_EQ(w.view->ground.descriptions_read(), 16u);
  EXPECT_EQ(w.view->ground.walk_sd_boxes().size(), 17u);
  w.gather();
  EXPECT_EQ(w.view->ground.descriptions_read(), 20u);
  ASSERT_EQ(w.view->ground.walk_sd_boxes().size(), 21u);
  EXPECT_EQ(w.tasks.posted(), 0u);  // a shape with walk boxes is never built
  const WalkObject& last = w.view->ground.walk_sd_boxes().back();
  EXPECT_EQ(last.boxes, w.view->ground.walk_sd_boxes().front().boxes);  // one list per shape
  EXPECT_EQ(last.transform[3], glm::vec4(-30, 0, 0, 1));
  EXPECT_EQ(last.inverse[3], glm::vec4(30, 0, 0, 1));
  ASSERT_EQ(last.boxes->size(), 1u);
  EXPECT_FLOAT_EQ(last.boxes->front().max[1], 0.5f);
}

// With the cab section's "collide with objects" off, only the ground and the trains are met.
TEST(WalkWorld, WithoutObjectCollisionNoSceneryIsGathered) {
  WalkWorld w;
  w.objects.push_back(object_at("Boxed00.s", glm::vec3(0, 0, 10)));
  w.view->settings.set_walk_collides_objects(false);
  w.gather();
  EXPECT_TRUE(w.view->ground.walk_sd_boxes().empty());
  EXPECT_TRUE(w.view->ground.descriptions_read() == 0);
  w.view->settings.set_walk_collides_objects(true);
  w.gather();
  EXPECT_EQ(w.view->ground.walk_sd_boxes().size(), 1u);
}

TEST(WalkWorld, AtMostSixBuildsAreInFlight) {
  WalkWorld w;
  for (int i = 0; i < 8; ++i)
    w.objects.push_back(object_at("Bare0" + std::to_string(i) + ".s", glm::vec3(0, 0, i)));
  w.objects.push_back(object_at("NoSuchShape.s", glm::vec3(0.0f)));
  w.gather();
  w.gather();
  EXPECT_EQ(w.tasks.posted(), 6u);
  EXPECT_TRUE(w.view->ground.walk_shapes().empty());
  w.tasks.run_all();
  w.gather();  // six done: the last two and the missing shape start
  EXPECT_EQ(w.view->ground.walk_shapes().size(), 6u);
  EXPECT_EQ(w.tasks.posted(), 9u);
  w.tasks.run_all();
  w.gather();
  w.gather();
  EXPECT_EQ(w.tasks.posted(), 9u);  // each shape is built once, the missing one too
  ASSERT_EQ(w.view->ground.walk_shapes().size(), 8u);
  EXPECT_EQ(w.view->ground.walk_shapes()[7].transform[3], glm::vec4(0, 0, 7, 1));
  EXPECT_TRUE(w.view->ground.walk_shapes()[7].collision);

  // Off, the scenery is not gathered.
  w.view->ground.enable_walk_world(false);
  w.gather();
  EXPECT_TRUE(w.view->ground.walk_shapes().empty());
}

TEST(WalkWorld, AShapePathOutsideTheContentIsNeitherReadNorBuilt) {
  WalkWorld w;
  // The station's own description has a walk box, and its shape builds: neither may be reached.
  core::VirtualPath absolute;
  absolute.text = "/ROUTES/Demo/SHAPES/DemoStation.s";
  absolute.key = "/routes/demo/shapes/demostation.s";
  const core::VirtualPath climbing = *core::VirtualPath::parse("../ROUTES/Demo/SHAPES/DemoStation.s");
  ASSERT_TRUE(climbing.above_root);
  core::VirtualPath drive;
  drive.text = "C:/ROUTES/Demo/SHAPES/DemoStation.s";
  drive.key = "c:/routes/demo/shapes/demostation.s";
  core::VirtualPath hand_made;  // never joined, so its ".." still stands in it
  hand_made.text = "ROUTES/../../ROUTES/Demo/SHAPES/DemoStation.s";
  hand_made.key = "routes/../../routes/demo/shapes/demostation.s";
  for (const core::VirtualPath& path : {absolute, climbing, drive, hand_made}) {
    RouteWorldObject object;
    object.shape = path;
    w.objects.push_back(object);
  }
  for (int frame = 0; frame < 3; ++frame) {
    w.gather();
    w.tasks.run_all();
  }
  EXPECT_EQ(w.tasks.posted(), 0u);
  EXPECT_TRUE(w.view->ground.walk_sd_boxes().empty());
  EXPECT_TRUE(w.view->ground.walk_shapes().empty());

  // The climbing path's key is the station's own: the station inside is read all the same.
  w.objects.push_back(object_at("DemoStation.s", glm::vec3(0.0f)));
  w.gather();
  EXPECT_EQ(w.view->ground.walk_sd_boxes().size(), 1u);
}

TEST(WalkWorld, AnObjectIsNearWithinItsModelsRadiusOrElse85Metres) {
  WalkWorld w;
  // The model's sphere: radius 8 about (10, 0, 0) of the object, turned a half round to (-10, 0, 0).
  w.models.set_model_factory([](const renderer::ModelRenderer&, const renderer::StreamedModelAsset& asset) {
    auto impl = std::make_shared<renderer::RenderModel::Impl>();
    impl->path = asset.path;
    impl->bounds = {10, 0, 0, 8};
    return renderer::RenderModel(impl);
  });
  renderer::StreamedModelAsset asset;
  asset.path = *core::VirtualPath::parse("ROUTES/Demo/SHAPES/Boxed01.s");
  w.models.add_asset(std::move(asset));
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!w.models.find(*core::VirtualPath::parse("ROUTES/Demo/SHAPES/Boxed01.s")) &&
         std::chrono::steady_clock::now() < end) {
    w.models.update(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(w.models.find(*core::VirtualPath::parse("ROUTES/Demo/SHAPES/Boxed01.s")));

  const glm::mat4 turned = glm::rotate(glm::translate(glm::mat4(1.0f), glm::vec3(100, 0, 0)),
                                       glm::radians(180.0f), glm::vec3(0, 1, 0));
  const struct {
    const char* shape;
    glm::vec3 point;
    bool near;
  } cases[] = {
      {"Boxed00.s", {184.9f, 0, 0}, true},     // no model: 85 m from its place
      {"Boxed00.s", {185.1f, 0, 0}, false},    //
      {"Boxed00.s", {100, 300, 84.9f}, true},  // heights do not count
      {"Boxed01.s", {57.1f, 0, 0}, true},      // 33 m from the sphere's centre at (90, 0, 0)
      {"Boxed01.s", {56.9f, 0, 0}, false},     //
      {"Boxed01.s", {123.1f, 0, 0}, false},    // within 85 m of its place, but beyond the sphere
  };
  for (const auto& c : cases) {
    w.objects = {object_at(c.shape, glm::vec3(0.0f))};
    w.objects[0].transform = turned;
    w.gather(c.point);
    EXPECT_EQ(w.view->ground.walk_sd_boxes().size(), c.near ? 1u : 0u) << c.shape << " " << c.point.x;
  }
}

TEST(WalkWorld, CarsNearThePointGiveTheirBoxes) {
  WalkWorld w;
  w.place("Demo_Goods", 100);
  const TrainModel::Unit& unit = w.view->units.back();
  ASSERT_GE(unit.cars.size(), 2u);
  const CarPose first = w.view->car_pose(unit, 0, false);
  ASSERT_TRUE(first.valid);
  const glm::vec3 middle = (first.front + first.rear) / 2.0f;
  const glm::vec3 side(first.model[0]);  // the car's right
  const float half_width = unit.cars[0].definition->width / 2;
  const float reach = unit.cars[0].definition->length + 25;

  w.gather(middle + side * 3.0f);
  ASSERT_FALSE(w.view->ground.car_boxes().empty());
  EXPECT_EQ(w.view->ground.car_boxes()[0].pose, first.model);
  EXPECT_FLOAT_EQ(w.view->ground.car_boxes()[0].half_width, half_width);
  w.view->ground.enable_walk_world(false);  // the cars are met all the same
  w.gather(middle + side * (reach - 0.1f));
  EXPECT_FALSE(w.view->ground.car_boxes().empty());
  w.gather(middle + side * (reach + 0.1f));
  for (const WalkCarBox& box : w.view->ground.car_boxes()) EXPECT_NE(box.pose, first.model);
}

// Standing cars keep their boxes between gatherings: a car that moves must get a new one, and a
// car whose ends lie on two tiles is where its ends put it.
TEST(WalkWorld, ACarThatMovedOrCrossesATileEdgeGetsItsBoxWhereItIs) {
  WalkWorld w;
  w.place("Demo_Goods", 100);
  TrainModel::Unit& unit = w.view->units.back();
  const std::size_t u = w.view->units.size() - 1;
  const CarPose first = w.view->car_pose(unit, 0, false);
  ASSERT_TRUE(first.valid);
  const glm::vec3 middle = (first.front + first.rear) / 2.0f;
  const auto box_of_first = [&]() -> const WalkCarBox* {
    for (const WalkCarBox& box : w.view->ground.car_boxes())
      if (box.unit == u && box.car == 0) return &box;
    return nullptr;
  };
  w.gather(middle);
  ASSERT_NE(box_of_first(), nullptr);
  EXPECT_EQ(box_of_first()->pose, first.model);
  // The inverse takes the car's own middle back to its origin.
  const glm::vec3 origin(box_of_first()->inverse * first.model[3]);
  EXPECT_LT(glm::length(origin), 1e-3f);

  for (CarTrackPose* poses : {&unit.previous_positions[0], &unit.current_positions[0]})
    for (simulation::WorldPose& end : *poses) end.x += 2.0;
  w.gather(middle);
  ASSERT_NE(box_of_first(), nullptr);
  EXPECT_NEAR(box_of_first()->pose[3].x, first.model[3].x + 2.0f, 1e-3f);

  // The front end written from the next tile over: the same place.
  for (CarTrackPose* poses : {&unit.previous_positions[0], &unit.current_positions[0]}) {
    (*poses)[0].tile_x += 1;
    (*poses)[0].x -= 2048.0;
  }
  w.gather(middle);
  ASSERT_NE(box_of_first(), nullptr);
  EXPECT_NEAR(box_of_first()->pose[3].x, first.model[3].x + 2.0f, 1e-2f);
}

}  // namespace
}  // namespace tarvelo::viewer::testing
