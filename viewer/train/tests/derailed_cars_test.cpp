// Sliding derailed cars against the route's objects: what counts as hit, how hard the car is
// pushed, and the report of a derailed train.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>
#include <thread>

#include <glm/gtc/matrix_transform.hpp>

#include "frame/frame_fixture.h"
#include "tarvelo/viewer/shell/text/text_table.h"

namespace tarvelo::viewer {
namespace {

namespace fs = std::filesystem;

// A one-wagon consist of the demo boxcar of the given mass that leaves the rails under a 1 kN push.
fs::path frail_root() {
  static const fs::path root = [] {
    const fs::path copy = testing::demo_root().copy("derailed-cars");
    const fs::path folder = copy / "TRAINS" / "TRAINSET" / "DemoBoxcar";
    const std::string wag = test_support::read_file(folder / "DemoBoxcar.wag");
    for (const auto& [name, mass] : {std::pair{"Frail40", "40t"}, {"Frail0", "0t"}}) {
      std::string text = wag;
      text.replace(text.find("Mass ( 20t )"), 12, std::string("Mass ( ") + mass + " )");
      text.replace(text.find("DerailRailForce"), 0, "DerailBufferForce ( 1kN )\r\n\t");
      text.replace(text.find("DemoBoxcar"), 10, name);
      test_support::write_file(folder / (std::string(name) + ".wag"), text);
      test_support::write_file(copy / "TRAINS" / "CONSISTS" / (std::string("Demo_") + name + ".con"),
                               testing::consist_text(name, {{"DemoBoxcar", name, false, 1}}));
    }
    return copy;
  }();
  return root;
}

struct SlidingCar : testing::FrameView {
  explicit SlidingCar(const char* consist) : FrameView(frail_root()) {
    set_language(1);
    EXPECT_NE(place("Demo_Goods", 100, kRoleDriven), 0u);
    EXPECT_NE(place(consist, 450), 0u);
    simulation::Train& train = *view->units[1].train;
    train.set_asleep(false);
    train.add_speed(2);
    train.push_car(0, 2000, {0, 0, 1}, 0.05f);  // over its buffer force: off the rails
    train.step();                               // its ends come to rest on the ground
    renderer::StreamedModelAsset shed;
    shed.path = *core::VirtualPath::parse("ROUTES/Demo/SHAPES/DemoShed.s");
    models.add_asset(std::move(shed));
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!models.find(*core::VirtualPath::parse("ROUTES/Demo/SHAPES/DemoShed.s")) &&
           std::chrono::steady_clock::now() < end) {
      models.update(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(models.find(*core::VirtualPath::parse("ROUTES/Demo/SHAPES/DemoShed.s")));
  }

  const simulation::TrainCar& car() const { return view->units[1].train->cars()[0]; }

  // An object whose model's sphere (radius 8 about (0, 1, 0)) stands `ahead` metres along the
  // car's slide from its middle and `aside` to its right.
  void put_object(float ahead, float aside, std::uint8_t kind = 0, std::uint32_t flags = 1) {
    const std::optional<DerailedCarPose> pose = view->derailed_car_pose(view->units[1], 0);
    ASSERT_TRUE(pose);
    const glm::vec3 middle = (pose->front + pose->rear) / 2.0f;
    glm::vec3 way = pose->front - pose->rear;
    way.y = 0;
    way = glm::normalize(way) * (car().slide_speed < 0 ? -1.0f : 1.0f);
    const glm::vec3 right(way.z, 0, -way.x);
    RouteWorldObject object;
    object.shape = *core::VirtualPath::parse("ROUTES/Demo/SHAPES/DemoShed.s");
    object.kind = kind;
    object.flags = flags;
    object.transform =
        glm::translate(glm::mat4(1.0f), middle + way * ahead + right * aside - glm::vec3(0, 1, 0));
    objects = {object};
    view->route.set_world_objects(&objects);
  }

  std::vector<RouteWorldObject> objects;
};

TEST(DerailedCars, ASlidingCarHitsAnObjectAheadAndIsPushedByItsMomentum) {
  // consist, expected lean: the push is |v| x mass / 0.2 over 0.05 s, so a known mass leans the
  // car by 0.1 + 0.01 |v|, and a car without a mass is pushed as one of 50 t.
  for (const auto& [consist, heavy] : {std::pair{"Demo_Frail40", false}, {"Demo_Frail0", true}}) {
    SCOPED_TRACE(consist);
    SlidingCar s(consist);
    ASSERT_EQ(s.car().derail_state, 2);
    const float speed = s.car().slide_speed;
    ASSERT_GT(std::fabs(speed), 1.0f);
    s.put_object(9, 1);
    s.view->derailed_cars_hit_objects(s.models);
    EXPECT_EQ(s.view->windows.message(), "a derailed car hit DemoShed.s");
    const float lean = std::fabs(s.car().tilt_target);
    if (heavy)
      EXPECT_FLOAT_EQ(lean, 1.8f);
    else
      EXPECT_NEAR(lean, 0.1f + 0.01f * std::fabs(speed), 1e-4f);
    EXPECT_LT(s.car().tilt_target, 0.0f);  // the object on its right pushes it to the left
  }
}

TEST(DerailedCars, ObjectsBehindOutOfReachNotSolidOrNotLoadedAreNotHit) {
  struct Case {
    const char* what;
    float ahead, aside;
    std::uint8_t kind;
    std::uint32_t flags;
  };
  for (const Case& c :
       {Case{"behind", -9, 0, 0, 1}, Case{"beyond the reach", 11.5f, 0, 0, 1},
        Case{"a track object", 9, 0, 1, 1}, Case{"no flags", 9, 0, 0, 0}, Case{"not solid", 9, 0, 3, 0x03}}) {
    SCOPED_TRACE(c.what);
    SlidingCar s("Demo_Frail40");
    s.put_object(c.ahead, c.aside, c.kind, c.flags);
    s.view->derailed_cars_hit_objects(s.models);
    EXPECT_EQ(s.view->windows.message(), "");
    EXPECT_EQ(s.car().tilt_target, 0.0f);
  }
  SlidingCar unloaded("Demo_Frail40");
  unloaded.put_object(9, 0);
  unloaded.objects[0].shape = *core::VirtualPath::parse("ROUTES/Demo/SHAPES/DemoStation.s");
  unloaded.view->derailed_cars_hit_objects(unloaded.models);
  EXPECT_EQ(unloaded.view->windows.message(), "");
}

TEST(DerailedCars, TheReportListsTheDerailedCarsOfALocalTrain) {
  SlidingCar s("Demo_Frail40");
  const std::uint64_t id = s.view->units[1].train->id();
  s.view->units[1].reset_track_history();
  const TrainModel::DerailReport report = s.view->derail_report(id);
  EXPECT_EQ(report.derailed, (std::vector<std::uint8_t>{1}));
  ASSERT_EQ(report.cars.size(), 1u);
  EXPECT_EQ(report.cars[0].car, 0u);
  EXPECT_NEAR(std::hypot(report.cars[0].heading[0], report.cars[0].heading[2]), 1.0f, 1e-5f);
  EXPECT_FLOAT_EQ(report.cars[0].weight, 40000 * 9.81f);
  EXPECT_TRUE(s.view->derail_report(s.view->player_unit().train->id()).derailed.empty());  // on the rails
  s.view->units[1].remote = true;
  EXPECT_TRUE(s.view->derail_report(id).derailed.empty());
}

}  // namespace
}  // namespace tarvelo::viewer
