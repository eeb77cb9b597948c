// A network game on the demo installation: tarvelo-server with two Python players on 127.0.0.1 and
// console commands, who may change which train, cargo through cuts and couples, and the server's
// clean stop with both in the game and a train moving.

#include <gtest/gtest.h>

#include "python_session.h"
#include "tarvelo/demo/demo_root.h"

namespace tarvelo::server {
namespace {

class GameSession : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { demo_ = new demo::ScratchDemoRoot("game_session_test"); }
  static void TearDownTestSuite() {
    delete demo_;
    demo_ = nullptr;
  }
  void SetUp() override { ASSERT_TRUE(demo_->ok()); }

  static std::string session(const std::string& scenario) {
    return python_session("game_session.py", *demo_, scenario);
  }

  static demo::ScratchDemoRoot* demo_;
};

demo::ScratchDemoRoot* GameSession::demo_ = nullptr;

TEST_F(GameSession, TwoPlayersAndTheDispatcher) {
  const std::string out = session("game");
  EXPECT_NE(out.find(" junction 3 refused to alice (locked)\n"), std::string::npos) << out;
  EXPECT_NE(out.find(" train 1 took in train 3 (alice)\n"), std::string::npos) << out;
}

TEST_F(GameSession, CargoOfCarsATrainDoesNotHaveIsNotKeptForTheNextWorld) { session("cargo"); }

TEST_F(GameSession, MessagesThatChangeATrainAreTakenFromItsDriverAloneAndLoggedOnceForAnother) {
  session("senders");
}

TEST_F(GameSession, CargoBodiesFollowTheirCarsThroughACutAndACouple) { session("cut-cargo"); }

TEST_F(GameSession, AReportThatJumpsOntoAnotherPlayersTrainIsRefusedAndSoIsItsCouple) { session("teleport"); }

TEST_F(GameSession, StopsCleanlyWithPlayersInTheGame) {
  for (const char* scenario : {"stop-quit", "stop-term"}) {
    const std::string out = session(scenario);
    EXPECT_TRUE(out.ends_with("server stopped\n")) << scenario << "\n" << out;
  }
}

}  // namespace
}  // namespace tarvelo::server
