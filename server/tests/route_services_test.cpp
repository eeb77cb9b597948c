// Consists, paths and path starts on a copy of the demo installation.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "tarvelo/demo/demo_root.h"
#include "tarvelo/server/game_server.h"
#include "tarvelo/server/route_services.h"
#include "tarvelo/server/train_placing.h"
#include "tarvelo/simulation/signals/signal_system.h"
#include "tarvelo/simulation/track/track_network.h"

namespace tarvelo::server {
namespace {

namespace fs = std::filesystem;

// Loads one route from a changed copy of the demo installation and lets the tests of this suite
// share it, since loading is the costly part. Consists become cars and wire records through the
// route's wagon cache, paths give the place of a train's front, and the console's placing request
// joins both in a game. The cache outlives each test, so a test that counts its entries depends on
// what ran before it. The signal test stands apart and loads its own routes.
class RouteServices : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    demo_ = new demo::ScratchDemoRoot("route_services_test");
    const fs::path root = demo_->copy("extra");
    fs::create_directories(root / "TRAINS" / "CONSISTS_RTS");
    // The same consist now lies in both folders, yet its name may be listed only once.
    fs::copy_file(root / "TRAINS" / "CONSISTS" / "Demo_Goods.con",
                  root / "TRAINS" / "CONSISTS_RTS" / "Demo_Goods.con");
    fs::copy_file(root / "TRAINS" / "CONSISTS" / "Demo_Goods.con", root / "TRAINS" / "CONSISTS" / "a.b.con");
    // An extension in capitals counts as well: this file is listed as Zed.
    fs::copy_file(root / "TRAINS" / "CONSISTS" / "Demo_Goods.con", root / "TRAINS" / "CONSISTS" / "Zed.CON");
    std::string error;
    // The suite takes the route over as a raw pointer, and TearDownTestSuite has to delete it.
    route_ = load_route(root, "demo", error).release();
    ASSERT_NE(route_, nullptr) << error;
  }
  static void TearDownTestSuite() {
    // The route goes first, while the installation it was loaded from is still there.
    delete route_;
    delete demo_;
  }

  static demo::ScratchDemoRoot* demo_;
  static ServerRoute* route_;
};

demo::ScratchDemoRoot* RouteServices::demo_ = nullptr;
ServerRoute* RouteServices::route_ = nullptr;

// The flip, cold and hand brake fields keep their defaults, so a test sets only those it is about.
formats::ConsistDefinition::Entry entry(std::string folder, std::string file, bool engine) {
  formats::ConsistDefinition::Entry e;
  e.folder = std::move(folder);
  e.file = std::move(file);
  e.engine = engine;
  return e;
}

TEST_F(RouteServices, ConsistsAreListedOnceInByteOrderByTheirLastExtension) {
  EXPECT_EQ(list_consists(*route_), (std::vector<std::string>{"Demo_Goods", "Demo_Light", "Zed"}));
}

