// The probe on a fresh demo root: a traffic train's path saved as one of the player's own and
// offered at once, and the smoke of the demo's diesels by the driver's notch and standing.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "probe_session.h"
#include "tarvelo/demo/consist_text.h"
#include "tarvelo/demo/demo_root.h"

#include <tarvelo/test_support/files.h>

namespace {

namespace fs = std::filesystem;
using tarvelo::test_support::read_file;
using tarvelo::test_support::write_file;
using tarvelo::tools::testing::DemoProbeSuite;
using tarvelo::tools::testing::Session;
using tarvelo::tools::testing::words;
using ::testing::ElementsAre;

std::vector<std::string> split(const std::string& text, char by) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string part; std::getline(in, part, by);) out.push_back(part);
  return out;
}

struct Source {
  std::uint64_t id = 0;
  double x = 0, y = 0, z = 0, rate = 0, magnitude = 0;
  std::string colour, texture;
};

// "smoke N" and its sources; N is checked against the list.
std::vector<Source> read_smoke(const std::string& answer) {
  const std::vector<std::string> w = words(answer);
  std::vector<Source> out;
  if (w.size() < 2 || w[0] != "smoke") {
    ADD_FAILURE() << answer;
    return out;
  }
  EXPECT_EQ(std::stoul(w[1]), w.size() - 2) << answer;
  for (std::size_t i = 2; i < w.size(); ++i) {
    const std::vector<std::string> f = split(w[i], '/');
    // The texture's own slashes make the rest of the fields.
    if (f.size() < 8) {
      ADD_FAILURE() << w[i];
      continue;
    }
    std::string texture = f[7];
    for (std::size_t k = 8; k < f.size(); ++k) texture += "/" + f[k];
    out.push_back({std::stoull(f[0]), std::stod(f[1]), std::stod(f[2]), std::stod(f[3]), std::stod(f[4]),
                   std::stod(f[5]), f[6], texture});
  }
  return out;
}

class ProbePathsSmoke : public DemoProbeSuite<ProbePathsSmoke> {
 public:
  static constexpr const char* kDemo = "train-probe-paths-smoke-tests";
  static void prepare() {
    // The demo's diesel once more, with no outlet in its effects block.
    const fs::path trainset = root_->root() / "TRAINS" / "TRAINSET" / "DemoLoco";
    std::string eng = read_file(trainset / "DemoLoco.eng");
    const std::string outlet = "Exhaust1 ( 0 4.2 3 0 1 0 0.4 )";
    ASSERT_NE(eng.find(outlet), std::string::npos);
    eng.replace(eng.find(outlet), outlet.size(), "");
    write_file(trainset / "DemoClean.eng", eng);
    write_file(root_->root() / "TRAINS" / "CONSISTS" / "Demo_Clean.con",
               tarvelo::demo::consist_text("Clean", {{"DemoLoco", "DemoClean", true, 1}}));
  }
  static fs::path user_paths(const std::string& home) {
    return root_->folder() / home / "data" / "Tarvelo" / "user_paths" / "Demo";
  }
};

TEST_F(ProbePathsSmoke, ATrafficPathIsSavedUnderASafeNameAndOfferedAtOnce) {
  Session s = session("home-paths");
  const std::string goods = s.id("place Demo_Goods 2 300 1 0");
  const std::string light = s.id("place Demo_Light 2 600 1 2");
  EXPECT_EQ(s.ask("paths"), "paths 2\tDemo_Loop\tDemo_Main");
  EXPECT_EQ(s.ask("savepath " + goods + " mine"), "error the train has no path");
  ASSERT_EQ(s.ask("traffic " + goods + " Demo_Main"), "ok");
  EXPECT_EQ(s.ask("savepath " + goods), "error give the path a name");
  EXPECT_EQ(s.ask("savepath " + light + " mine"), "error the train has no path");
  EXPECT_FALSE(fs::exists(user_paths("home-paths")));

  ASSERT_EQ(s.ask("savepath " + goods + " a/b:c"), "ok");
  const fs::path file = user_paths("home-paths") / "a_b_c.pat";
  ASSERT_TRUE(fs::is_regular_file(file));
  EXPECT_EQ(s.ask("paths"), "paths 3\tDemo_Loop\tDemo_Main\tuser/a_b_c");
  const std::vector<std::string> start = words(s.ask("pathstart user/a_b_c"));
  ASSERT_EQ(start.size(), 4u);
  EXPECT_EQ(start[1], "2");
  EXPECT_NEAR(std::stod(start[2]), 20.0, 2.0);  // the 2 m sampling of the written points
  EXPECT_EQ(start[3], "1");

  // Again under the name: the file is replaced, no second path comes and nothing is left beside.
  const std::string first = read_file(file);
  write_file(file, "stale");
  ASSERT_EQ(s.ask("savepath " + goods + " a/b:c"), "ok");
  EXPECT_EQ(read_file(file), first);
  EXPECT_EQ(s.ask("paths"), "paths 3\tDemo_Loop\tDemo_Main\tuser/a_b_c");
  std::vector<std::string> files;
  for (const auto& entry : fs::directory_iterator(user_paths("home-paths")))
    files.push_back(entry.path().filename().string());
  EXPECT_THAT(files, ElementsAre("a_b_c.pat"));
}

