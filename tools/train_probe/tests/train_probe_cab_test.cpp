// The probe's cab requests over the demo engine's 3D cab: loading, nodes and their owners,
// switch places, picking from the seat, the floor and walls, part poses over a hand-made DLL cab
// record, and the doors.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <glm/geometric.hpp>
#include <glm/vec3.hpp>

#include "probe_session.h"

namespace {

using tarvelo::tools::testing::DemoProbeSuite;
using tarvelo::tools::testing::Session;
using tarvelo::tools::testing::words;
using ::testing::HasSubstr;
using ::testing::Not;

// The tests each open a session of their own, so the placed train, the loaded cab, the cab record
// and the doors are built up again from nothing in each one.
class ProbeCab : public DemoProbeSuite<ProbeCab> {
 public:
  static constexpr const char* kDemo = "train-probe-cab-tests";
  // The goods train placed and its engine's cab made and loaded.
  static void engine_cab(Session& s) {
    // ASSERT macros return from the function they stand in, here a void helper. After a failure in
    // it the calling test body still runs on.
    ASSERT_EQ(words(s.ask("place Demo_Goods 2 300 1 0")).size(), 2u);
    ASSERT_THAT(s.ask("cab 0 0"), HasSubstr("geometry 1"));
  }
};

// Builds a request of two triples, here an eye point and a direction. Four decimals round by less
// than 0.0001, far below the tolerances the picks are compared with.
std::string line(const char* head, const glm::vec3& a, const glm::vec3& b) {
  char text[200];
  std::snprintf(text, sizeof text, "%s %.4f %.4f %.4f %.4f %.4f %.4f", head, a.x, a.y, a.z, b.x, b.y, b.z);
  return text;
}

// The point "at X Y Z" of a switch answer.
glm::vec3 at_of(const std::string& answer) {
  const std::vector<std::string> w = words(answer);
  // Comparing i + 3 with the size keeps the three words after "at" in range and cannot wrap on a
  // short answer, as size() - 3 would.
  for (std::size_t i = 0; i + 3 < w.size(); ++i)
    if (w[i] == "at") return glm::vec3(std::stof(w[i + 1]), std::stof(w[i + 2]), std::stof(w[i + 3]));
  // A non-fatal failure: the test goes on with the origin as the point, so later distance checks
  // may fail as well.
  ADD_FAILURE() << answer;
  return glm::vec3(0.0f);
}

TEST_F(ProbeCab, WithoutACabEveryCabRequestSaysSo) {
  Session s = session();
  for (const char* request : {"node LEVER", "switch 0", "pick 0 2.5 3.2 0 0 1", "poses 0", "door 0", "events",
                              "excluded", "window WINDOW_L", "floor 0 3 0 3"})
    EXPECT_EQ(s.ask(request), "error no cab") << request;
  ASSERT_EQ(words(s.ask("place Demo_Goods 2 300 1 0")).size(), 2u);
  EXPECT_EQ(s.ask("cab 0 1"), "cab none");  // a boxcar
  // A car without a cab leaves the session as it was, so cab requests are still refused.
  EXPECT_EQ(s.ask("switch 0"), "error no cab");
  EXPECT_EQ(s.ask("cab 0"), "error usage: cab I CAR");
}

// The counts follow from the model: a box has 12 triangles, so 20 boxes give 240.
TEST_F(ProbeCab, TheEngineCabLoadsWithItsSeatCountsAndGeometry) {
  Session s = session();
  ASSERT_EQ(words(s.ask("place Demo_Goods 2 300 1 0")).size(), 2u);
  // 20 nodes of one box each; the lever, the key and the brake handle are named like nodes, the
  // horn is not.
  EXPECT_EQ(
      s.ask("cab 0 0"),
      "cab rear 0 seat 0.000 1.690 3.200 switches 4 displays 3 doors 4 windows 1 geometry 1 triangles 240 "
      "frame_rate 30 animated 3 path TRAINS/TRAINSET/demoloco/cabview3d/demolococab.s");
  // The owner number tells switches and displays apart by sign, counting from one: LEVER's 1 is
  // switch 0, KEY's 3 is switch 2, NEEDLE's -1 is display 0 and SCREEN1's -3 is display 2. 0 means
  // neither. LEVER_KNOB has its owner from its parent.
  const std::pair<const char*, const char*> nodes[] = {
      {"FLOOR", "node 0 parent -1 owner 0 rest 0.000 0.000 0.000 frames 0.000"},
      {"desk", "node 1 parent 0 owner 0 rest 0.000 1.750 4.050 frames 0.000"},
      {"LEVER", "node 2 parent 0 owner 1 rest 0.300 2.200 3.900 frames 60.000"},
      {"LEVER_KNOB", "node 3 parent 2 owner 1 rest 0.300 2.600 3.900 frames 0.000"},  // the lever's
      {"KEY", "node 4 parent 0 owner 3 rest -0.800 2.250 3.900 frames 0.000"},
      {"NEEDLE", "node 5 parent 0 owner -1 rest -0.580 2.420 4.200 frames 40.000"},
      {"SCREEN1", "node 8 parent 0 owner -3 rest -0.300 2.450 4.300 frames 0.000"},
      {"DOOR_HANDLE", "node 15 parent 14 owner 0 rest 1.350 2.250 3.500 frames 0.000"},
      {"HORN", "node none"},
  };
  for (const auto& [name, answer] : nodes) EXPECT_EQ(s.ask(std::string("node ") + name), answer) << name;
  // The lever's middle is that of its box and its knob's; the horn, without a node, is where the
  // description puts it.
  const std::string lever = s.ask("switch 0");
  EXPECT_THAT(lever, HasSubstr("switch 0 part 2 frames 60.000 link 1 fps 29.500 at "));
  EXPECT_THAT(lever, HasSubstr("known 1 centre 1"));
  // The lever's rest point is its pivot, while the answer is the middle of its boxes, so the two
  // are near each other but not equal.
  EXPECT_LT(glm::distance(at_of(lever), glm::vec3(0.3f, 2.2f, 3.9f)), 0.5f) << lever;
  EXPECT_EQ(s.ask("switch 1"),
            "switch 1 part -1 frames 0.000 link 2 fps 0.000 at -0.400 2.250 3.900 known 1 centre 0");
  EXPECT_EQ(s.ask("display 0"), "display 0 part 5 frames 40.000 at -0.580 2.470 4.200 known 1 centre 1");
  EXPECT_EQ(s.ask("switch 3"),
            "switch 3 part 17 frames 60.000 link 4 fps 1.000 at 0.600 2.358 3.780 known 1 centre 1");
  EXPECT_EQ(s.ask("switch 4"), "error no switch 4");
}

TEST_F(ProbeCab, FromTheSeatTheLeverAndTheHornArePickedAndNothingElse) {
  Session s = session();
  engine_cab(s);
  const glm::vec3 seat(0.0f, 2.5f, 3.2f);
  ASSERT_THAT(s.ask("poses 0"), HasSubstr("LEVER:pose:30.000"));  // the lever drawn at state 1
  const glm::vec3 centre = at_of(s.ask("switch 0"));
  std::vector<std::string> w = words(s.ask(line("pick", seat, glm::normalize(centre - seat))));
  ASSERT_EQ(w.size(), 4u);
  EXPECT_EQ(w[1] + " " + w[2], "switch 0");
  // The ray is aimed at the lever's middle and meets its surface first, so the hit must be nearer
  // than the middle.
  EXPECT_LT(std::stof(w[3]), glm::distance(seat, centre));

  const glm::vec3 horn(-0.4f, 2.25f, 3.9f);
  w = words(s.ask(line("pick", seat, glm::normalize(horn - seat))));
  ASSERT_EQ(w.size(), 4u);
  EXPECT_EQ(w[1] + " " + w[2], "switch 1");
  // Having no node, the horn is hit around its described point, about 0.844 m from the seat.
  EXPECT_NEAR(std::stof(w[3]), glm::distance(seat, horn), 0.06f);

  // The lever's radius is 2 m around its place in the description.
  const glm::vec3 lever(0.3f, 2.4f, 3.9f);
  // The eye is set back to z 1.4, still aimed straight at the lever's place but 2.5 m from it,
  // half a metre beyond the radius.
  const glm::vec3 far = lever - glm::vec3(0.0f, 0.0f, 2.5f);
  EXPECT_EQ(s.ask(line("pick", far, glm::vec3(0.0f, 0.0f, 1.0f))), "pick none");
  EXPECT_EQ(s.ask(line("pick", seat, glm::vec3(0.0f, 1.0f, 0.0f))), "pick none");
  // A zero vector has no direction, so it is refused as a bad request and not answered as a miss.
  EXPECT_EQ(s.ask("pick 0 2.5 3.2 0 0 0"), "error usage: pick EX EY EZ DX DY DZ");
}

TEST_F(ProbeCab, TheFloorIsUnderTheSeatAndTheFrontWallBlocks) {
  Session s = session();
  engine_cab(s);
  // The numbers are X, Z and then the range of heights searched. The plate at 1.25 lies within 0
  // to 2.5, but not within the 0 to 1 asked for below.
  const std::vector<std::string> floor = words(s.ask("floor 0 3.2 0 2.5"));
  ASSERT_EQ(floor.size(), 2u);
  EXPECT_NEAR(std::stof(floor[1]), 1.25f, 0.01f);
  EXPECT_EQ(s.ask("floor 0 3.2 0 1"), "floor none");  // below the plate
  EXPECT_EQ(s.ask("floor 9 3.2 0 3"), "floor none");  // beside the cab
  EXPECT_EQ(s.ask("blocked 0 2 5.2 0 2 5.8"), "blocked 1");
  EXPECT_EQ(s.ask("blocked 0 2 3 0.3 2 3"), "blocked 0");
  const std::vector<std::string> ray = words(s.ask("ray 0 2 3.2 0 0 1 4"));  // the desk's face
  ASSERT_EQ(ray.size(), 3u);
  EXPECT_EQ(ray[1], "1");
  // From z 3.2 the hit at 0.55 puts the desk's face at z 3.75, in front of its node's z of 4.05.
  EXPECT_NEAR(std::stof(ray[2]), 0.55f, 0.001f);
}

TEST_F(ProbeCab, PartsArePosedByTheInteriorOrTheCabRecord) {
  Session s = session();
  engine_cab(s);
  // SIG_G is missing because the list names the signal aspects to hide, not the one that shows.
  const std::string initial =
      "poses 8 LEVER:pose:30.000 KEY:collapse BRAKE:pose:10.000 NEEDLE:pose:0.000 LAMP_RED:hide "
      "DOOR:pose:0.000 "
      "SIG_Y:hide SIG_R:hide";
  EXPECT_EQ(s.ask("poses 0"), initial);
  // A record without values keeps the interior's states.
  EXPECT_EQ(s.ask("record on"), "ok");
  EXPECT_EQ(s.ask("poses 0"), initial);
  // With "keep", the fraction blends the kept record into the new one: state 2 is frame 60 and
  // state 1 frame 30, so 0.5 gives 45. The last number is the link being dragged, -1 for none; a
  // dragged switch takes its new state at once. Going from 2 to 0 is not blended either.
  const struct {
    std::vector<const char*> requests;
    const char* poses;
    const char* part;
  } cases[] = {
      {{"record switch 1 2 2"}, "poses 0", "LEVER:pose:60.000"},
      {{"record switch 1 2 2", "keep", "record switch 1 1 1"}, "poses 0 0.5 -1", "LEVER:pose:45.000"},
      {{"record switch 1 2 2", "keep", "record switch 1 1 1"},
       "poses 0 0.5 1",
       "LEVER:pose:30.000"},  // dragged
      {{"record switch 1 2 2", "keep", "record switch 1 0 0"},
       "poses 0 0.5 -1",
       "LEVER:pose:0.000"},                                    // a jump
      {{"record switch 3 3 3"}, "poses 0", "KEY:pose:0.000"},  // a key's value less one; no frames
      {{"record display 1 50 0"}, "poses 0", "NEEDLE:pose:20.000"},
      {{"record light 0 1"}, "poses 0", "CAB_LIGHT:show"},
  };
  for (const auto& c : cases) {
    // Clears the values of the case before, so that the cases do not depend on their order.
    EXPECT_EQ(s.ask("record none"), "ok");
    for (const char* request : c.requests) EXPECT_EQ(s.ask(request), "ok") << request;
    EXPECT_THAT(s.ask(c.poses), HasSubstr(c.part)) << c.requests.back();
  }
  EXPECT_EQ(s.ask("record none"), "ok");
  // The word acts as a set of bits: -1 has them all set and hides no aspect, 0 has none and hides
  // all three. -32769 is one below the smallest signed 16-bit number and is refused.
  EXPECT_EQ(s.ask("record signal -1 0"), "ok");
  EXPECT_THAT(s.ask("poses 0"), Not(HasSubstr("SIG_")));
  EXPECT_EQ(s.ask("record signal 0 0"), "ok");
  EXPECT_THAT(s.ask("poses 0"), HasSubstr("SIG_G:hide SIG_Y:hide SIG_R:hide"));
  EXPECT_EQ(s.ask("record signal -32769 0"),
            "error usage: record none | on | switch LINK STATE VALUE | display ID "
            "VALUE STATE | light I STATE | signal WORD ASPECT");
  // Without a record the train's signal state chooses the aspect.
  EXPECT_EQ(s.ask("record none"), "ok");
  // The number after "poses" is that signal state: 0 hid yellow and red above, 2 hides green and
  // yellow.
  EXPECT_THAT(s.ask("poses 2"), HasSubstr("SIG_G:hide SIG_Y:hide"));
}

TEST_F(ProbeCab, OpeningTheLinkedDoorOpensItsRootOnceAndFreesItsNodes) {
  Session s = session();
  engine_cab(s);
  // Door 1 has door 0 as its root and no part of its own, so it reports isopen 1 even at position
  // 0. The two nodes of door 0 are DOOR and its child DOOR_HANDLE.
  EXPECT_EQ(s.ask("door 0"), "door 0 root 0 part 14 position 0.000 open 0 isopen 0 nodes 2");
  EXPECT_EQ(s.ask("door 1"), "door 1 root 0 part -1 position 0.000 open 0 isopen 1 nodes 0");
  EXPECT_EQ(s.ask("excluded"), "excluded");
  EXPECT_EQ(s.ask("open 1"), "ok");
  // Opening it again must add no second event: one 48 is reported, and reading the events empties
  // them.
  EXPECT_EQ(s.ask("open 1"), "ok");
  EXPECT_EQ(s.ask("events"), "events 48");
  EXPECT_EQ(s.ask("events"), "events");
  // The request named door 1, yet its root moved too, and both stand at 1 without an "animate" in
  // between.
  EXPECT_EQ(s.ask("door 0"), "door 0 root 0 part 14 position 1.000 open 1 isopen 1 nodes 2");
  EXPECT_EQ(s.ask("door 1"), "door 1 root 0 part -1 position 1.000 open 1 isopen 1 nodes 0");
  EXPECT_EQ(s.ask("excluded"), "excluded DOOR DOOR_HANDLE");
  EXPECT_THAT(s.ask("poses 0"), HasSubstr("DOOR:pose:30.000"));
  EXPECT_EQ(s.ask("animate 0.5"), "ok");  // open already: stays
  EXPECT_EQ(s.ask("door 0"), "door 0 root 0 part 14 position 1.000 open 1 isopen 1 nodes 2");
  // Window names match whatever their capitals; a node that is not a window gives none.
  EXPECT_EQ(s.ask("window window_l"), "window 0");
  EXPECT_EQ(s.ask("window DOOR"), "window none");
  EXPECT_EQ(s.ask("door 2"), "door 2 root 2 part -1 position 0.000 open 0 isopen 1 nodes 0") << "a passage";
  EXPECT_EQ(s.ask("door 4"), "error no door 4");
}

}  // namespace
