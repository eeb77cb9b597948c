// The frame's smoke sources on the demo route: the diesel's load from the driver's notch or the
// traffic driver, the kinds of engine that smoke, outlet textures, values that are not finite, and
// the brake shoes that smoke or burn.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include <glm/geometric.hpp>

#include "tarvelo/viewer/scenes/effects/smoke_puffs.h"
#include "train_view_fixture.h"

namespace tarvelo::viewer {
namespace {

using testing::DemoView;

constexpr const char* kDefaultTexture = "GLOBAL/TEXTURES/t_diesel_smoke.ace";

// The definition a car was built from, as the view's store owns it.
formats::WagonDefinition& definition_of(TrainModel& view, std::size_t unit, std::size_t car) {
  for (auto& definition : view.consists.definitions_for_tests())
    if (definition.get() == view.units[unit].cars[car].definition) return *definition;
  throw std::runtime_error("no definition");
}

std::vector<SmokeSource> smoke(TrainModel& view) {
  std::vector<SmokeSource> out;
  view.update_exhaust_smoke(out);
  return out;
}

// The demo's diesel alone on the line: one outlet.
struct OneDiesel : ::testing::Test {
  void SetUp() override { ASSERT_NE(demo.place("Demo_Light", 300, kRoleStanding), 0u); }
  formats::EngineDefinition& engine() { return *definition_of(*demo.view, 0, 0).engine; }
  DemoView demo;
};

TEST_F(OneDiesel, TheLoadComesFromTheDriversNotchOrTheTrafficDriverElseItIdles) {
  const formats::DieselExhaust outlet = engine().exhausts.at(0);
  const auto [first_rate, last_rate] = outlet.rate;
  const auto [first_magnitude, last_magnitude] = outlet.magnitude;
  ASSERT_LT(first_rate, last_rate);
  struct Case {
    const char* what;
    std::uint8_t role;
    std::uint32_t notch, notches;
    float rate, magnitude;
  };
  const Case cases[] = {
      {"idling", kRoleDriven, 1, 10, first_rate, first_magnitude},
      {"below idling", kRoleDriven, 1, 20, first_rate / 2, first_magnitude / 2},
      {"half way", kRoleDriven, 4, 8, (first_rate + last_rate) / 2, (first_magnitude + last_magnitude) / 2},
      {"full", kRoleDriven, 10, 10, last_rate, last_magnitude},
      {"no notches", kRoleDriven, 3, 0, first_rate, first_magnitude},
      {"traffic without a driver", kRoleAi, 10, 10, first_rate, first_magnitude},
      {"standing", kRoleStanding, 10, 10, first_rate, first_magnitude},
  };
  for (const Case& c : cases) {
    TrainModel& view = *demo.view;
    ASSERT_EQ(view.set_train_role(view.player_unit().train->id(), c.role), "") << c.what;
    view.player_unit().traffic_driver.reset();
    if (view.keyboard.handles()) {
      view.keyboard.handles_for_tests()->notch = c.notch;
      view.keyboard.handles_for_tests()->notch_count = c.notches;
    }
    const std::vector<SmokeSource> sources = smoke(view);
    ASSERT_EQ(sources.size(), 1u) << c.what;
    EXPECT_FLOAT_EQ(sources[0].rate, c.rate) << c.what;
    EXPECT_FLOAT_EQ(sources[0].magnitude, c.magnitude) << c.what;
  }
}

TEST_F(OneDiesel, OnlyDieselsSmokeAndTheirTexturesLieInTheCarsFolder) {
  struct Case {
    std::uint8_t type;
    std::string texture;
    std::size_t count;
    std::string path;
  };
  const Case cases[] = {
      {1, "", 1, kDefaultTexture},
      {1, "Puff.ace", 1, "TRAINS/TRAINSET/DemoLoco/Puff.ace"},
      {1, "smoke/../Puff.ace", 1, "TRAINS/TRAINSET/DemoLoco/Puff.ace"},
      {1, "C:/Puff.ace", 1, kDefaultTexture},           // cannot be joined
      {1, "../../../../Puff.ace", 1, kDefaultTexture},  // climbs out of the content
      {0, "", 0, ""},                                   // electric
      {2, "", 0, ""},                                   // steam
  };
  for (const Case& c : cases) {
    engine().type = c.type;
    engine().exhausts[0].texture = c.texture;
    const std::vector<SmokeSource> sources = smoke(*demo.view);
    ASSERT_EQ(sources.size(), c.count) << c.texture << " type " << int{c.type};
    if (c.count) {
      EXPECT_EQ(sources[0].texture, *core::VirtualPath::parse(c.path)) << c.texture;
    }
  }
}

// The outlet's texture is worked out when the car is built; frames take it from the car and
// work it out again only for a name that changed.
TEST_F(OneDiesel, TheOutletsTextureIsMadeWithTheCarAndKeptByTheFrames) {
  ViewCar& car = demo.view->player_unit().cars[0];
  ASSERT_EQ(car.exhaust_textures.size(), engine().exhausts.size());
  EXPECT_EQ(car.exhaust_textures[0].name, engine().exhausts[0].texture);
  EXPECT_EQ(car.exhaust_textures[0].path.text, kDefaultTexture);

  const core::VirtualPath kept = *core::VirtualPath::parse("TRAINS/TRAINSET/DemoLoco/Kept.ace");
  car.exhaust_textures[0].path = kept;
  for (int frame = 0; frame < 2; ++frame) {
    const std::vector<SmokeSource> sources = smoke(*demo.view);
    ASSERT_EQ(sources.size(), 1u);
    EXPECT_EQ(sources[0].texture, kept) << frame;
  }
  engine().exhausts[0].texture = "Puff.ace";
  EXPECT_EQ(smoke(*demo.view).at(0).texture, *core::VirtualPath::parse("TRAINS/TRAINSET/DemoLoco/Puff.ace"));
  EXPECT_EQ(car.exhaust_textures[0].name, "Puff.ace");
}

TEST_F(OneDiesel, AnOutletWithAValueThatIsNotFiniteIsLeftOutAndTheOthersStay) {
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  const formats::DieselExhaust good = engine().exhausts[0];
  formats::DieselExhaust far = good, no_rate = good, no_mass = good, no_spread = good;
  far.position[0] = inf;
  no_rate.rate[0] = nan;
  no_mass.mass = nan;
  no_spread.dispersion = -inf;
  engine().exhausts = {far, no_rate, good, no_mass, no_spread};
  const std::vector<SmokeSource> sources = smoke(*demo.view);
  ASSERT_EQ(sources.size(), 1u);
  EXPECT_EQ(sources[0].id & 0xFF, 2u);  // the outlet's own index
}

// Brake shoes on the first wagon of the goods train; its engine has its outlet taken away.
TEST(BrakeShoeSmoke, HotWoodSmokesAndBurningShoesOfAnyKindGiveFire) {
  DemoView demo;
  const std::uint64_t id = demo.place("Demo_Goods", 300, kRoleStanding);
  ASSERT_NE(id, 0u);
  TrainModel& view = *demo.view;
  definition_of(view, 0, 0).engine->exhausts.clear();
  simulation::Train& train = *view.player_unit().train;
  constexpr std::uint8_t kCastIron = 1, kComposite = 2, kWood = 4;
  struct Case {
    const char* what;
    std::uint8_t kind;
    float temperature, burn;
    bool alight;
    std::uint32_t colour;  // 0: no source
  };
  const Case cases[] = {
      {"hot wood", kWood, 260, 0.5f, false, 0x90B0B0B0},
      {"warm wood", kWood, 249, 0, false, 0},
      {"wood burnt away", kWood, 260, 1, false, 0},
      {"wood burnt away, alight", kWood, 260, 1, true, 0xD0302820},
      {"cast iron alight", kCastIron, 0, 0, true, 0xD0302820},
      {"hot composite", kComposite, 400, 0, false, 0},
  };
  for (const Case& c : cases) {
    train.set_brake_shoes(1, {c.kind, c.kind});
    // The shoes' state comes from braking; the steps are not what is tested here.
    simulation::BogieShoes shoes;
    shoes.temperature = c.temperature;
    shoes.burn = c.burn;
    shoes.on_fire = c.alight;
    train.set_shoe_state(1, 1, shoes);
    const std::vector<SmokeSource> sources = smoke(view);
    if (c.colour == 0) {
      EXPECT_TRUE(sources.empty()) << c.what;
      continue;
    }
    ASSERT_EQ(sources.size(), 1u) << c.what;
    const SmokeSource& s = sources[0];
    EXPECT_EQ(s.id, ((id << 24 | 1) << 8) | (240 + 1)) << c.what;
    EXPECT_EQ(s.colour, c.colour) << c.what;
    EXPECT_EQ(s.rate, c.alight ? 12.0f : 4.0f) << c.what;
    EXPECT_EQ(s.texture.text, kDefaultTexture);
    // Over the car's rear bogie: 0.7 m up, 0.3 of its length behind its middle.
    const TrainModel::CarPose pose = view.car_pose(view.player_unit(), 1, true);
    const glm::vec3 middle(pose.model[3]), up(pose.model[1]), forward(pose.model[2]);
    const glm::vec3 offset = s.position - middle;
    EXPECT_NEAR(glm::dot(offset, forward), -0.3f * view.player_unit().cars[1].definition->length, 1e-3f)
        << c.what;
    EXPECT_NEAR(glm::dot(offset, up), 0.7f, 1e-3f) << c.what;
  }
}

}  // namespace
}  // namespace tarvelo::viewer
