// The dispatcher's requests as a stand-in server receives them, the console log's echoes of them,
// and the ids they are spoken in.
#include <gmock/gmock.h>

#include <functional>

#include "client_fixture.h"

namespace tarvelo::viewer::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

struct RequestCase {
  const char* name;
  std::function<void(NetClient&)> request;
  // Compared whole and in order, so an empty list asserts that the request sent nothing.
  std::vector<net::Message> packages;
  // The lines this request adds while the connection is open; on a closed one the lines of sent
  // requests get a mark appended.
  std::vector<std::string> lines;
};

// The cars are all alike, so the two size limits can be passed separately: by the number of cars,
// or with a single car whose folder name alone fills a package.
net::ConsolePlace placement(std::u16string name, std::size_t cars, std::size_t folder_units = 8) {
  net::ConsolePlace p;
  p.consist = std::move(name);
  p.node = 2;
  p.offset = 60;
  p.forward = true;
  p.cars.resize(cars,
                net::ConsolePlaceCar{std::u16string(folder_units, u'f'), u"car", false, false, false, -1});
  return p;
}

// The order of the cases matters: the closed-connection test lists the log lines in this order.
std::vector<RequestCase> request_cases() {
  // Junctions count from 1 here and from 0 in the package, so 1 becomes node 0 and 0 has nothing
  // to name. Route lines round to whole metres (1234.6 gives 1235, 12.4 gives 12) while the
  // package keeps the fraction; a negative length reads as cancelled.
  return {
      {"junction 1 is node 0",
       [](NetClient& c) { c.send_junction(1, 2); },
       {{net::tag::kJunction, net::encode_junction({0, 2, false})}},
       {}},
      {"junction 0 is none", [](NetClient& c) { c.send_junction(0, 1); }, {}, {}},
      {"route of a train without id", [](NetClient& c) { c.send_route(0, 50.0f, false); }, {}, {}},
      {"route from the rear",
       [](NetClient& c) { c.send_route(7, 1234.6f, true); },
       {{net::tag::kRouteLeft, net::encode_route_left({7, {1234.6f, 1}})}},
       {"> train 7: route 1235 m (rear first)"}},
      {"route from the front",
       [](NetClient& c) { c.send_route(7, 12.4f, false); },
       {{net::tag::kRouteLeft, net::encode_route_left({7, {12.4f, 0}})}},
       {"> train 7: route 12 m"}},
      {"route cancelled",
       [](NetClient& c) { c.send_route(7, -1.0f, false); },
       {{net::tag::kRouteLeft, net::encode_route_left({7, {-1.0f, 0}})}},
       {"> train 7: route cancelled"}},
      {"empty console command", [](NetClient& c) { c.send_console_command(""); }, {}, {}},
      {"console command",
       [](NetClient& c) { c.send_console_command("trains"); },
       {{net::tag::kConsoleCommand, net::encode_console_command(u"trains")}},
       {"> trains"}},
      {"placement",
       [](NetClient& c) { c.place_train(placement(u"Demo", 2)); },
       {{net::tag::kConsolePlace, net::encode_console_place(placement(u"Demo", 2))}},
       {"> Demo: 2 cars"}},
      {"placement without cars", [](NetClient& c) { c.place_train(placement(u"None", 0)); }, {}, {}},
      // Neither would the server take: more cars than its reader allows, a body beyond a package.
      {"placement of 1025 cars",
       [](NetClient& c) { c.place_train(placement(u"Long", net::kMaxConsolePlaceCars + 1)); },
       {},
       {"> Long: too many cars"}},
      {"placement beyond a package",
       [](NetClient& c) { c.place_train(placement(u"Huge", 1, net::kMaxPackageTotal / 2)); },
       {},
       {"> Huge: too many cars"}},
  };
}

TEST(NetConsoleRequests, EachRequestSendsItsPackageAndEchoesItsLine) {
  StandInServer server;
  ClientRig rig({}, &server);
  for (const RequestCase& c : request_cases()) {
    SCOPED_TRACE(c.name);
    const std::size_t before = rig.client->console_log().size();
    c.request(*rig.client);
    // Relies on sent() handing out just what came since its last call; otherwise packages of
    // earlier cases would show up here.
    EXPECT_THAT(server.sent(), ElementsAreArray(c.packages));
    const auto& log = rig.client->console_log();
    EXPECT_THAT(std::vector<std::string>(log.begin() + static_cast<std::ptrdiff_t>(before), log.end()),
                ElementsAreArray(c.lines));
  }
}

TEST(NetConsoleRequests, NothingWithoutAConnectionAndAMarkOnAClosedOne) {
  ClientRig alone;
  for (const RequestCase& c : request_cases()) c.request(*alone.client);
  EXPECT_THAT(alone.client->console_log(), IsEmpty());

  StandInServer server;
  ClientRig rig({}, &server);
  server.stop();
  // The client notices the stopped server while frames run, so requests made right after stop()
  // could still go out unmarked.
  rig.frames_until([&] { return rig.client->server_gone(); }, 0.05);
  ASSERT_TRUE(rig.client->server_gone());
  for (const RequestCase& c : request_cases()) c.request(*rig.client);
  // The two oversized placements carry no mark, since they are refused whether or not a server is
  // there.
  EXPECT_THAT(
      rig.client->console_log(),
      ElementsAre("> train 7: route 1235 m (rear first) (not sent: the server is gone)",
                  "> train 7: route 12 m (not sent: the server is gone)",
                  "> train 7: route cancelled (not sent: the server is gone)",
                  "> trains (not sent: the server is gone)", "> Demo: 2 cars (not sent: the server is gone)",
                  "> Long: too many cars", "> Huge: too many cars"));
}

TEST(NetConsoleRequests, IdsOfTrainsOnAndOffTheLocalTrackAndTheirRoutesLeft) {
  ClientRig rig;
  rig.step_output();
  const net::TrainRecord placed = demo_record(1, 1, 100.0);
  rig.apply_output(add_message(placed));
  rig.apply_output(position_message(placed, 100.0));
  rig.apply_output(add_message(demo_record(5, 1)));  // in the game, never placed here
  const std::uint64_t local = rig.remote(1).local_train;
  ASSERT_NE(local, 0u);
  EXPECT_EQ(rig.client->local_train_id(1), std::optional<std::uint64_t>(local));
  EXPECT_EQ(rig.client->net_id(local), 1u);
  // A train known but not on the track gives the same answer as id 99, which nobody has.
  EXPECT_EQ(rig.client->local_train_id(5), std::nullopt);
  EXPECT_EQ(rig.client->local_train_id(99), std::nullopt);
  // Local id 0 stands for "not on the track", as with train 5, so looking up 0 must not find such
  // a train.
  EXPECT_EQ(rig.client->net_id(0), 0u);

  rig.apply({net::tag::kRouteLeft, net::encode_route_left({1, {120.0f, 1}})});
  EXPECT_EQ(rig.client->route_left_of(1), (std::optional<std::pair<float, bool>>({120.0f, true})));
  EXPECT_EQ(rig.client->route_left_of(5), std::nullopt);
}

}  // namespace
}  // namespace tarvelo::viewer::testing
