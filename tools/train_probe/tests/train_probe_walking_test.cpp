// The engineer on foot on the demo: his pace on open ground, the halt's platform climbed and
// dropped off, the station's wall and a boxcar stopping him, and the way from the driven cab's
// chair out of its door onto the ground and back in.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "probe_session.h"

namespace {

using tarvelo::tools::testing::DemoProbeSuite;
using tarvelo::tools::testing::Session;
using tarvelo::tools::testing::words;
namespace fs = std::filesystem;

class ProbeWalking : public DemoProbeSuite<ProbeWalking> {
 public:
  static constexpr const char* kDemo = "train-probe-walking-tests";
};

struct Point {
  double x = 0, y = 0, z = 0;
};

// The numbers of an answer from its `first` word on.
std::vector<double> numbers(const std::string& line, std::size_t first) {
  std::vector<double> out;
  const std::vector<std::string> w = words(line);
  for (std::size_t i = first; i < w.size(); ++i) out.push_back(std::stod(w[i]));
  return out;
}

Point point_of(const std::string& line, std::size_t first) {
  const std::vector<double> n = numbers(line, first);
  EXPECT_GE(n.size(), 3u) << line;
  return n.size() >= 3 ? Point{n[0], n[1], n[2]} : Point{};
}

std::string at(const char* request, Point p) {
  char line[160];
  std::snprintf(line, sizeof line, "%s %.3f %.3f %.3f", request, p.x, p.y, p.z);
  return line;
}

struct State {
  std::string mode;
  Point feet;
  bool blocked = false;
};

State engineer(Session& s) {
  const std::string line = s.ask("engineer");
  const std::vector<std::string> w = words(line);
  EXPECT_EQ(w.size(), 11u) << line;
  if (w.size() != 11) return {};
  return {w[1], {std::stod(w[2]), std::stod(w[3]), std::stod(w[4])}, w[8] == "1"};
}

double terrain(Session& s, Point p) {
  char line[96];
  std::snprintf(line, sizeof line, "terrain %.3f %.3f", p.x, p.z);
  const std::vector<std::string> w = words(s.ask(line));
  EXPECT_EQ(w.size(), 2u);
  return w.size() == 2 && w[1] != "none" ? std::stod(w[1]) : std::nan("");
}

// The engineer put on the ground at a point, one frame to bring the camera to his eye, then
// looking at `look`.
void stand_on_ground(Session& s, Point feet, Point look) {
  EXPECT_EQ(s.ask(at("foot", feet)), "ok");
  EXPECT_EQ(s.ask("walk - 0.02"), "walked 1");
  EXPECT_EQ(s.ask(at("face", look)), "ok");
}

TEST_F(ProbeWalking, OnOpenGroundTheKeysSetThePaceAndTheEyeStaysAboveTheFeet) {
  Session s = session();
  const Point start{-100, 1.5, -100};
  const struct {
    const char* keys;
    double dx, dz;
  } cases[] = {{"u", 0, 3.2},  {"us", 0, 10},           {"ue", 0, 0.64},
               {"use", 0, 20}, {"ur", -2.2627, 2.2627}, {"-", 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    stand_on_ground(s, start, {start.x, start.y + 1.81, start.z + 50});  // north
    EXPECT_EQ(s.ask(std::string("walk ") + c.keys + " 2"), "walked 100");
    const State e = engineer(s);
    EXPECT_EQ(e.mode, "on_ground");
    EXPECT_NEAR(std::hypot(e.feet.x - start.x, e.feet.z - start.z), std::hypot(c.dx, c.dz), 0.05);
    EXPECT_NEAR(e.feet.z - start.z, c.dz, 0.05);
    EXPECT_NEAR(std::abs(e.feet.x - start.x), std::abs(c.dx), 0.05);
    if (c.dz != 0) {
      EXPECT_NEAR(e.feet.y, terrain(s, e.feet), 1e-3) << "on the terrain";
      EXPECT_NEAR(point_of(s.ask("eye"), 1).y - e.feet.y, 1.81, 1e-3);
    }
  }
  // Looking straight up the pitch stops at 1.4 radians.
  const Point feet = engineer(s).feet;
  EXPECT_EQ(s.ask(at("face", {feet.x, feet.y + 500, feet.z + 0.01})), "ok");
  EXPECT_EQ(s.ask("walk - 0.02"), "walked 1");
  EXPECT_EQ(numbers(s.ask("eye"), 1).at(4), -1.4);
}

// Where the demo's world tile stands an object of this shape: its position as written.
Point placed(const fs::path& root, const std::string& shape) {
  std::ifstream in(root / "ROUTES" / "Demo" / "WORLD" / "w+000000+000000.w", std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::size_t name = text.find("FileName ( " + shape + " )");
  const std::size_t at = text.find("Position (", name);
  EXPECT_NE(name, std::string::npos) << shape;
  if (name == std::string::npos || at == std::string::npos) return {};
  std::istringstream numbers(text.substr(at + 10, 80));
  Point p;
  numbers >> p.x >> p.y >> p.z;
  return p;
}

TEST_F(ProbeWalking, HeClimbsOntoTheHaltsPlatformDropsOffItsFarEdgeAndTheStationStopsHim) {
  // The platform stands 3.2 m west of the line, 3 m wide and 0.9 m high; the station's wall 6 m
  // west of the line faces it. The demo's ground follows the line there, 1.5 m up.
  const Point platform = placed(root_->root(), "DemoPlatform.s");
  const Point station = placed(root_->root(), "DemoStation.s");
  ASSERT_NEAR(platform.z, station.z, 1e-3);
  ASSERT_NEAR(platform.x - station.x, 5.8, 1e-3);
  const Point line{platform.x + 3.2, platform.y, platform.z};
  Session s = session();
  const double ground = terrain(s, line);
  EXPECT_NEAR(ground, 1.5, 0.01);
  stand_on_ground(s, {line.x - 1.0, ground, line.z}, {line.x - 30, ground + 1.81, line.z});
  EXPECT_EQ(s.ask("settle"), "settled");
  EXPECT_EQ(s.ask("walk u 1"), "walked 50");
  State e = engineer(s);
  EXPECT_LT(e.feet.x, line.x - 1.7) << "on the platform, 1.7 m to 4.7 m from the line";
  EXPECT_NEAR(e.feet.y, 2.4, 0.01) << "on its top";
  // On off its far edge he falls to the ground, and stops 0.3 m before the station's wall.
  EXPECT_EQ(s.ask("walk u 4"), "walked 200");
  e = engineer(s);
  EXPECT_NEAR(e.feet.y, ground, 0.005);
  EXPECT_NEAR(e.feet.x, line.x - 6.0 + 0.3, 0.05);
  EXPECT_NEAR(e.feet.z, line.z, 1e-3);
}

TEST_F(ProbeWalking, ABoxcarStopsHimBesideItHeSlidesAlongItAndWalksOutOfIt) {
  Session s = session();
  ASSERT_EQ(s.ask("place Demo_Goods 4 200 1 0").rfind("placed ", 0), 0u);
  EXPECT_EQ(s.ask("walk - 0.02"), "walked 1");
  const Point middle = point_of(s.ask("to_world car 0 1 0 0 0"), 1);
  const double ground = terrain(s, middle);
  // East of the boxcar, walking west at it.
  stand_on_ground(s, {middle.x + 4, ground, middle.z}, {middle.x, ground + 1.81, middle.z});
  EXPECT_EQ(s.ask("walk u 3"), "walked 150");
  State e = engineer(s);
  EXPECT_TRUE(e.blocked);
  EXPECT_GE(e.feet.x - middle.x, 1.70);
  EXPECT_LE(e.feet.x - middle.x, 1.74);
  // At a slant he slides along its side.
  EXPECT_EQ(s.ask(at("face", {middle.x - 5, ground + 1.81, e.feet.z + 5})), "ok");
  EXPECT_EQ(s.ask("walk u 1"), "walked 50");
  const State slid = engineer(s);
  EXPECT_GT(slid.feet.z - e.feet.z, 0.8) << "most of the step along its side";
  EXPECT_GE(slid.feet.x - middle.x, 1.70);
  // One who stands inside its box walks out of it freely.
  stand_on_ground(s, {middle.x + 0.5, ground, middle.z}, {middle.x + 30, ground + 1.81, middle.z});
  EXPECT_EQ(s.ask("walk u 1"), "walked 50");
  e = engineer(s);
  EXPECT_FALSE(e.blocked);
  EXPECT_NEAR(e.feet.x - middle.x, 2.1, 0.05);
}

TEST_F(ProbeWalking, FromTheChairOutOfTheCabDoorOntoTheGroundAndBackIn) {
  Session s = session();
  ASSERT_EQ(s.ask("place Demo_Goods 2 300 1 0").rfind("placed ", 0), 0u);
  EXPECT_EQ(s.ask("walk - 0.02"), "walked 1");
  EXPECT_EQ(s.ask("sit 0"), "ok");
  EXPECT_EQ(s.ask("walk - 0.02"), "walked 1");
  EXPECT_EQ(s.ask("settle"), "settled");
  EXPECT_EQ(s.ask("walk - 0.02"), "walked 1");
  EXPECT_EQ(s.ask("prompt"), "prompt Enter: stand up at the desk, Ctrl+Enter: step out to walk");
  EXPECT_EQ(s.ask("press enter"), "walked 1");
  EXPECT_EQ(s.ask("prompt"), "prompt Enter: sit down, Ctrl+Enter: step out to walk");
  EXPECT_EQ(s.ask("walk - 1"), "walked 50");

  // Ctrl+Enter stands him up at the chair; his eye glides there from the desk over 0.7 s along a
  // smoothstep. The train rolls a little down the grade, so each point is taken in the cab's frame
  // at once: the desk's eye at z 3.6, the standing eye at 3.2, both 1.81 m above the floor.
  const auto cab_eye = [&](double z) {
    char request[64];
    std::snprintf(request, sizeof request, "to_world cab 0 3.06 %.4f", z);
    return point_of(s.ask(request), 1);
  };
  const auto apart = [](Point a, Point b) { return std::hypot(a.x - b.x, a.y - b.y, a.z - b.z); };
  EXPECT_LT(apart(point_of(s.ask("eye"), 1), cab_eye(3.6)), 0.005) << "at the desk";
  EXPECT_EQ(s.ask("press ctrl_enter"), "walked 1");
  State e = engineer(s);
  EXPECT_EQ(e.mode, "standing");
  EXPECT_NEAR(e.feet.z, 3.2, 1e-3);
  EXPECT_NEAR(e.feet.y, 1.25, 1e-3);
  int done = 1;
  for (const int frames : {0, 15, 25}) {
    if (frames > 0) {
      EXPECT_EQ(s.ask("walk - " + std::to_string(frames * 0.02)), "walked " + std::to_string(frames));
    }
    done += frames;
    const double t = std::min(1.0, done * 0.02 / 0.7);
    const double share = t * t * (3 - 2 * t);
    EXPECT_LT(apart(point_of(s.ask("eye"), 1), cab_eye(3.6 - 0.4 * share)), 0.005) << done << " frames";
    if (frames == 0) {
      EXPECT_GT(apart(point_of(s.ask("eye"), 1), cab_eye(3.6)), 0.0) << "it has begun";
    }
  }

  // 0.6 m inside the door he opens it and walks out.
  EXPECT_EQ(s.ask("stand 0.7 1.25 3.2"), "ok");
  EXPECT_EQ(s.ask("walk - 0.02"), "walked 1");
  EXPECT_EQ(s.ask("prompt"), "prompt Enter: open the door (then walk out)");
  EXPECT_EQ(s.ask("press enter"), "walked 1");
  EXPECT_EQ(s.ask("walk - 1"), "walked 50");
  EXPECT_EQ(s.ask("prompt"), "prompt Enter: close the door");
  const Point out = point_of(s.ask("to_world cab 3.2 3.06 3.2"), 1);
  EXPECT_EQ(s.ask(at("face", out)), "ok");
  for (int frame = 0; frame < 40 && e.mode != "on_ground"; ++frame) {
    EXPECT_EQ(s.ask("walk u 0.02"), "walked 1");
    e = engineer(s);
  }
  ASSERT_EQ(e.mode, "on_ground");
  // 0.9 m outside the door's middle, and the rest of that frame's step on the ground.
  const Point door = point_of(s.ask("to_world cab 1.3 0 3.2"), 1);
  const Point outside = point_of(s.ask("to_world cab 2.2 0 3.2"), 1);
  const double step = 1.6 * 0.02;
  EXPECT_GE(std::hypot(e.feet.x - door.x, e.feet.z - door.z), 0.9 - 1e-3);
  EXPECT_LE(std::hypot(e.feet.x - outside.x, e.feet.z - outside.z), step + 0.005);
  EXPECT_NEAR(e.feet.y, terrain(s, e.feet), 1e-3);
  EXPECT_EQ(s.ask("walk - 0.02"), "walked 1");
  EXPECT_EQ(s.ask("prompt"), "prompt Enter: close the door, Ctrl+Enter: climb in");
  EXPECT_EQ(s.ask("press ctrl_enter"), "walked 1");
  e = engineer(s);
  EXPECT_EQ(e.mode, "standing");
  EXPECT_NEAR(e.feet.x, 0.85, 1e-3) << "0.45 m inside the door";
  EXPECT_NEAR(e.feet.y, 1.25, 1e-3) << "on the cab's floor";
}

TEST_F(ProbeWalking, RequestsThatCannotBeAnswered) {
  Session s = session();
  const std::pair<const char*, const char*> cases[] = {
      {"sit 0", "error no cab"},
      {"stand 0 0 0", "error no cab"},
      {"foot 1 2", "error usage: foot X Y Z"},
      {"walk x 1", "error no key x"},
      {"walk u", "error usage: walk KEYS S"},
      {"press space", "error usage: press enter|ctrl_enter|shift_enter|num0|num1"},
      {"to_world cab 0 0 0", "error no cab viewed"},
      {"to_world car 0 0 0 0 0", "error no such car"},
      {"engineer", "engineer off 0.000 0.000 0.000 fall 0.000 blocked 0 car 0"},
      {"prompt", "prompt"},
  };
  for (const auto& [request, answer] : cases) EXPECT_EQ(s.ask(request), answer) << request;
}

}  // namespace
