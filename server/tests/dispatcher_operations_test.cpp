// The dispatcher's operations on made networks: placing and overlap, routes ahead and to
// signals, held junctions, the route-left message, numbers, the time and the camera text.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>

#include "game_server_access.h"
#include "network_builder.h"
#include "tarvelo/net/codec.h"
#include "tarvelo/net/message_table.h"
#include "tarvelo/server/game_server.h"
#include "tarvelo/server/message_builders.h"
#include "tarvelo/server/train_placing.h"
#include "tarvelo/simulation/signals/signal_system.h"
#include "tarvelo/simulation/track/track_network.h"

namespace tarvelo::server {
namespace {

using simulation::testing::at_end;
using simulation::testing::at_start;

// Keeps what the server sends, per connection and in order, so tests can count messages and look
// at the newest. Reading sent[c] for a connection that got nothing gives an empty list.
struct FakeTransport : Transport {
  std::map<std::uint32_t, std::vector<net::Bytes>> sent;
  void send(std::uint32_t c, std::vector<std::uint8_t> bytes) override {
    sent[c].push_back(std::move(bytes));
  }
  void disconnect(std::uint32_t) override {}
};

formats::WagonDefinition wagon(formats::WagonType type, float length = 10) {
  formats::WagonDefinition w;
  w.type = type;
  w.length = length;
  w.mass = 20000;
  return w;
}

// The trains made below point at this one definition, so it has to outlive them; at namespace
// scope it does.
const formats::WagonDefinition kCar = wagon(formats::WagonType::freight);

// The offset is where the front stands, and the car reaches back from it. network_cars gets one
// entry to match the one car.
NewTrain one_car(std::uint32_t node, double offset, bool forward = true) {
  NewTrain t;
  t.cars = {{&kCar, 0, 0, {}}};
  t.network_cars.resize(1);
  t.node = node;
  t.offset = offset;
  t.direction = forward ? 1 : 0;
  return t;
}

double one_car_length() { return simulation::Train({{&kCar, 0, 0, {}}}, {}).length(); }

// End 1 - node 2, 1000 m along +z from the origin - end 3; signal items at 400 m and 900 m.
struct Line {
  simulation::testing::NetworkBuilder b;
  std::uint32_t near_signal = 0, far_signal = 0;
  std::unique_ptr<simulation::TrackNetwork> network;
  // Ten pieces of the 100 m shape make node 2. The signal items are added before build(), which
  // makes the network from what the builder holds by then.
  Line() {
    b.straight(1, 100);
    b.end_node(1, {at_start(2)});
    b.vector_node(2, std::vector<std::uint32_t>(10, 1), {at_end(1), at_start(3)});
    b.end_node(3, {at_end(2)});
    near_signal = b.signal_item(2, 400, "sig");
    far_signal = b.signal_item(2, 900, "sig");
    network = b.build();
  }
};

// 2 (100 m) - junction 10 - 3 (main, 200 m) or 4 (side, 200 m) - trailing 11 - 5 (300 m) - end 6;
// signal items on 3 and on 4.
struct Loop {
  simulation::testing::NetworkBuilder b;
  std::uint32_t on_main = 0, on_side = 0;
  std::unique_ptr<simulation::TrackNetwork> network;
  // Nodes 3 and 4 both run from junction 10 to junction 11, so a train from node 2 meets 10 facing
  // and 11 trailing, while one coming back from node 5 meets 11 facing.
  Loop() {
    b.straight(1, 100).straight(2, 200).junction_shape(50, 0);
    b.end_node(1, {at_start(2)});
    b.vector_node(2, {1}, {at_end(1), at_start(10)});
    b.junction(10, 50, {at_end(2), at_start(3), at_start(4)});
    b.vector_node(3, {2}, {at_end(10), at_end(11)}, 0, 100);
    b.vector_node(4, {2}, {at_end(10), at_end(11)}, 0, 100, 0.3f);
    b.junction(11, 50, {at_start(5), at_end(3), at_end(4)});
    b.vector_node(5, {1, 1, 1}, {at_start(11), at_start(6)}, 0, 300);
    b.end_node(6, {at_end(5)});
    on_main = b.signal_item(3, 100, "sig");
    on_side = b.signal_item(4, 100, "sig");
    network = b.build();
  }
};

std::unique_ptr<simulation::SignalSystem> signals_for(const simulation::TrackNetwork& network,
                                                      std::vector<std::uint32_t> items) {
  auto config = std::make_shared<formats::SignalConfig>();
  std::vector<formats::WorldObjectPlacement> placements;
  for (const std::uint32_t item : items) {
    formats::WorldObjectPlacement p;
    p.kind = formats::kWorldSignal;
    p.file_name = "sig.s";
    p.signal_units.push_back({0, item});
    placements.push_back(p);
  }
  return std::make_unique<simulation::SignalSystem>(
      network, config, std::make_shared<formats::SignalScriptFile>(), placements);
}

// The network and signals belong to the test and are declared before the Game, so they outlive it.
// transport stands before game because members are built in that order and the server is given the
// transport.
struct Game {
  FakeTransport transport;
  GameServer game;
  Game(simulation::TrackNetwork& network, simulation::SignalSystem* signals = nullptr)
      : game(transport, ServerOptions{}, network, signals) {}
  std::uint32_t place(NewTrain t) {
    std::string error;
    const PlacedTrain placed = game.place_train(std::move(t), error);
    EXPECT_TRUE(placed.placed) << error;
    return placed.id;
  }
  // A player in the game on connection c.
  void join(std::uint32_t c, std::u16string_view nick) {
    game.on_connect(c, "127.0.0.1:" + std::to_string(c));
    net::Writer w;
    w.u16(101);
    w.text16(nick);
    game.on_message(c, 0x4600, w.data());
  }
};

// With the first front at 300 m, the new front at 300 + gap + length puts its rear at 300 + gap:
// 300.4 m is refused, 300.6 m accepted. A new Game for each gap makes the other train's id 1 both
// times.
TEST(DispatcherPlacing, AnEndWithinHalfAMetreBeyondTheRearOverlaps) {
  Line line;
  const double length = one_car_length();
  for (const auto& [gap, overlaps] : {std::pair{0.4, true}, std::pair{0.6, false}}) {
    Game g(*line.network);
    g.place(one_car(2, 300));
    // The new train's rear lies `gap` beyond the other train's front.
    std::string error;
    const PlacedTrain placed = g.game.place_train(one_car(2, 300 + gap + length), error);
    EXPECT_EQ(placed.placed, !overlaps) << gap;
    EXPECT_EQ(error, overlaps ? "occupied by train 1" : "") << gap;
  }
}

TEST(DispatcherPlacing, ARefusedPlacementLeavesTheOtherTrainsOccupancy) {
  Loop loop;
  Game g(*loop.network);
  g.place(one_car(3, 3));  // its rear reaches back over junction 10
  const simulation::JunctionState* junction = loop.network->junction(10);
  ASSERT_NE(junction, nullptr);
  ASSERT_TRUE(junction->occupied);
  // A copy, not a reference, so that the later comparison shows whether the refused attempt
  // touched the list.
  const auto occupants = junction->occupants;
  std::string error;
  // This train would reach back over junction 10 too, so undoing the attempt must not clear what
  // train 1 holds there.
  EXPECT_FALSE(g.game.place_train(one_car(3, 4), error).placed);
  EXPECT_EQ(error, "occupied by train 1");
  EXPECT_TRUE(junction->occupied);
  EXPECT_EQ(junction->occupants, occupants);
  EXPECT_EQ(g.game.train_count(), 1u);
  // Ids are reused, numbers chosen from 101.
  EXPECT_TRUE(g.game.remove_train(1, error));
  EXPECT_EQ(g.place(one_car(2, 50)), 1u);
}

TEST(DispatcherNumbers, FreeNumberFillsTheFirstGapAndNewTrainsTakeTheirClass) {
  Line line;
  Game g(*line.network);
  for (const std::uint32_t n : {101u, 102u, 104u}) {
    // The offsets come to 150, 200 and 300 m for 101, 102 and 104, far enough apart for 10 m cars.
    NewTrain t = one_car(2, 100.0 + 50 * n - 5000);
    t.number = n;
    g.place(std::move(t));
  }
  EXPECT_EQ(g.game.free_train_number(), 103u);

  const formats::WagonDefinition engine = wagon(formats::WagonType::engine);
  const formats::WagonDefinition freight = wagon(formats::WagonType::freight);
  const formats::WagonDefinition carriage = wagon(formats::WagonType::carriage);
  const auto class_of = [](std::vector<const formats::WagonDefinition*> cars) {
    ConsistCars c;
    for (const auto* w : cars) c.cars.push_back({w, 0, 0, {}});
    return make_new_train(std::move(c), 7).train_class;
  };
  EXPECT_EQ(class_of({&engine, &freight, &freight}), 2);
  EXPECT_EQ(class_of({&engine, &carriage}), 1);
  EXPECT_EQ(class_of({&engine}), 0);
}

TEST(DispatcherWorld, TimeWrapsAndRouteLeftOfAnUnknownTrainIsStillSent) {
  Line line;
  Game g(*line.network);
  g.join(1, u"alice");
  // -60 wraps to 86400 - 60 = 86340, and 90000 below to 90000 - 86400 = 3600.
  g.game.set_time_of_day(-60);
  EXPECT_DOUBLE_EQ(g.game.time_of_day(), 86340);
  g.game.set_time_of_day(90000);
  EXPECT_DOUBLE_EQ(g.game.time_of_day(), 3600);
  // Only players in the game hear it: alice asks for the world first (she has none yet, so a
  // dispatcher's route_left reaches nobody).
  g.game.set_route_left(99, -1, 0);
  EXPECT_EQ(g.transport.sent[1].size(), 1u);  // the login answer only
  g.place(one_car(2, 100));
  std::string error;
  ASSERT_TRUE(g.game.assign_train(1, "alice", error)) << error;
  g.game.on_message(1, net::tag::kSnapshot, {});
  g.game.set_route_left(99, -1, 0);
  const net::Bytes& last = g.transport.sent[1].back();
  // The body is the train id 99 as four bytes, low byte first, then -1 as a 32-bit float (0, 0,
  // 0x80, 0xBF), then the flag 0.
  EXPECT_EQ(last, make_package(net::tag::kRouteLeft, net::Bytes{99, 0, 0, 0, 0, 0, 0x80, 0xBF, 0}));
}

TEST(DispatcherRoutes, AheadToTheEndOfTheTrack) {
  Line line;
  Game g(*line.network);
  g.place(one_car(2, 800));
  std::string text;
  // 500 m are asked for, but from 800 m only 200 m of the 1000 m node are left, and the answer
  // gives the length actually laid.
  ASSERT_TRUE(g.game.lay_route_ahead(1, 500, false, text)) << text;
  EXPECT_EQ(text,
            "train 1's route: 200 m along the junctions as they stand (to the end of the track), "
            "0 junctions held");
  // The refused call leaves the earlier route in place: the first cancel below still finds one,
  // the second does not.
  EXPECT_FALSE(g.game.lay_route_ahead(1, 0, false, text));
  EXPECT_EQ(text, "a route of no length");
  EXPECT_TRUE(g.game.cancel_route(1, text));
  EXPECT_FALSE(g.game.cancel_route(1, text));
  EXPECT_EQ(text, "train 1 has no route");
}

TEST(DispatcherRoutes, ToTheNearerOfTwoSignalsOfOneName) {
  Line line;
  // The far signal is listed first here and in the call, so taking the first of the list would
  // give 800 m; the nearer one lies at 400 - 100 = 300 m.
  auto signals = signals_for(*line.network, {line.far_signal, line.near_signal});
  Game g(*line.network, signals.get());
  g.place(one_car(2, 100));
  std::string text;
  ASSERT_TRUE(g.game.route_to_signals(1, {{line.far_signal, line.near_signal}}, text)) << text;
  EXPECT_EQ(text, "train 1's route: 300 m, 0 junctions (0 thrown), held until its rear has passed them");
}

// Alice drives train 1, one car placed at 600 m on the line, and has its world.
void alice_drives_at_600(Game& g) {
  // The train has id 1 only as the first one placed in its game, so call this before placing
  // others. A failed ASSERT leaves just this helper, not the calling test.
  g.join(1, u"alice");
  g.place(one_car(2, 600));
  std::string text;
  ASSERT_TRUE(g.game.assign_train(1, "alice", text)) << text;
  g.game.on_message(1, net::tag::kSnapshot, {});
}

// The route runs from the train's rear back to the near signal at 400 m, and Alice is told it
// was laid behind the rear.
void expect_routed_from_the_rear(Game& g, const std::string& text) {
  // A 10 m train has its rear at 590 m, which gives 190 m.
  const double from_rear = 600 - one_car_length() - 400;
  EXPECT_EQ(text, "train 1's route: " + std::to_string(static_cast<int>(std::lround(from_rear))) +
                      " m, 0 junctions (0 thrown), held until its rear has passed them");
  // Looks at the newest message alone, so nothing else may be sent to alice between the route and
  // this check.
  const auto last = net::split_packages(g.transport.sent[1].back()).packages;
  ASSERT_EQ(last.size(), 1u);
  EXPECT_EQ(last[0].tag, net::tag::kRouteLeft);
  EXPECT_EQ(last[0].body.back(), 1);  // laid behind the rear
}

// The car faces away from the signal at 400 m, so a search ahead from its front at 600 m would run
// to the end of the line without meeting it.
TEST(DispatcherRoutes, ASignalBehindTheTrainIsReachedFromItsRear) {
  Line line;
  auto signals = signals_for(*line.network, {line.near_signal});
  Game g(*line.network, signals.get());
  alice_drives_at_600(g);
  std::string text;
  ASSERT_TRUE(g.game.route_to_signals(1, {{line.near_signal}}, text)) << text;
  expect_routed_from_the_rear(g, text);
}

TEST(DispatcherRoutes, WithTheFrontOffTheTrackOnlyTheRearIsTried) {
  Line line;
  auto signals = signals_for(*line.network, {line.far_signal, line.near_signal});
  Game g(*line.network, signals.get());
  alice_drives_at_600(g);
  // No move leaves one end off the track alone, so the test takes the front off by hand;
  // from the front, the signal at 900 m would be the nearer one.
  const simulation::Train& train = *GameServerAccess::impl(g.game).trains.at(1).train;
  // state() gives const access, so the cast is what lets the test change the game's own train.
  // This has to follow the placing, which needs the front on the track.
  const_cast<simulation::TrainState&>(train.state()).front.reset();
  std::string text;
  ASSERT_TRUE(g.game.route_to_signals(1, {{line.far_signal, line.near_signal}}, text)) << text;
  expect_routed_from_the_rear(g, text);
}

TEST(DispatcherRoutes, AJunctionOnAnotherRouteMayBeSharedOnlyAsItLies) {
  Loop loop;
  auto signals = signals_for(*loop.network, {loop.on_main, loop.on_side});
  Game g(*loop.network, signals.get());
  g.place(one_car(2, 50));
  std::string text;
  // 50 m are left on node 2 and the signal is 100 m into node 3, which makes 150 m through
  // junction 10.
  ASSERT_TRUE(g.game.route_to_signals(1, {{loop.on_main}}, text)) << text;
  EXPECT_EQ(text, "train 1's route: 150 m, 1 junctions (0 thrown), held until its rear has passed them");
  // From 50 m the track ahead is 50 + 200 + 300 = 550 m, so asking for 600 m takes the route over
  // both junctions to the end.
  ASSERT_TRUE(g.game.lay_route_ahead(1, 600, false, text)) << text;  // now through 11 as well
  // Train 2 comes from the far side, through junction 11 facing.
  g.place(one_car(5, 200, false));
  // Junction 11 already lies towards node 3 for train 1, so train 2 may use it as it is; the
  // signal on node 4 would need it thrown.
  EXPECT_TRUE(g.game.route_to_signals(2, {{loop.on_main}}, text)) << text;
  EXPECT_FALSE(g.game.route_to_signals(2, {{loop.on_side}}, text));
  EXPECT_EQ(text, "junction 11 is on train 1's route");
}

TEST(DispatcherSignals, AHeldItemIsAnnouncedWithItsFlagOnTheNextStep) {
  Line line;
  auto signals = signals_for(*line.network, {line.near_signal, line.far_signal});
  Game g(*line.network, signals.get());
  g.join(1, u"alice");
  g.place(one_car(2, 100));
  std::string error;
  ASSERT_TRUE(g.game.assign_train(1, "alice", error));
  g.game.on_message(1, net::tag::kSnapshot, {});
  // These two steps let the first announcements go out, so that the quiet step after them can show
  // that an unchanged signal sends nothing.
  g.game.update(0);
  g.game.update(0.06);
  const std::size_t before = g.transport.sent[1].size();
  g.game.update(0.12);  // nothing changed
  EXPECT_EQ(g.transport.sent[1].size(), before);
  // The refused hold must not send anything either: the count below grows by one, for the far
  // signal.
  EXPECT_FALSE(g.game.hold_signal(7, 0, error));
  EXPECT_EQ(error, "no signal head on item 7");
  ASSERT_TRUE(g.game.hold_signal(line.far_signal, 0, error)) << error;
  g.game.update(0.18);
  ASSERT_EQ(g.transport.sent[1].size(), before + 1);
  const net::Bytes& sent = g.transport.sent[1].back();
  const auto packages = net::split_packages(sent).packages;
  ASSERT_EQ(packages.size(), 1u);
  EXPECT_EQ(packages[0].tag, net::tag::kSignalHead);
  net::Reader r(packages[0].body);
  EXPECT_EQ(r.u32(), line.far_signal);
  EXPECT_EQ(r.u16(), 0);
  EXPECT_EQ(r.f32(), 0.0f);  // STOP
  r.f32();
  EXPECT_EQ(r.f32(), 0.0f);
  EXPECT_EQ(r.f32(), 0.0f);  // held: not automatic
  EXPECT_TRUE(r.ok());
}

TEST(DispatcherListings, CameraTextNamesTheDistanceToThePlayersTrains) {
  Line line;
  Game g(*line.network);
  g.join(1, u"alice");
  g.place(one_car(2, 300));
  std::string error;
  ASSERT_TRUE(g.game.assign_train(1, "alice", error)) << error;
  g.game.on_message(1, net::tag::kSnapshot, {});
  ASSERT_EQ(g.game.list_players().at(0).camera, "");
  const double rear = 300 - one_car_length();  // where the record's position lies
  net::Writer pos;
  // The fields take 12 + 4 + 12 = 28 bytes, and zeros fill the body to 44. The camera stands
  // straight along the line from the train's rear; a height of 5 m adds only about 0.01 m to the
  // distance, so 1234.4 still reads as 1234.
  for (int i = 0; i < 3; ++i) pos.u32(0);
  pos.u16(0);
  pos.u16(0);
  pos.f32(0);
  pos.f32(5);
  pos.f32(static_cast<float>(rear + 1234.4));
  while (pos.data().size() < 44) pos.u8(0);
  g.game.on_message(1, net::tag::kPlayerPos, pos.data());
  const std::string camera = g.game.list_players().at(0).camera;
  EXPECT_TRUE(camera.starts_with("camera at tile 0, 0 (x 0, y 5, z ")) << camera;
  EXPECT_TRUE(camera.ends_with(", 1234 m from train 1")) << camera;
}

}  // namespace
}  // namespace tarvelo::server
