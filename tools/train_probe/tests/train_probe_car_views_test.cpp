// F3's car views and the cab hand-over through the probe on the demo's goods train: the views
// from the first and the last car and back, a one-car train, and what a train without a second
// cab, DLLs or network does with drive, view, resume and sound requests.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "probe_session.h"

namespace {

using tarvelo::tools::testing::DemoProbeSuite;
using tarvelo::tools::testing::Session;
using tarvelo::tools::testing::words;

class ProbeCarViews : public DemoProbeSuite<ProbeCarViews> {
 public:
  static constexpr const char* kDemo = "train-probe-car-views-tests";
};

// "view V yaw Y pitch P distance D target X Y Z" as numbers, V first.
std::vector<double> view_numbers(const std::string& answer) {
  const std::vector<std::string> w = words(answer);
  EXPECT_EQ(w.size(), 12u) << answer;
  if (w.size() != 12 || w[0] != "view") return {};
  return {std::stod(w[1]), std::stod(w[3]),  std::stod(w[5]), std::stod(w[7]),
          std::stod(w[9]), std::stod(w[10]), std::stod(w[11])};
}

TEST_F(ProbeCarViews, F3GoesToTheFirstCarThenTheLastAndBackToTheCameraAsItWas) {
  Session s = session();
  const std::string id = s.id("place Demo_Goods 2 300 1 0");
  const std::vector<std::string> first_car = words(s.ask("pose 0 0"));
  const std::vector<std::string> last_car = words(s.ask("pose 0 4"));
  ASSERT_EQ(first_car.size(), 12u);
  ASSERT_EQ(last_car.size(), 12u);

  // The train runs along +z: beside and ahead of the engine, 1.2 x 12 m kept to at least 15 m.
  const std::vector<double> first = view_numbers(s.ask("cycleview"));
  ASSERT_EQ(first.size(), 7u);
  EXPECT_EQ(first[0], 1);
  EXPECT_NEAR(first[1], std::atan2(0.6, 1.0), 1e-3);
  EXPECT_NEAR(first[2], 0.2, 1e-6);
  EXPECT_NEAR(first[3], 15.0, 1e-6);
  EXPECT_NEAR(first[4], std::stod(first_car[2]), 1e-3);
  EXPECT_NEAR(first[5], std::stod(first_car[3]) + 2.2, 1e-3);
  EXPECT_NEAR(first[6], std::stod(first_car[4]), 1e-3);
  EXPECT_EQ(s.ask("message"), "message view from the first car");

  const std::vector<double> last = view_numbers(s.ask("cycleview"));
  ASSERT_EQ(last.size(), 7u);
  EXPECT_EQ(last[0], 2);
  EXPECT_NEAR(last[1], std::atan2(0.6, -1.0), 1e-3);
  EXPECT_NEAR(last[6], std::stod(last_car[4]), 1e-3);
  EXPECT_EQ(s.ask("message"), "message view from the last car");

  EXPECT_EQ(s.ask("cycleview"), "view 0 yaw 0.000 pitch 0.000 distance 10.000 target 0.000 0.000 0.000");
  EXPECT_EQ(s.ask("message"), "message normal view");

  // The engine alone skips the view from the last car.
  EXPECT_EQ(s.ask("uncouple " + id + " 1"), "ok");
  EXPECT_EQ(view_numbers(s.ask("cycleview"))[0], 1);
  EXPECT_EQ(s.ask("cycleview"), "view 0 yaw 0.000 pitch 0.000 distance 10.000 target 0.000 0.000 0.000");
}

TEST_F(ProbeCarViews, ATrainWithOneCabNoDllsAndNoNetworkKeepsItsCab) {
  Session s = session();
  EXPECT_EQ(s.ask("viewcab 0"), "viewcab 0");  // no train yet
  EXPECT_EQ(s.ask("sounds 1"), "sounds 0");
  const std::string id = s.id("place Demo_Goods 2 300 1 0");
  ASSERT_EQ(s.ask("driven"), "driven 0");
  const std::string message = s.ask("message");
  // A wagon has no cab to drive from, and the engine is driven already.
  EXPECT_EQ(s.ask("drivecar 1"), "ok");
  EXPECT_EQ(s.ask("drivecar 0"), "ok");
  EXPECT_EQ(s.ask("drivecar 9"), "ok");
  EXPECT_EQ(s.ask("driven"), "driven 0");
  EXPECT_EQ(s.ask("message"), message);
  // The wagon has no cab view; the engine's is the driven one.
  EXPECT_EQ(s.ask("viewcab 1"), "viewcab 0");
  EXPECT_EQ(s.ask("viewcab 0"), "viewcab 1");
  EXPECT_EQ(s.ask("driven"), "driven 0");

  EXPECT_EQ(s.ask("resume " + id), "resume 0");  // a local train
  EXPECT_EQ(s.ask("resume 424242"), "resume 0");
  EXPECT_EQ(s.ask("resumeleft"), "resume 0");  // without DLLs
  EXPECT_EQ(s.ask("sounds " + id), "sounds 5");
  EXPECT_EQ(s.ask("sounds 424242"), "sounds 0");

  for (const char* bad :
       {"drivecar", "drivecar x", "viewcab", "resume", "sounds 1 2", "cycleview 1", "resumeleft 1"})
    EXPECT_EQ(s.ask(bad).rfind("error usage: ", 0), 0u) << bad;
}

}  // namespace
