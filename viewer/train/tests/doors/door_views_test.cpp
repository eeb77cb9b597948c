// The views through passage doors over three demo engines coupled with the middle one turned:
// the train's ends lead nowhere, at most two neighbours are listed, the neighbour's door follows
// the engineer's, and a shut door hides its neighbour unless shut doors are shown.

#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tarvelo/test_support/files.h"
#include "train_view_fixture.h"

namespace tarvelo::viewer::testing {
namespace {

namespace fs = std::filesystem;

const fs::path& three_engines_root() {
  static const fs::path root = [] {
    const fs::path copy = demo_root().copy("door-views");
    std::string text = "SIMISA@@@@@@@@@@JINX0D0t______\r\n\r\nTrain (\r\n\tTrainCfg ( \"Demo Three\"\r\n";
    for (int i = 0; i < 3; ++i)
      text += "\t\tEngine ( UiD ( " + std::to_string(i) + " ) " + (i == 1 ? "Flip ( ) " : "") +
              "EngineData ( DemoLoco DemoLoco ) )\r\n";
    test_support::write_file(copy / "TRAINS/CONSISTS/Demo_Three.con", text + "\t)\r\n)\r\n");
    return copy;
  }();
  return root;
}

struct ThreeEngines : DemoView {
  // The engineer in car `car` (0 to 2), walked there through the passage doors.
  explicit ThreeEngines(std::size_t car) : DemoView(three_engines_root()) {
    place("Demo_Three", 300, kRoleDriven);
    view->view_driven_cab();
    view->cabs.driven()->poll_geometry();
    // Out of car 0 by its rear door, out of the turned car 1 by its front one.
    for (const char* through : {"PASSAGE_BACK", "PASSAGE_FRONT"}) {
      if (static_cast<std::size_t>(view->viewed_cab_car()) == car) break;
      view->engineer.stand_inside(cab(), {0.0f, 1.25f, 0.0f});
      view->walk_through_door(door(cab(), through));
    }
    EXPECT_EQ(view->viewed_cab_car(), static_cast<std::int64_t>(car));
    // High above the car, looking down: every opening is in sight.
    const CarPose pose = view->car_pose(view->player_unit(), car, false);
    viewpoint = glm::vec3(pose.model[3]) + glm::vec3(0.0f, 12.0f, 0.0f);
    view->frame.look({0.0f, -1.0f, 0.0f}, view->frame.viewpoint());
    set_door("PASSAGE_FRONT", true);
    set_door("PASSAGE_BACK", true);
  }
  CabView& cab() { return *view->viewed_cab_view(); }
  static std::size_t door(const CabView& cab, const char* name) {
    for (std::size_t i = 0; i < cab.interior.doors.size(); ++i)
      if (cab.interior.doors[i].name == name) return i;
    ADD_FAILURE() << name;
    return 0;
  }
  std::set<std::size_t> seen() {
    view->update_door_views(0.05f, viewpoint);
    std::set<std::size_t> cars;
    for (const DoorViewCar& entry : view->door_views.cars()) {
      cars.insert(entry.car);
      EXPECT_LT(entry.opening, view->door_views.openings().size());
    }
    EXPECT_EQ(cars.size(), view->door_views.cars().size()) << "one opening per neighbour";
    return cars;
  }
  // The viewed cab's door standing open or shut.
  void set_door(const char* name, bool open) {
    CabView::DoorState& d = cab().doors[door(cab(), name)];
    d.open = open;
    d.position = open ? 1.0f : 0.0f;
  }
  glm::vec3 viewpoint{0.0f};
};

TEST(DoorViews, TheTrainsEndsLeadNowhereAndAtMostTwoNeighboursAreListed) {
  const struct {
    std::size_t car;
    std::set<std::size_t> seen;
  } cases[] = {{0, {1}}, {1, {0, 2}}, {2, {1}}};
  for (const auto& c : cases) {
    ThreeEngines t(c.car);
    EXPECT_EQ(t.seen(), c.seen) << "car " << c.car;
    EXPECT_LE(t.view->door_views.openings().size(), 2u);
    for (const DoorView& opening : t.view->door_views.openings()) {
      EXPECT_GE(opening[9], 0.7f) << "half width";
      EXPECT_FLOAT_EQ(opening[16], 0.95f);
    }
  }
  ThreeEngines off(1);
  off.view->settings.set_see_through_open_passage(false);
  EXPECT_TRUE(off.seen().empty());
  EXPECT_TRUE(off.view->door_views.openings().empty());
}

TEST(DoorViews, TheNeighboursDoorFollowsAndAShutDoorHidesItUnlessShutDoorsAreShown) {
  ThreeEngines t(1);
  // Car 1 is turned: its front door leads to car 2, whose front door faces it.
  CabView* next = t.view->cab_view(0, 2, true);
  ASSERT_TRUE(next);
  // Both cabs' geometry in, as the player sees them: its door parts must not change the answers.
  for (int i = 0; i < 500 && !(t.cab().poll_geometry() && next->poll_geometry()); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(t.cab().geometry && next->geometry);
  for (CabView::DoorState& d : next->doors) d.open = true;
  t.set_door("PASSAGE_FRONT", false);
  EXPECT_EQ(t.seen(), (std::set<std::size_t>{0}));
  EXPECT_FALSE(next->doors[ThreeEngines::door(*next, "PASSAGE_FRONT")].open);
  EXPECT_TRUE(next->doors[ThreeEngines::door(*next, "PASSAGE_BACK")].open) << "the far end is left alone";

  t.view->settings.set_see_through_shut_passage(true);
  EXPECT_EQ(t.seen(), (std::set<std::size_t>{0, 2}));
  t.view->settings.set_see_through_shut_passage(false);
  t.set_door("PASSAGE_FRONT", true);
  EXPECT_EQ(t.seen(), (std::set<std::size_t>{0, 2}));
  EXPECT_TRUE(next->doors[ThreeEngines::door(*next, "PASSAGE_FRONT")].open);
}

}  // namespace
}  // namespace tarvelo::viewer::testing
