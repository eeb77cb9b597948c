// The views from the first and the last car: the camera orbits a point above that car of the
// followed train, or of the first Unit when none is followed or the followed one is gone.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "probe_session.h"

namespace {

using tarvelo::tools::testing::DemoProbeSuite;
using tarvelo::tools::testing::Session;
using tarvelo::tools::testing::words;

class ProbeCarView : public DemoProbeSuite<ProbeCarView> {
 public:
  static constexpr const char* kDemo = "train-probe-car-view-tests";
};

// The answer expected for a car whose "pose I CAR" answer is given: 2.2 m above its position.
std::string aimed_at(const std::string& pose) {
  const std::vector<std::string> w = words(pose);
  EXPECT_GE(w.size(), 5u) << pose;
  EXPECT_EQ(w.size() >= 2 ? w[1] : "", "1") << pose;
  if (w.size() < 5) return "";
  char text[160];
  std::snprintf(text, sizeof text, "carview target %.3f %.3f %.3f fly 0 last 20000", std::stod(w[2]),
                std::stod(w[3]) + 2.2, std::stod(w[4]));
  return text;
}

TEST_F(ProbeCarView, TheCameraOrbitsAboveTheFirstOrLastCarOfTheFollowedTrain) {
  Session s = session();
  // Without trains the camera stays as it is.
  EXPECT_EQ(s.ask("carview first"), "carview unchanged");
  const std::string goods = s.id("place Demo_Goods 2 300 1 0");
  ASSERT_EQ(words(s.ask("cars 0")).size(), 7u);  // five cars
  EXPECT_EQ(s.ask("carview first"), aimed_at(s.ask("pose 0 0")));
  EXPECT_EQ(s.ask("carview last"), aimed_at(s.ask("pose 0 4")));

  const std::string light = s.id("place Demo_Light 2 450 1 0");
  const std::size_t light_cars = words(s.ask("cars 1")).size() - 2;
  ASSERT_GE(light_cars, 1u);
  EXPECT_EQ(s.ask("follow " + light), "ok");
  EXPECT_EQ(s.ask("carview first"), aimed_at(s.ask("pose 1 0")));
  EXPECT_EQ(s.ask("carview last"), aimed_at(s.ask("pose 1 " + std::to_string(light_cars - 1))));

  // A followed train that left the route: the first Unit's cars.
  EXPECT_EQ(s.ask("remove " + light), "ok");
  EXPECT_EQ(s.ask("carview last"), aimed_at(s.ask("pose 0 4")));
  EXPECT_EQ(s.ask("follow 424242"), "ok");
  EXPECT_EQ(s.ask("carview first"), aimed_at(s.ask("pose 0 0")));
  EXPECT_EQ(s.ask("follow " + goods), "ok");
  EXPECT_EQ(s.ask("carview first"), aimed_at(s.ask("pose 0 0")));

  // The engine alone after uncoupling: the view from its last car shows the engine itself.
  EXPECT_EQ(s.ask("uncouple " + goods + " 1"), "ok");
  ASSERT_EQ(words(s.ask("cars 0")).size(), 3u) << s.ask("cars 0");
  EXPECT_EQ(s.ask("carview last"), aimed_at(s.ask("pose 0 0")));

  for (const char* bad : {"carview", "carview middle", "follow", "follow x"})
    EXPECT_EQ(words(s.ask(bad))[0], "error") << bad;
}

}  // namespace