TEST_F(ProbePathsSmoke, DieselsSmokeFromTheirOutletByTheNotchAndIdleWhenStanding) {
  Session s = session("home-smoke");
  const std::uint64_t goods = std::stoull(s.id("place Demo_Goods 2 300 1 0"));
  const std::uint64_t light = std::stoull(s.id("place Demo_Light 2 600 1 2"));
  s.id("place Demo_Clean 2 450 1 2");  // no outlet, no source

  // The outlet stands 4.2 m above the driven engine's middle and 3 m ahead of it, in the car's
  // frame: forward along its chord from the rear point to the front one.
  const std::vector<std::string> pose = words(s.ask("pose 0 0"));
  ASSERT_EQ(pose.size(), 12u);
  double p[12];
  for (std::size_t i = 2; i < 12; ++i) p[i] = std::stod(pose[i]);
  const double dx = p[6] - p[9], dy = p[7] - p[10], dz = p[8] - p[11];
  const double chord = std::sqrt(dx * dx + dy * dy + dz * dz);
  const double ahead[3] = {dx / chord, dy / chord, dz / chord};
  const double level = std::hypot(ahead[0], ahead[2]);
  const double up[3] = {-ahead[0] * ahead[1] / level, level, -ahead[2] * ahead[1] / level};
  const std::vector<Source> idle = read_smoke(s.ask("smoke"));
  ASSERT_EQ(idle.size(), 2u);
  const Source& driven = idle[0];
  EXPECT_EQ(driven.id, goods << 32);  // car 0, outlet 0
  EXPECT_NEAR(driven.x, p[2] + 3 * ahead[0] + 4.2 * up[0], 0.002);
  EXPECT_NEAR(driven.y, p[3] + 3 * ahead[1] + 4.2 * up[1], 0.002);
  EXPECT_NEAR(driven.z, p[4] + 3 * ahead[2] + 4.2 * up[2], 0.002);
  EXPECT_EQ(driven.texture, "GLOBAL/TEXTURES/t_diesel_smoke.ace");
  EXPECT_EQ(driven.colour, "CF656577");
  EXPECT_EQ(driven.rate, 0.0);  // notch 0
  EXPECT_EQ(driven.magnitude, 0.0);
  const Source& standing = idle[1];
  EXPECT_EQ(standing.id, light << 32);

  // Notch by notch: 1 (idling), 2, 6 and 10 of 10.
  std::vector<Source> at;
  for (int notch = 1; notch <= 10; ++notch) {
    ASSERT_EQ(s.ask("key throttle_up"), "ok");
    s.ask("update 0 1");
    if (notch == 1 || notch == 2 || notch == 6 || notch == 10) at.push_back(read_smoke(s.ask("smoke")).at(0));
  }
  ASSERT_EQ(at.size(), 4u);
  // On one line over the load 0.2, 0.6, 1; the first notch and a standing diesel give its value at 0.
  for (double Source::*value : {&Source::rate, &Source::magnitude}) {
    const double slope = (at[3].*value - at[1].*value) / 0.8;
    EXPECT_GT(slope, 0);
    const double at_zero = at[1].*value - 0.2 * slope;
    EXPECT_NEAR(at[2].*value, at_zero + 0.6 * slope, 0.002);
    EXPECT_NEAR(at[0].*value, at_zero, 0.002);
    EXPECT_NEAR(standing.*value, at_zero, 0.002);
  }
}

}  // namespace
