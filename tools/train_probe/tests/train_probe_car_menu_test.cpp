// The car menu through the probe on the demo's goods train: the items of a joint, an open end
// and a bogie, actions chosen from an opened menu with their messages, state and sound events,
// the coupling repair, and the menu picked through a camera beside a joint.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "probe_session.h"

namespace {

using tarvelo::tools::testing::DemoProbeSuite;
using tarvelo::tools::testing::Session;
using tarvelo::tools::testing::words;

// Works the car menu of the demo's goods train through text requests and checks what each choice
// changes. A part is addressed as kind, train id, car and end: kind 1 is a coupling or open end,
// kind 0 a bogie, end 0 the rear and end 1 the front. Cars count from 0 in requests but from 1 in
// the messages. The items request only lists what a part offers, while choosing needs an opened
// menu; results are then read back from the messages, the menu text, the car state and the sound
// events.
class ProbeCarMenu : public DemoProbeSuite<ProbeCarMenu> {
 public:
  static constexpr const char* kDemo = "train-probe-car-menu-tests";
};

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Opens the menu at a part from a window and chooses an item.
void choose(Session& s, const std::string& part, int action) {
  // These assertions end only this helper, not the test that called it. "ok" means the choice was
  // taken, not that it had its effect: a refused uncoupling also answers "ok", so callers check
  // the message or the state.
  ASSERT_EQ(s.ask("menu " + part), "ok");
  ASSERT_EQ(s.ask("choose " + std::to_string(action)), "ok");
}

TEST_F(ProbeCarMenu, JointsEndsAndBogiesOfferTheirItems) {
  Session s = session();
  const std::string id = s.id("place Demo_Goods 2 300 1 0");
  const std::string joint = "items 3 [1 Uncouple] [8 Close end valves] [2 Disconnect train pipe]";
  // Car 0's rear and car 1's front are the same joint, and car 1's rear is the next one; all three
  // must offer the same items.
  EXPECT_EQ(s.ask("items 1 " + id + " 1 0"), joint);
  EXPECT_EQ(s.ask("items 1 " + id + " 0 0"), joint);
  EXPECT_EQ(s.ask("items 1 " + id + " 1 1"), joint);
  // The train keeps the end valves of its own open ends closed.
  EXPECT_EQ(s.ask("items 1 " + id + " 0 1"), "items 2 [9 Open end valve] [15 Lock coupling opened]");
  EXPECT_EQ(
      s.ask("items 0 " + id + " 1 1"),
      "items 6 [2 Place drag] [6 Apply handbrake] [11 Open release valve] [43 Brake shoes: composite (switch "
      "to wood)] [45 New brake shoes on the whole train] [46 Composite shoes on the whole train (as here)]");
  // An unknown train gives an empty list, whereas an unknown kind is a usage error.
  EXPECT_EQ(s.ask("items 0 424242 1 1"), "items 0");
  EXPECT_EQ(s.ask("items 2 " + id + " 1 1"), "error usage: items KIND ID CAR END");
  // Listing items has not opened a menu.
  EXPECT_EQ(s.ask("menutext"), "car menu: no car menu");
}

TEST_F(ProbeCarMenu, ChosenItemsChangeTheCarsAndQueueTheirSounds) {
  Session s = session();
  const std::string id = s.id("place Demo_Goods 2 300 1 0");
  s.ask("message");
  // Closing the valves at a joint acts on both cars, so each of them queues the sounds. Lists read
  // later hold none of the sounds already read, which lets every step below expect just its own.
  choose(s, "1 " + id + " 0 0", 8);
  const std::string text = s.ask("menutext");
  EXPECT_TRUE(has(text, "car menu: coupling of car 1 (rear), closed; car 1 ends 0xD5 ")) << text;
  EXPECT_TRUE(has(text, "; car 2 ends 0x40 ")) << text;
  for (const char* car : {"0", "1"})
    EXPECT_EQ(words(s.ask(std::string("events 0 ") + car))[4], "86,81") << car;
  EXPECT_TRUE(has(s.ask("items 1 " + id + " 0 0"), "[9 Open end valves]"));
  choose(s, "1 " + id + " 0 0", 9);
  for (const char* car : {"0", "1"}) EXPECT_EQ(words(s.ask(std::string("events 0 ") + car))[4], "87") << car;
  // The same joint as before, now named from car 1's front, so the sounds still belong to cars 0
  // and 1.
  choose(s, "1 " + id + " 1 1", 2);
  for (const char* car : {"0", "1"})
    EXPECT_EQ(words(s.ask(std::string("events 0 ") + car))[4], "82,80") << car;
  choose(s, "1 " + id + " 1 1", 3);
  for (const char* car : {"0", "1"})
    EXPECT_EQ(words(s.ask(std::string("events 0 ") + car))[4], "83,81") << car;

  choose(s, "0 " + id + " 1 1", 6);
  EXPECT_TRUE(has(s.ask("carstate " + id + " 1"), "carstate " + id + " 1 level 1.00 shoes "));
  EXPECT_TRUE(has(s.ask("items 0 " + id + " 1 1"), "[5 Release handbrake]"));
  // Action numbers depend on the kind of part: 2 disconnects the train pipe at a joint but places
  // a drag at a bogie.
  choose(s, "0 " + id + " 1 1", 2);
  EXPECT_TRUE(has(s.ask("menutext"), "; car 2 ends 0x00 open 0x0 chocks 0x1 "));
  choose(s, "0 " + id + " 1 1", 11);
  EXPECT_TRUE(has(s.ask("menutext"), "chocks 0x1 valves 0x80 "));
  choose(s, "0 " + id + " 1 1", 12);
  EXPECT_EQ(words(s.ask("events 0 1"))[4], "92,93");

  // The demo's boxcar has composite shoes.
  for (const char* kind : {"wooden", "cast-iron", "composite"}) {
    choose(s, "0 " + id + " 1 1", 43);
    EXPECT_EQ(s.ask("message"), std::string("message car 2: ") + kind + " brake shoes on this bogie");
  }
  choose(s, "0 " + id + " 1 1", 45);
  EXPECT_EQ(s.ask("message"), "message new brake shoes on 5 cars");

  // A moving train refuses to uncouple; the opposite nudge takes the speed away again, and the
  // same choice then works.
  EXPECT_EQ(s.ask("nudge " + id + " 0.5"), "ok");
  choose(s, "1 " + id + " 2 0", 1);
  EXPECT_EQ(s.ask("message"), "message stop the train to uncouple");
  EXPECT_EQ(s.ask("nudge " + id + " -0.5"), "ok");
  choose(s, "1 " + id + " 2 0", 1);
  // The rear of car index 2 joins index 3, which is car 4 in the message. The cars answers have
  // two words before the cars, hence 5 and 4 words for three and two cars.
  EXPECT_EQ(s.ask("message"), "message uncoupled before car 4");
  EXPECT_EQ(words(s.ask("cars 0")).size(), 5u);  // three cars
  EXPECT_EQ(words(s.ask("cars 1")).size(), 4u);  // two
}

TEST_F(ProbeCarMenu, OneBrokenCouplingIsFixedAtATime) {
  Session s = session();
  const std::string id = s.id("place Demo_Goods 2 300 1 0");
  const std::string light = s.id("place Demo_Light 2 600 1 0");
  EXPECT_EQ(s.ask("repair"), "repair none");
  EXPECT_EQ(s.ask("setflags " + id + " 0 1 16 1"), "ok");
  EXPECT_TRUE(has(s.ask("items 1 " + id + " 0 1"), "[17 Fix coupling]"));
  choose(s, "1 " + id + " 0 1", 17);
  EXPECT_EQ(s.ask("message"), "message fixing the coupling: 2 minutes");
  // No update runs after the choice, so the full two minutes, 120 s, are still left.
  EXPECT_EQ(s.ask("repair"), "repair " + id + " 0 1 120.0");
  EXPECT_TRUE(has(s.ask("items 1 " + id + " 0 1"), "[17 Fixing the coupling...]"));
  choose(s, "1 " + id + " 0 1", 17);
  EXPECT_EQ(s.ask("message"), "message the coupling is being fixed");
  // The second train shows that only one repair runs in the whole session, not one for each train.
  EXPECT_EQ(s.ask("setflags " + light + " 0 1 16 1"), "ok");
  choose(s, "1 " + light + " 0 1", 17);
  EXPECT_EQ(s.ask("message"), "message another coupling is being fixed");
  EXPECT_EQ(s.ask("setflags " + id + " 9 1 16 1"), "error no car " + id + " 9");
  EXPECT_EQ(s.ask("cargo"), "cargo 0.0 ");
}

// The eye 4 m to the side of the joint between cars 0 and 1, at its height, looking at it.
TEST_F(ProbeCarMenu, AnEyeBesideAJointPicksItAndAPickFartherOffNothing) {
  Session s = session();
  s.ask("place Demo_Goods 2 300 1 0");
  s.ask("update 0.05 1");
  const std::vector<std::string> a = words(s.ask("pose 0 0")), b = words(s.ask("pose 0 1"));
  ASSERT_GE(a.size(), 5u);
  ASSERT_GE(b.size(), 5u);
  const double x = (std::stod(a[2]) + std::stod(b[2])) / 2, z = (std::stod(a[4]) + std::stod(b[4])) / 2;
  const double y = (std::stod(a[3]) + std::stod(b[3])) / 2 + 1;
  double dx = std::stod(b[2]) - std::stod(a[2]), dz = std::stod(b[4]) - std::stod(a[4]);
  // Horizontal distance only; dividing by it makes (dx, dz) a unit vector, so away below is in
  // metres.
  const double along = std::hypot(dx, dz);
  dx /= along;
  dz /= along;
  const auto pick = [&](double away) {
    // Beside the joint, across the track; looking back along -side.
    const double ex = x + away * dz, ez = z - away * dx;
    // Yaw 0 looks along -z. With the train along +z the eye is at x + away, and atan2(away, 0)
    // gives a quarter turn, which looks along -x at the joint.
    const double yaw = std::atan2(-(x - ex), -(z - ez));
    return s.ask("menupick " + std::to_string(ex) + " " + std::to_string(y) + " " + std::to_string(ez) + " " +
                 std::to_string(yaw) + " 0");
  };
  EXPECT_EQ(pick(4.0), "ok");
  const std::string open = s.ask("menutext");
  // The joint belongs to both cars, so the pick may name it from either side.
  EXPECT_TRUE(has(open, "car menu: coupling of car 1 (rear), open: [1 Uncouple]") ||
              has(open, "car menu: coupling of car 2 (front), open: [1 Uncouple]"))
      << open;
  // Picking the joint again while its menu is open closes the menu.
  EXPECT_EQ(pick(4.0), "ok");
  EXPECT_TRUE(has(s.ask("menutext"), ", closed;"));
  // From 6 m the joint is out of reach: the request still answers "ok", but the menu stays closed
  // instead of opening again.
  EXPECT_EQ(pick(6.0), "ok");
  EXPECT_TRUE(has(s.ask("menutext"), ", closed;"));
}

}  // namespace