TEST_F(RouteServices, ConsistCarsCarryTheWireRecordsAndShareTheWagonCache) {
  // The name is given in lower case and still finds Demo_Goods. The 7 goes into the car ids.
  const ConsistCars goods = load_consist(*route_, "demo_goods", 7);
  ASSERT_EQ(goods.error, "");
  ASSERT_EQ(goods.cars.size(), 5u);
  ASSERT_EQ(goods.network_cars.size(), 5u);
  EXPECT_NEAR(goods.speed, 22.2222f, 1e-3);
  const net::TrainCar& loco = goods.network_cars[0];
  EXPECT_EQ(loco.traction, 2);  // diesel
  // The consist reader gives its names lower-cased.
  EXPECT_EQ(loco.reference, u"demoloco\\demoloco.eng");
  EXPECT_EQ(loco.id, 7u << 18);
  // A car's id is the given number shifted by 18 bits with the car's index below it: 7 << 18 is
  // 1835008, and the fifth car gets 1835012. Ids stay distinct between trains while an index fits
  // into 18 bits.
  EXPECT_EQ(goods.network_cars[4].id, (7u << 18) | 4u);
  EXPECT_EQ(goods.network_cars[4].reference, u"demoflat\\demoflat.wag");
  EXPECT_EQ(goods.network_cars[4].traction, 0);
  EXPECT_FLOAT_EQ(loco.mass, 60000.0f);
  EXPECT_FLOAT_EQ(loco.length, 12.0f);
  EXPECT_EQ(loco.hand_brake, 0.0f);
  EXPECT_EQ(loco.value_e, 12000.0f);
  EXPECT_EQ(loco.flags, 0u);
  // Five cars use three wagon files. The count holds only while no earlier test has put another
  // wagon into the shared cache.
  EXPECT_EQ(route_->wagon_cache.size(), 3u);
  EXPECT_TRUE(route_->wagon_cache.contains("demoloco\\demoloco.eng"));

  const ConsistCars again = load_consist(*route_, "Demo_Goods", 8);
  ASSERT_EQ(again.error, "");
  // These compare the wagon handles themselves: a second load, and two like cars within one
  // consist, get the same wagon and not an equal one.
  EXPECT_EQ(again.cars[1].wagon, goods.cars[1].wagon);
  EXPECT_EQ(again.cars[1].wagon, goods.cars[2].wagon);
  EXPECT_EQ(route_->wagon_cache.size(), 3u);
}

TEST_F(RouteServices, EntryFlagsHandBrakeAndSpeedFromTheFirstEngine) {
  auto loco = entry("DemoLoco", "DemoLoco", true);
  loco.flip = true;
  loco.cold = true;
  loco.has_hand_brake_percent = true;
  // Above 100 percent on purpose: the brake is expected at 1.0, while the flat's 25 percent
  // becomes 0.25.
  loco.hand_brake_percent = 150;
  auto flat = entry("DemoFlat", "DemoFlat", false);
  flat.cold = true;  // only engines are cold
  flat.has_hand_brake_percent = true;
  flat.hand_brake_percent = 25;
  // The flat stands first, so the engine is car 1 and the speed has to be looked for beyond the
  // first car.
  const ConsistCars cars = build_consist_cars(*route_, {flat, loco}, 0, 1);
  ASSERT_EQ(cars.error, "");
  // Flip and cold together make 3; the flat, though marked cold, keeps 0.
  EXPECT_EQ(cars.network_cars[1].flags, 3u);
  EXPECT_EQ(cars.network_cars[0].flags, 0u);
  EXPECT_EQ(cars.network_cars[1].hand_brake, 1.0f);
  EXPECT_EQ(cars.cars[0].hand_brake, 0.25f);
  EXPECT_EQ(cars.cars[1].flipped, 1);
  // With 0 given, the engine's 80 km/h is used, 22.2 m/s. The flat alone has no engine to ask, and
  // the given 5 stands.
  EXPECT_NEAR(cars.speed, 80 / 3.6f, 1e-3);
  EXPECT_EQ(build_consist_cars(*route_, {flat}, 5, 1).speed, 5.0f);
}

TEST_F(RouteServices, ConsistFailuresAreReturned) {
  EXPECT_EQ(load_consist(*route_, "nosuch", 1).error, "consist nosuch: consist not found");
  EXPECT_EQ(build_consist_cars(*route_, {}, 10, 1).error, "no cars");
  const ConsistCars broken =
      build_consist_cars(*route_, {entry("DemoFlat", "DemoFlat", false), entry("Gone", "Gone", false)}, 0, 1);
  // A find from the back that may start only at position 0 tests for a prefix; the reader's own
  // message follows it.
  EXPECT_EQ(broken.error.rfind("Gone\\Gone.wag: ", 0), 0u) << broken.error;
  EXPECT_TRUE(broken.cars.empty());
  // The flat was already recorded when the second car failed, so callers must go by the error and
  // not by this list being empty.
  EXPECT_EQ(broken.network_cars.size(), 1u);
  // The failure is cached as well.
  EXPECT_TRUE(route_->wagon_cache.contains("gone\\gone.wag"));
  // The cache key is in lower case, but the message has to spell the name as this caller gave it,
  // not as the first failure did.
  EXPECT_EQ(
      build_consist_cars(*route_, {entry("GONE", "gone", false)}, 0, 1).error.rfind("GONE\\gone.wag: ", 0),
      0u);
}

