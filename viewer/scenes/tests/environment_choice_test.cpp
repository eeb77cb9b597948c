// Choosing the route's environment per season and weather, reading each file once, and the
// frame's light with and without one.

#include <gtest/gtest.h>

#include <map>

#include "tarvelo/viewer/scenes/scene/environment_choice.h"

namespace {

using namespace tarvelo;
using viewer::EnvironmentChoice;

// Counts and records what the choice asks for, so a test can tell a read from a cache hit. The
// callbacks made here capture this, so the fixture must outlive the choice and stay where it is.
struct Fixture {
  std::map<std::string, int> reads;
  std::vector<std::pair<int, int>> seasons;
  int bound = 0;
  // Matched against the end of the path, so a bare file name is enough; empty means that no read
  // fails.
  std::string failing;

  EnvironmentChoice make(std::vector<formats::RouteEnvironment> entries) {
    EnvironmentChoice choice(std::move(entries), *core::VirtualPath::parse("ROUTES/Demo"),
                             [this](const core::VirtualPath& path) {
                               ++reads[path.text];
                               formats::EnvironmentFile file;
                               // Every string ends with an empty one, so without the second test
                               // each read would fail by default.
                               if (path.text.ends_with(failing) && !failing.empty()) file.error = "bad file";
                               // Set on failing files too; the last test finds this value again as
                               // the end of the fog.
                               file.fog_distance = 2000.0f;
                               return file;
                             });
    // The first hook hears the season and weather pair, the second only a file that was bound, so
    // the two counts can differ.
    choice.set_hooks([this](std::uint8_t s, std::uint8_t w) { seasons.emplace_back(s, w); },
                     [this](const formats::EnvironmentFile&, const std::vector<core::VirtualPath>& search) {
                       ++bound;
                       // The route's own textures are searched before the global ones, so the
                       // order is checked as well as the number.
                       EXPECT_EQ(search.size(), 2u);
                       EXPECT_EQ(search[0].text, "ROUTES/Demo/ENVFILES/TEXTURES");
                       EXPECT_EQ(search[1].text, "GLOBAL/TEXTURES");
                     });
    // Handing the choice out is fine for the hooks, since they point at the fixture and not at the
    // choice.
    return choice;
  }
};

// The last entry repeats the first name in another case; loading (0, 0) must still give
// spring.env, the earlier of the two.
const std::vector<formats::RouteEnvironment> four = {{"SpringClear", "spring.env"},
                                                     {"WinterSnow", "winter.env"},
                                                     {"SummerSnow", "ssnow.env"},
                                                     {"springclear", "x.env"}};

TEST(EnvironmentChoice, NamesMatchInAnyCaseWithTheirLengthElseTheFirstEntry) {
  // Nothing matches the pair (3, 1), so the first entry stands in.
  EXPECT_EQ(viewer::pick_environment({{"SummerClear", "only.env"}}, 3, 1)->file, "only.env");
  EXPECT_EQ(viewer::pick_environment({{"x", "a"}, {"springclear", "b"}}, 0, 0)->file, "b");
  // The trailing space makes the name one character too long, so it is no match and the first
  // entry is taken.
  EXPECT_EQ(viewer::pick_environment({{"x", "a"}, {"SpringClear ", "b"}}, 0, 0)->file, "a");
  EXPECT_EQ(viewer::pick_environment({}, 0, 0), nullptr);
  // Season by its low two bits, weather modulo 3.
  EXPECT_EQ(viewer::pick_environment(four, 5, 4), viewer::pick_environment(four, 1, 1));
  // 5 & 3 = 1 and 4 % 3 = 1, which selects SummerSnow. Checking the file as well shows that the
  // equal pointers above are not both the fallback entry.
  EXPECT_EQ(viewer::pick_environment(four, 5, 4)->file, "ssnow.env");
}

TEST(EnvironmentChoice, EachFileIsReadOnceAndTheSamePairDoesNothing) {
  Fixture f;
  EnvironmentChoice choice = f.make(four);
  choice.load(0, 0);
  // The same pair again must reach neither hook; the counts below stay at one.
  choice.load(0, 0);
  EXPECT_EQ(f.seasons.size(), 1u);
  EXPECT_EQ(f.bound, 1);
  EXPECT_EQ(choice.name(), "spring.env");
  choice.load(3, 1);
  // A return to an earlier pair counts as a change: both hooks run again, but the file comes from
  // the cache.
  choice.load(0, 0);
  EXPECT_EQ(choice.name(), "spring.env");
  EXPECT_EQ(f.reads, (std::map<std::string, int>{{"ROUTES/Demo/ENVFILES/spring.env", 1},
                                                 {"ROUTES/Demo/ENVFILES/winter.env", 1}}));
  EXPECT_EQ(f.seasons, (std::vector<std::pair<int, int>>{{0, 0}, {3, 1}, {0, 0}}));
  // Coming back rebinds: the layers start again from zero.
  EXPECT_EQ(f.bound, 3);
  ASSERT_NE(choice.sky_clock(), nullptr);
  EXPECT_EQ(choice.cached_files(), 2u);
}

TEST(EnvironmentChoice, AFailedFilePrintsOnceAndLeavesTheFixedLight) {
  Fixture f;
  f.failing = "winter.env";
  EnvironmentChoice choice = f.make(four);
  testing::internal::CaptureStdout();
  choice.load(3, 1);
  choice.load(0, 0);
  // The failure is remembered: this second try at winter.env must not print again, and the good
  // file in between must not clear that.
  choice.load(3, 1);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, "environment 'winter.env' not loaded: bad file\n");
  EXPECT_EQ(choice.current(), nullptr);
  // Evaluating with no current environment must be harmless and leave the fixed light in place.
  choice.evaluate(12 * 3600.0, 0.016f, 0, 3);
  EXPECT_FALSE(choice.environment({}).from_environment);
  // Only spring.env was bound; neither load of the failed file reached the hook.
  EXPECT_EQ(f.bound, 1);
}

