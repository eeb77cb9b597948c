// The engineer boarding the demo's goods train by a boxcar's ladder: the cars' exteriors, the
// prompt at the ladder and the climb onto the roof, the walk back along the roofs onto the next
// boxcar, and the step down at the last one's rear, where the flat behind it has no roof.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "probe_session.h"

namespace {

using tarvelo::tools::testing::DemoProbeSuite;
using tarvelo::tools::testing::Session;
using tarvelo::tools::testing::words;
using ::testing::StartsWith;

class ProbeBoarding : public DemoProbeSuite<ProbeBoarding> {
 public:
  static constexpr const char* kDemo = "train-probe-boarding-tests";
};

struct Point {
  double x = 0, y = 0, z = 0;
};

double apart(Point a, Point b) { return std::hypot(a.x - b.x, a.y - b.y, a.z - b.z); }

Point point_of(const std::string& line, std::size_t first) {
  const std::vector<std::string> w = words(line);
  EXPECT_GE(w.size(), first + 3) << line;
  if (w.size() < first + 3) return {};
  return {std::stod(w[first]), std::stod(w[first + 1]), std::stod(w[first + 2])};
}

std::string at(const char* request, Point p) {
  char line[160];
  std::snprintf(line, sizeof line, "%s %.3f %.3f %.3f", request, p.x, p.y, p.z);
  return line;
}

// A car-frame point of car K of the first Unit in the world.
Point on_car(Session& s, int car, Point p) {
  char request[32];
  std::snprintf(request, sizeof request, "to_world car 0 %d", car);
  return point_of(s.ask(at(request, p)), 1);
}

struct State {
  std::string mode;
  Point feet;
  bool blocked = false;
  std::string car;
};

State engineer(Session& s) {
  const std::string line = s.ask("engineer");
  const std::vector<std::string> w = words(line);
  EXPECT_EQ(w.size(), 11u) << line;
  if (w.size() != 11) return {};
  return {w[1], {std::stod(w[2]), std::stod(w[3]), std::stod(w[4])}, w[8] == "1", w[10]};
}

double terrain(Session& s, Point p) {
  char line[96];
  std::snprintf(line, sizeof line, "terrain %.3f %.3f", p.x, p.z);
  const std::vector<std::string> w = words(s.ask(line));
  return w.size() == 2 && w[1] != "none" ? std::stod(w[1]) : std::nan("");
}

// The ids of the first Unit's cars, in order.
std::vector<std::string> car_ids(Session& s) {
  std::vector<std::string> ids;
  const std::vector<std::string> w = words(s.ask("cars 0"));
  for (std::size_t i = 2; i < w.size(); ++i) ids.push_back(w[i].substr(0, w[i].find('/')));
  return ids;
}

// Demo_Goods: DemoLoco, two DemoBoxcars, two DemoFlats; its front on node 2 at 80 m.
void place_goods(Session& s) {
  const std::string id = s.id("place Demo_Goods 2 80 1 0");
  EXPECT_THAT(s.ask("front " + id), StartsWith("front 2 80"));
  EXPECT_EQ(s.ask("walk - 0.02"), "walked 1");
}

TEST_F(ProbeBoarding, TheBoxcarsHaveALadderAndARoofInTwoHalvesAndTheFlatsNothing) {
  Session s = session();
  place_goods(s);
  const std::pair<const char*, const char*> cases[] = {
      {"outside 0 1", "outside 1 ladders 1 planes 2 doors 0 width 2.900"},
      {"outside 0 2", "outside 1 ladders 1 planes 2 doors 0 width 2.900"},
      {"outside 0 3", "outside 0"},  // a DemoFlat
      {"outside 0 0", "outside 0"},  // the engine
      {"outside 0", "error usage: outside I K"},
      {"outside 0 9", "error no car 0 9"},
  };
  for (const auto& [request, answer] : cases) EXPECT_EQ(s.ask(request), answer) << request;
}

TEST_F(ProbeBoarding, UpTheLadderAlongTheRoofsOntoTheNextBoxcarAndDownAtTheLastOnesRear) {
  Session s = session();
  place_goods(s);
  ASSERT_EQ(s.ask("outside 0 1"), "outside 1 ladders 1 planes 2 doors 0 width 2.900");
  ASSERT_EQ(s.ask("outside 0 2"), "outside 1 ladders 1 planes 2 doors 0 width 2.900");
  const std::vector<std::string> ids = car_ids(s);
  ASSERT_EQ(ids.size(), 5u);

  // On the ground 1 m out from the ladder at the first boxcar's front corner, facing it.
  Point feet = on_car(s, 1, {2.55, 0, 4.6});
  feet.y = terrain(s, feet);
  EXPECT_EQ(s.ask(at("foot", feet)), "ok");
  EXPECT_EQ(s.ask("walk - 0.02"), "walked 1");
  EXPECT_EQ(s.ask(at("face", on_car(s, 1, {1.55, 2.4, 4.6}))), "ok");
  EXPECT_EQ(s.ask("walk - 0.02"), "walked 1");
  EXPECT_EQ(s.ask("prompt"), "prompt Ctrl+Enter: climb up");
  EXPECT_EQ(s.ask("press ctrl_enter"), "walked 1");
  State e = engineer(s);
  EXPECT_EQ(e.mode, "on_car");
  EXPECT_EQ(e.car, ids[1]);

  // Within 4 s the ladder has brought him to its top point on the roof, his eye above it.
  EXPECT_EQ(s.ask("walk - 4"), "walked 200");
  e = engineer(s);
  EXPECT_EQ(e.mode, "on_car");
  const Point top{1.1, 3.8, 4.6};
  EXPECT_LT(apart(e.feet, top), 0.03) << "car frame";
  EXPECT_LT(apart(point_of(s.ask("eye"), 1), on_car(s, 1, {e.feet.x, e.feet.y + 1.81, e.feet.z})), 1e-3);

  // Back along the roof, towards the second boxcar: onto it at the same world point.
  const Point rear = on_car(s, 1, {e.feet.x, e.feet.y + 1.81, e.feet.z - 100});
  EXPECT_EQ(s.ask(at("face", rear)), "ok");
  EXPECT_EQ(s.ask("walk u 5.5"), "walked 275");
  e = engineer(s);
  ASSERT_EQ(e.car, ids[1]);
  EXPECT_NEAR(e.feet.y, 3.8, 1e-3) << "along the roof";
  State before = e;
  for (int frame = 0; frame < 60 && e.car == ids[1]; ++frame) {
    before = e;
    EXPECT_EQ(s.ask("walk u 0.02"), "walked 1");
    e = engineer(s);
  }
  ASSERT_EQ(e.car, ids[2]);
  EXPECT_EQ(e.mode, "on_car");
  EXPECT_NEAR(e.feet.y, 3.8, 1e-3);
  EXPECT_GT(e.feet.z, 4.5) << "at the second boxcar's front";
  const double step = 1.6 * 0.02;
  EXPECT_LT(apart(on_car(s, 2, e.feet), on_car(s, 1, {before.feet.x, before.feet.y, before.feet.z - step})),
            step + 0.005);

  // On past its rear towards the flat, which has no roof: down through the exit.
  EXPECT_EQ(s.ask(at("face", on_car(s, 2, {e.feet.x, e.feet.y + 1.81, e.feet.z - 100}))), "ok");
  EXPECT_EQ(s.ask("walk u 5.5"), "walked 275");
  e = engineer(s);
  ASSERT_EQ(e.car, ids[2]);
  for (int frame = 0; frame < 100 && e.mode == "on_car"; ++frame) {
    before = e;
    EXPECT_EQ(s.ask("walk u 0.02"), "walked 1");
    e = engineer(s);
  }
  ASSERT_EQ(e.mode, "on_ground");
  EXPECT_EQ(e.car, "0");
  const Point off = on_car(s, 2, {before.feet.x, before.feet.y, before.feet.z - step});
  EXPECT_LT(apart(e.feet, off), step + 0.005) << "where his step left the roof";
  EXPECT_LT(before.feet.z, -5.0) << "past the boxcar's rear";
  EXPECT_EQ(s.ask("walk - 2"), "walked 100");
  e = engineer(s);
  EXPECT_NEAR(e.feet.y, terrain(s, e.feet), 1e-3) << "fallen to the ground";
  EXPECT_EQ(e.mode, "on_ground");
}

}  // namespace