TEST_F(RouteServices, PathsAreFoundByNameOrTrPathNameLetterCaseAside) {
  ASSERT_FALSE(route_->paths.empty());
  const formats::TrackPath& first = route_->paths.front();
  std::string upper = first.name;
  // The cast to unsigned char is needed because toupper is undefined for negative values, which a
  // plain char may hold.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // Comparing addresses shows that the route's own path is returned, not a copy; the pointer is
  // good only as long as the route.
  EXPECT_EQ(find_path(*route_, upper), &first);
  if (!first.path_name.empty()) {
    EXPECT_EQ(find_path(*route_, first.path_name), &first);
  }
  EXPECT_EQ(find_path(*route_, "nosuch"), nullptr);
}

TEST_F(RouteServices, PathStartPutsTheRearAtTheStartFacingTheNextNode) {
  for (const formats::TrackPath& path : route_->paths) {
    SCOPED_TRACE(path.name);
    const formats::TrackPathPoint& p = path.points[path.nodes[0].point];
    const formats::RoutePosition start{p.tile_x, p.tile_z, p.x, p.y, p.z};
    const auto front = path_start_place(*route_, path, 60, 0);
    ASSERT_TRUE(front);
    simulation::TrackTraveller rear = *front;
    // Going back by the train's length of 60 m from its front gives the rear.
    rear.move(-60, simulation::JunctionMode::plain, simulation::kNoHolder);
    EXPECT_LT(rear.pose().distance_to(start), 20.0);
    EXPECT_GT(front->pose().distance_to(start), rear.pose().distance_to(start));
    // A next index outside the list means that no node follows, and then there is no direction to
    // check.
    if (path.nodes[0].next < path.nodes.size()) {
      const formats::TrackPathPoint& n = path.points[path.nodes[path.nodes[0].next].point];
      const formats::RoutePosition next{n.tile_x, n.tile_z, n.x, n.y, n.z};
      EXPECT_LT(front->pose().distance_to(next), rear.pose().distance_to(next) + 1e-6);
    }
    const auto spaced = path_start_place(*route_, path, 60, 10);
    ASSERT_TRUE(spaced);
    simulation::TrackTraveller back = *spaced;
    // The 10 brings the front 10 m nearer to the start, so 50 m back from it is the same spot as
    // 60 m back from the first front.
    back.move(-50, simulation::JunctionMode::plain, simulation::kNoHolder);
    EXPECT_NEAR(back.pose().distance_to(start), rear.pose().distance_to(start), 1e-3);
  }
  formats::TrackPath empty;
  EXPECT_FALSE(path_start_place(*route_, empty, 60, 0));
  formats::TrackPath far = route_->paths.front();
  // Five tiles away there is no track to stand on. The path is a copy, so the shared route keeps
  // its start.
  far.points[far.nodes[0].point].tile_x += 5;
  EXPECT_FALSE(path_start_place(*route_, far, 60, 0));
}

}  // namespace
}  // namespace tarvelo::server

