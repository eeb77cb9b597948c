// The engineer's settings from config.ini texts, the walk through passage doors between engines
// coupled back to back, and the self-tests' choices, on a demo copy with consists of its own.
#include <cmath>
#include <fstream>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "tarvelo/test_support/files.h"
#include "tarvelo/viewer/shell/text/text_table.h"
#include "train_view_fixture.h"

namespace tarvelo::viewer::testing {
namespace {

namespace fs = std::filesystem;

std::string engines(const std::string& name, const std::vector<bool>& flips) {
  std::string text = "SIMISA@@@@@@@@@@JINX0D0t______\r\n\r\nTrain (\r\n\tTrainCfg ( \"" + name + "\"\r\n";
  for (std::size_t i = 0; i < flips.size(); ++i)
    text += "\t\tEngine ( UiD ( " + std::to_string(i) + " ) " + (flips[i] ? "Flip ( ) " : "") +
            "EngineData ( DemoLoco DemoLoco ) )\r\n";
  return text + "\t)\r\n)\r\n";
}

const fs::path& moves_root() {
  static const fs::path root = [] {
    const fs::path copy = demo_root().copy("engineer-moves");
    const fs::path consists = copy / "TRAINS" / "CONSISTS";
    test_support::write_file(consists / "Demo_Twin.con", engines("Demo Twin", {false, true}));
    test_support::write_file(consists / "Demo_Three.con", engines("Demo Three", {false, true, false}));
    return copy;
  }();
  return root;
}

template <typename F>
std::string printed(F&& run) {
  ::testing::internal::CaptureStdout();
  run();
  return ::testing::internal::GetCapturedStdout();
}

TEST(EngineerSettings, TheConfigSetsHisSizeAndPaceWithinTheirLimits) {
  const struct {
    const char* text;
    float eye, seated, walk, run;
  } cases[] = {
      {"", 1.81f, 0.81f, 1.6f, 5.0f},
      {"engineer.height 3\nengineer.velocity 0\nEngineer.Velocity1 = 0.05", 2.3f, 0.81f, 0.1f, 0.1f},
      {"engineer.height = 1\nengineer.height1 2\nengineer.velocity1 400", 1.2f, 1.4f, 1.6f, 300.0f},
      {"engineer.height1 0.1\nengineer.velocity 2.5", 1.81f, 0.4f, 2.5f, 5.0f},
      // What is no number leaves the field as it was.
      {"engineer.height nan\nengineer.velocity inf\nengineer.height1 x", 1.81f, 0.81f, 1.6f, 5.0f},
  };
  for (const auto& c : cases) {
    DemoView demo;
    demo.view->read_engineer_settings(c.text);
    const Engineer& e = demo.view->engineer;
    EXPECT_FLOAT_EQ(e.state().eye_height, c.eye) << c.text;
    EXPECT_FLOAT_EQ(e.state().seated_height, c.seated) << c.text;
    EXPECT_FLOAT_EQ(e.state().walk_speed, c.walk) << c.text;
    EXPECT_FLOAT_EQ(e.state().run_speed, c.run) << c.text;
  }
}

struct Twin : DemoView {
  explicit Twin(const char* consist = "Demo_Twin") : DemoView(moves_root()) {
    place(consist, 300, kRoleDriven);
    view->view_driven_cab();
    view->cabs.driven()->poll_geometry();
  }
  CabView& cab() { return *view->viewed_cab_view(); }
  std::size_t door(const char* name) {
    for (std::size_t i = 0; i < cab().interior.doors.size(); ++i)
      if (cab().interior.doors[i].name == name) return i;
    ADD_FAILURE() << name;
    return 0;
  }
};

TEST(PassageDoors, HeKeepsHisSidewaysPlaceThroughTheDoorsOrLandsAtTheDoorWithoutPlanes) {
  Twin t;
  Engineer& e = t.view->engineer;
  // Half a metre to the left of the rear passage door and 0.5 m inside it.
  e.stand_inside(t.cab(), {0.5f, 1.25f, -5.05f});
  const std::string line = printed([&] { t.view->walk_through_door(t.door("PASSAGE_BACK")); });
  EXPECT_EQ(line.rfind("the engineer goes through into car 2 straight on: at x ", 0), 0u) << line;
  EXPECT_EQ(t.view->viewed_cab_car(), 1);
  EXPECT_EQ(t.view->cabs.driven_car(), 1) << "a cab with controls is driven once he is in it";
  EXPECT_EQ(e.state().mode, kEngineerStanding);
  // The second engine is turned: his left is its right, and he is as far inside.
  EXPECT_NEAR(e.state().position.x, -0.5f, 0.02f);
  EXPECT_NEAR(e.state().position.z, -5.05f, 0.11f);
  EXPECT_FLOAT_EQ(e.state().position.y, 1.25f);

  // Without interior planes in the second cab there is no floor to land on: he enters at its door.
  Twin bare;
  std::unique_ptr<CabView> second = bare.view->take_cab_view(1);
  ASSERT_TRUE(second);
  second->interior.planes.clear();
  second->geometry.reset();
  bare.view->replace_cab_view(1, std::move(second));
  bare.view->engineer.stand_inside(bare.cab(), {0.5f, 1.25f, -5.05f});
  const std::string at_door = printed([&] { bare.view->walk_through_door(bare.door("PASSAGE_BACK")); });
  EXPECT_EQ(at_door.rfind("the engineer goes through into car 2 at its door: ", 0), 0u) << at_door;
  EXPECT_NEAR(bare.view->engineer.state().position.x, 0.0f, 1e-4f);
}

TEST(PassageDoors, AtTheTrainsEndNoCarIsCoupled) {
  set_language(1);
  Twin t;
  t.view->engineer.stand_inside(t.cab(), {0.0f, 1.25f, 5.0f});
  t.view->walk_through_door(t.door("PASSAGE_FRONT"));
  EXPECT_EQ(t.view->windows.message(), "No car is coupled at that door.");
  EXPECT_EQ(t.view->viewed_cab_car(), 0);
  set_language(0);
  t.view->walk_through_door(t.door("PASSAGE_FRONT"));
  EXPECT_NE(t.view->windows.message(), "No car is coupled at that door.")
      << "the player's texts are Russian by default";
}

TEST(EngineerSelfTests, TheBoardingTestReportsAnEngineerOnACarAsOffAndThePassageTestTakesTheDoorOnward) {
  Twin t("Demo_Three");
  t.view->engineer.state_for_tests().mode = kEngineerOnCar;
  const std::string report = printed([&] { t.view->test_engineer(0); });
  EXPECT_EQ(
      report.rfind("test: the engineer was off in car 1, the cab of car 1 driven; outer doors open: car 1 0 "
                   "car 2 0 car 3 0\n",
                   0),
      0u)
      << report;
  EXPECT_EQ(t.view->engineer.state().mode, kEngineerOnGround);
  // The middle engine, turned, has a passage door at each end: the one towards the next car wins.
  EXPECT_EQ(printed([&] { t.view->test_passages(1); }), "test: on foot in car 2 at its door PASSAGE_FRONT\n");
  EXPECT_EQ(t.view->viewed_cab_car(), 1);
  EXPECT_EQ(t.view->engineer.state().mode, kEngineerStanding);
  ASSERT_TRUE(t.view->engineer_walk.look_along_request());
  // A car beyond the train is not tested.
  EXPECT_EQ(printed([&] { t.view->test_engineer(7); }), "");
  EXPECT_EQ(printed([&] { t.view->test_passages(7); }), "");
}

// Out of the cab by its door onto the car's exterior: only through an exterior twin of that door
// that has a way to follow.
TEST(EngineerMoves, OutOfTheCabOnlyThroughADoorsTwinWithATrajectory) {
  Twin t;
  TrainModel& view = *t.view;
  auto details = std::make_shared<formats::ExteriorDetails>();
  formats::ExteriorDetails::Door twin;
  twin.name = "door";  // the cab's "DOOR", in another case
  details->doors.push_back(twin);
  formats::ExteriorDetails::Plane step;
  step.numbers = {1.5f, 1.0f, 4.0f, 2.0f, 1.0f, 2.0f};
  details->planes.push_back(step);
  view.player_unit().cars[0].details.exterior = details;
  PendingMove out;
  out.kind = 2;
  out.with_door = true;
  out.index = t.door("DOOR");
  out.point = {1.3f, 1.25f, 3.2f};
  view.engineer.stand_inside(t.cab(), out.point);
  view.walk_to_next_car(out);
  EXPECT_EQ(view.engineer.state().mode, kEngineerStanding) << "a twin without a trajectory";
  EXPECT_FALSE(view.engineer_walk.walk_car());

  auto with_way = std::make_shared<formats::ExteriorDetails>(*details);
  with_way->doors[0].trajectory = {{1.4f, 1.2f, 3.2f, 0}, {1.8f, 1.0f, 3.2f, 0}};
  view.player_unit().cars[0].details.exterior = with_way;
  EXPECT_EQ(printed([&] { view.walk_to_next_car(out); }), "the engineer goes out onto car 1\n");
  EXPECT_EQ(view.engineer.state().mode, kEngineerOnCar);
  EXPECT_EQ(view.engineer_walk.walk_car(), view.player_unit().cars[0].id);
  EXPECT_TRUE(view.engineer.state().path.active);
}

}  // namespace
}  // namespace tarvelo::viewer::testing
