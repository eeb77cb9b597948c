// The game's tick with an injected clock: time of day and its broadcast, the console summary,
// dead reckoning, routes giving back their junctions, resting trains and the signal steps.

#include <memory>

#include "game_play_fixture.h"
#include "tarvelo/formats/signals/signal_config.h"
#include "tarvelo/formats/signals/signal_script_file.h"
#include "tarvelo/net/world_messages.h"
#include "tarvelo/simulation/signals/signal_system.h"

namespace tarvelo::server {
namespace {

using testing::GameFixture;

// Calls the game's update with made-up absolute times in seconds, so that waits of many minutes
// run at once and their edges can be hit exactly. The tests bring trains, routes or the clock into
// a chosen state, partly through GameServerAccess, and then compare the packages queued for a
// connection, the log and the server's own records. Order counts: the first update only sets the
// moment from which later ones measure.
class Tick : public GameFixture {};

TEST_F(Tick, TimeOfDayStepsAtMostHalfASecondWrapsAndIsBroadcastEvery300Seconds) {
  join_both();
  GameServerAccess::set_time(game_, 86399.9);
  // The first update has nothing to measure from, so the clock stays. The next one, 0.2 s later,
  // passes midnight: 86399.9 + 0.2 - 86400 = 0.1.
  game_.update(10);
  EXPECT_DOUBLE_EQ(game_.time_of_day(), 86399.9);
  game_.update(10.2);
  EXPECT_NEAR(game_.time_of_day(), 0.1, 1e-6);
  game_.update(12.2);  // a 2 s gap moves 0.5 s
  EXPECT_NEAR(game_.time_of_day(), 0.6, 1e-6);
  // The 300 s count from the first update at 10, not from 0, so 309.9 is still too early and 310
  // is due.
  game_.update(309.9);
  EXPECT_TRUE(packages(1, 0x460D).empty());
  game_.update(310);
  EXPECT_EQ(packages(1, 0x460D).size(), 1u);
  EXPECT_EQ(packages(2, 0x460D).size(), 1u);
  EXPECT_TRUE(packages(1, 0x45F2).empty());  // no console in the game
}

TEST_F(Tick, AConsoleGetsItsSummaryEverySecondEvenPausedAndAfterEachCommand) {
  join_both();
  login(3, u"disp", 0x4500);
  game_.on_message(3, 0x4608, {});
  clear();
  game_.console_command_hook = [](const std::string& line) { return "you said " + line; };
  GameServerAccess::pause(game_, true);
  game_.update(0);
  game_.update(0.5);
  game_.update(1.0);
  // Summaries come at 0 and 1.0; the update at 0.5 falls within the second and adds none.
  ASSERT_EQ(packages(3, 0x45F2).size(), 2u);
  const auto summary = net::decode_console_state(net::ByteView(packages(3, 0x45F2)[0]).subspan(6));
  ASSERT_TRUE(summary);
  EXPECT_TRUE(summary->paused);
  EXPECT_EQ(summary->players.size(), 3u);
  EXPECT_EQ(summary->players[2].flags, 1 | 2 | 4);
  // The pause holds the clock at 43200, noon, although the updates cover a whole second.
  EXPECT_DOUBLE_EQ(game_.time_of_day(), 43200);
  EXPECT_TRUE(packages(1, 0x45F2).empty());

  net::Writer w;
  w.text32(u"status");
  game_.on_message(3, 0x45F0, w.data());
  EXPECT_EQ(packages(3, 0x45F1), std::vector<net::Bytes>{make_console_reply("you said status")});
  // Only 0.1 s after the last summary, so the third one is owed to the command and not to the
  // timer.
  game_.update(1.1);
  EXPECT_EQ(packages(3, 0x45F2).size(), 3u);
  game_.on_message(3, 0x45F0, net::Bytes{0, 0});  // no text: no answer
  game_.on_message(1, 0x45F0, w.data());          // not a console
  EXPECT_EQ(packages(3, 0x45F1).size(), 1u);
  EXPECT_TRUE(packages(1, 0x45F1).empty());
  EXPECT_EQ(game_.take_log().back(), "disp> status");
}

TEST_F(Tick, DeadReckoningFollowsTheReportForFiveSecondsUntilTheSpeedWouldTurn) {
  const std::uint32_t slowing = add_train(alice_, 2, 100);
  const std::uint32_t turning = add_train(alice_, 2, 500);
  join_both();
  for (const auto& [id, motion] : {std::pair{slowing, -1.0f}, std::pair{turning, -3.0f}}) {
    net::TrainPosition p = *entry(id).record.position;
    p.speed = 10;
    p.motion = motion;
    game_.on_message(1, 0x4603, net::encode_train_pos(id, p));
  }
  game_.update(0);
  game_.update(3.5);
  const double before = entry(slowing).train->front()->offset;
  const double turning_at = entry(turning).train->front()->offset;
  game_.update(4);
  // 10 m/s less 1 m/s² for 4 s gives 6 m/s, and the step moves by that new speed: 0.5 s at 6 m/s
  // is 3 m.
  EXPECT_NEAR(entry(slowing).train->cars().front().speed, 6, 1e-4);
  EXPECT_NEAR(entry(slowing).train->front()->offset - before, 3, 1e-3);
  // At 3 m/s² the speed would be 10 - 10.5 = -0.5 by 3.5 s, so the train is held where it is
  // instead of running backwards.
  EXPECT_DOUBLE_EQ(entry(turning).train->front()->offset, turning_at);
  game_.update(5.5);
  // 5.5 s after the report the speed would still be 4.5 m/s; it is the age of the report that
  // stops the train.
  const double stopped = entry(slowing).train->front()->offset;
  game_.update(6);
  EXPECT_DOUBLE_EQ(entry(slowing).train->front()->offset, stopped);
}

TEST_F(Tick, RoutesGiveJunctionsBack30MetresBehindAndAnnounceTheirLengthOnChange) {
  const std::uint32_t id = add_train(alice_, 2, 110);  // rear at 90
  join_both();
  TrainRoute route;
  route.run.legs.push_back({2, true, 0, 1000, 0});
  route.junctions = {{3, 100}, {9, 990}};
  route.announced = 890;
  state().routes[id] = route;
  game_.update(0);
  auto place = [&](double front, double now) {
    ASSERT_TRUE(entry(id).train->put_on_track(network_.get(), 2, front, true));
    game_.update(now);
  };
  place(149.5, 1);  // rear at 129.5
  // The junction at 100 m lies 29.5 m behind the rear and is kept; the next place makes it 30.5 m
  // and gives it back.
  EXPECT_EQ(state().routes[id].junctions.size(), 2u);
  place(150.5, 2);
  ASSERT_EQ(state().routes[id].junctions.size(), 1u);
  EXPECT_EQ(game_.take_log(), std::vector<std::string>{});

  clear();
  // With 200 announced, 199.6 m left is 0.4 m off and stays unsaid, while 199.4 m is 0.6 m off and
  // is sent.
  state().routes[id].announced = 200;
  place(800.4, 3);  // 199.6 m left
  EXPECT_TRUE(packages(1, 0x4619).empty());
  place(800.6, 3.2);  // 199.4 m
  ASSERT_EQ(packages(1, 0x4619).size(), 1u);
  const auto left = net::decode_route_left(net::ByteView(packages(1, 0x4619)[0]).subspan(6));
  EXPECT_NEAR(left->route.metres, 199.4, 1e-3);
  place(801.6, 3.5);  // within 0.5 s of the last one
  EXPECT_EQ(packages(1, 0x4619).size(), 1u);

  // At the end with a junction still held behind, then with none.
  place(999.8, 4);
  // Only 0.2 m is left, but a route lives on while it holds a junction, or the junction could be
  // lost to it under the train.
  EXPECT_TRUE(state().routes.contains(id));
  state().routes[id].junctions.clear();
  game_.update(4.1);
  EXPECT_FALSE(state().routes.contains(id));
  const auto last = net::decode_route_left(net::ByteView(packages(1, 0x4619).back()).subspan(6));
  EXPECT_EQ(last->route.metres, -1);
  EXPECT_FALSE(entry(id).record.route_left);
}

TEST_F(Tick, AStandingTrainRestsAt480SecondsAndSleepsAt1200) {
  const std::uint32_t id = add_train(alice_, 2, 300);
  join_both();
  entry(id).record.state = 2;
  entry(id).standing_since = 0;
  auto infos = [&] { return packages(2, 0x4605).size(); };
  for (const double now : {0.0, 479.0}) game_.update(now);
  EXPECT_EQ(entry(id).record.state, 2);
  game_.update(480);
  EXPECT_EQ(entry(id).record.state, 1);
  EXPECT_EQ(infos(), 1u);
  game_.update(1199);
  game_.update(1200);
  EXPECT_EQ(entry(id).record.state, 0);
  game_.update(1500);
  EXPECT_EQ(infos(), 2u);
}

TEST_F(Tick, SignalStepsCatchUpAtMostFourAndKeepTheRest) {
  simulation::SignalSystem signals(*network_, std::make_shared<formats::SignalConfig>(),
                                   std::make_shared<formats::SignalScriptFile>(), {});
  GameServer game(transport_, options(), *network_, &signals);
  auto& s = GameServerAccess::impl(game);
  game.update(0);
  game.update(0.12);
  EXPECT_NEAR(s.signal_accumulator, 0.02, 1e-9);
  // 0.02 + 0.5 holds ten steps of 0.05 s. Four are run, and what stays is cut to one step, 0.05,
  // so that a long gap leaves no backlog. The next update adds 0.02, runs one step and keeps 0.02.
  game.update(0.62);
  EXPECT_NEAR(s.signal_accumulator, 0.05, 1e-9);
  game.update(0.64);
  EXPECT_NEAR(s.signal_accumulator, 0.02, 1e-9);
}

}  // namespace
}  // namespace tarvelo::server