TEST(EnvironmentChoice, WithoutEntriesTheTerrainStillHearsEverySeason) {
  Fixture f;
  EnvironmentChoice choice = f.make({});
  // The season hook does not depend on an entry being found, so both loads are heard although
  // there is nothing to read.
  choice.load(1, 0);
  choice.load(2, 2);
  EXPECT_EQ(f.seasons.size(), 2u);
  EXPECT_TRUE(f.reads.empty());
  EXPECT_EQ(choice.name(), "");
}

TEST(EnvironmentChoice, TheFixedLightUntilTheFirstEvaluationAndTheNativeSkyAfter) {
  Fixture f;
  EnvironmentChoice choice = f.make(four);
  const viewer::SceneEnvironment fixed = choice.environment({});
  EXPECT_FALSE(fixed.from_environment);
  EXPECT_EQ(fixed.clear_color, glm::vec4(0.35f, 0.35f, 0.35f, 1.0f));
  // Compared with a tolerance, since the components are rounded; the expected direction has length
  // one.
  for (int i = 0; i < 3; ++i)
    EXPECT_NEAR(fixed.light_direction[i], (glm::vec3(0.5f, -0.70710677f, 0.5f))[i], 1e-6f);
  EXPECT_EQ(fixed.sun_colour, glm::vec4(1.0f));
  EXPECT_EQ(fixed.ambient_colour, glm::vec4(0.5f, 0.5f, 0.5f, 1.0f));

  choice.load(0, 0);
  EXPECT_FALSE(choice.environment({}).from_environment);  // chosen, not yet evaluated
  choice.evaluate(12 * 3600.0, 0.016f, 0, 0);
  renderer::LightRings rings;
  // A value that is easy to recognise, to show that the rings are passed through to the result.
  rings.centre = glm::vec3(7.0f);
  viewer::EnvironmentExtras extras;
  extras.rings = &rings;
  const viewer::SceneEnvironment content = choice.environment(extras);
  EXPECT_TRUE(content.from_environment);
  EXPECT_EQ(content.fog_end, 2000.0f);
  EXPECT_EQ(content.rings.centre, glm::vec3(7.0f));
  EXPECT_EQ(content.clear_color.a, 1.0f);
  extras.sky_cloud_shadow.strength = 0.7f;  // without the own sky the clouds cast nothing
  EXPECT_EQ(choice.environment(extras).cloud_shadow.strength, 0.0f);
  EXPECT_EQ(choice.environment(extras).cloud_shadow.edge_high, 1.0f);

  // From here the same evaluated environment is asked again, and only the extras differ.
  extras.native_sky = true;
  extras.sky_ambient = glm::vec3(0.2f, 0.3f, 0.4f);
  extras.sky_fog_ring.valid = true;
  const viewer::SceneEnvironment native = choice.environment(extras);
  // The file's distance of 2000 no longer counts: the fog ends at 4096 and starts at 0.4 of that,
  // 1638.4.
  EXPECT_EQ(native.fog_start, 1638.4f);
  EXPECT_EQ(native.fog_end, 4096.0f);
  EXPECT_EQ(native.clear_color, glm::vec4(0, 0, 0, 1));
  EXPECT_EQ(glm::vec3(native.fog_colour), extras.sky_ambient);
  EXPECT_EQ(native.fog_ring_on, 1);
  // The same strength that was dropped without the native sky now comes through.
  EXPECT_EQ(native.cloud_shadow.strength, 0.7f);
}

}  // namespace