namespace tarvelo::server {
namespace {

// Drops what the game sends; the tests that use it look at replies and at the game's state.
struct NoTransport : Transport {
  void send(std::uint32_t, std::vector<std::uint8_t>) override {}
  void disconnect(std::uint32_t) override {}
};

TEST(GameSignals, TheGameStepsTheSignalsOnceWithoutTrains) {
  demo::ScratchDemoRoot demo("game_signals_test");
  std::string error;
  // The route is loaded twice: one copy goes to the game, the other is stepped by hand as the
  // measure.
  const auto stepped = load_route(demo.root(), "Demo", error);
  const auto fresh = load_route(demo.root(), "Demo", error);
  ASSERT_TRUE(stepped && fresh && stepped->signals) << error;
  ASSERT_FALSE(stepped->signals->heads.empty());
  NoTransport transport;
  {
    // No update is called here, so the step that makes both copies agree comes from the
    // constructor.
    GameServer game(transport, ServerOptions{}, *stepped->network, stepped->signals.get());
    fresh->signals->step({}, 0.05);
    for (std::size_t i = 0; i < fresh->signals->heads.size(); ++i) {
      EXPECT_EQ(stepped->signals->heads[i].state, fresh->signals->heads[i].state) << i;
      EXPECT_EQ(stepped->signals->heads[i].draw_state, fresh->signals->heads[i].draw_state) << i;
    }
  }
  // The game is gone, its callback with it: stepping on is safe.
  stepped->signals->step({}, 0.05);
}

net::ConsolePlace demo_place(std::u16string folder) {
  net::ConsolePlace p;
  p.consist = u"Mine";
  p.path = u"demo_main";
  p.cars.push_back({u"DemoLoco", u"DemoLoco", true, false, false, -1});
  p.cars.push_back({std::move(folder), u"DemoFlat", false, false, false, 50});
  return p;
}

TEST_F(RouteServices, ARemoteConsolesConsistIsPlacedByPathOrNode) {
  NoTransport transport;
  GameServer game(transport, ServerOptions{}, *route_->network, nullptr);
  // Without a number of its own a train gets 100 plus its id, here 101; the next request brings
  // its 7 along.
  EXPECT_EQ(console_add_train(game, *route_, demo_place(u"DemoFlat")),
            "train 1 (\u2116101, Mine, 2 cars) stands there; give it to a player: assign 1 <nick>");
  net::ConsolePlace by_node = demo_place(u"DemoFlat");
  // The node and offset are used once the path is empty.
  by_node.path.clear();
  by_node.node = 4;
  by_node.offset = 100;
  by_node.number = 7;
  EXPECT_EQ(console_add_train(game, *route_, by_node),
            "train 2 (\u21167, Mine, 2 cars) stands there; give it to a player: assign 2 <nick>");
  by_node.offset = -1;
  EXPECT_EQ(console_add_train(game, *route_, by_node), "error: no track at node 4");
  net::ConsolePlace nowhere = demo_place(u"DemoFlat");
  nowhere.path = u"Nowhere";
  EXPECT_EQ(console_add_train(game, *route_, nowhere), "error: no path Nowhere");
  // The start of the path is taken by now.
  EXPECT_EQ(console_add_train(game, *route_, demo_place(u"DemoFlat")), "error: Mine: occupied by train 1");
}

TEST_F(RouteServices, CarNamesThatLeaveTheContentAreRefused) {
  NoTransport transport;
  GameServer game(transport, ServerOptions{}, *route_->network, nullptr);
  // Both kinds of slash count, and so does a name that begins in a real folder and climbs out of
  // it later.
  for (const char16_t* folder : {u"..\\..\\..\\..", u"../../../etc", u"DemoFlat/../../../../x"}) {
    const std::string reply = console_add_train(game, *route_, demo_place(folder));
    EXPECT_TRUE(reply.starts_with("error: Mine: ")) << reply;
    EXPECT_TRUE(reply.ends_with(": the name leads out of the content")) << reply;
  }
  // A refusal must come before anything is placed, so the game is still without trains.
  EXPECT_EQ(game.train_count(), 0u);
}

}  // namespace
}  // namespace tarvelo::server
