// The track control panel's commands in a network game, over a recording client: console
// commands, consists to place, routes from the end of the train with the shorter way, and
// destinations that need a reversal.

#include "tarvelo/viewer/panels/track_control_actions.h"

#include "tarvelo/core/utf8.h"
#include "tarvelo/simulation/track/track_network.h"
#include "tarvelo/viewer/shell/text/text_table.h"
#include "train_fixtures.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace tarvelo::viewer {
namespace {

using simulation::testing::at_end;
using simulation::testing::at_start;

// Sets the interface language for one case; Russian, the start value, comes back after it.
struct LanguageFor {
  explicit LanguageFor(uint8_t language) { set_language(language); }
  ~LanguageFor() { set_language(0); }
};

class RecordingClient : public PlayClient {
 public:
  std::map<uint64_t, uint32_t> ids;
  std::map<uint32_t, std::pair<float, bool>> routes_left;
  std::vector<std::string> sent;
  std::vector<std::string> log;
  std::optional<net::ConsoleState> state;

  bool console_login() const override { return true; }
  const std::optional<net::ConsoleState>& console_state() const override { return state; }
  const std::vector<std::string>& console_log() const override { return log; }
  uint32_t net_id(uint64_t local) const override {
    const auto found = ids.find(local);
    return found == ids.end() ? 0 : found->second;
  }
  std::optional<uint64_t> local_train_id(uint32_t) const override { return std::nullopt; }
  void send_console_command(const std::string& text) override { sent.push_back(text); }
  void queue_command(const std::string& line) override { log.push_back(line); }
  void place_train(const net::ConsolePlace& request) override {
    sent.push_back("place " + core::utf16_to_utf8(request.consist) + " " +
                   std::to_string(request.cars.size()) + " at " + std::to_string(request.node) + " " +
                   std::to_string(std::lround(request.offset)) + (request.forward ? " forward" : " back"));
  }
  void send_junction(uint32_t junction, uint32_t branch) override {
    sent.push_back("throw " + std::to_string(junction) + " " + std::to_string(branch));
  }
  void send_route(uint32_t id, float metres, bool rear_first) override {
    sent.push_back("route " + std::to_string(id) + " " +
                   std::to_string(static_cast<int>(std::lround(metres))) + (rear_first ? " rear" : " front"));
  }
  std::optional<std::pair<float, bool>> route_left_of(uint32_t id) const override {
    const auto found = routes_left.find(id);
    if (found == routes_left.end()) return std::nullopt;
    return found->second;
  }
};

TEST(TrackControlActions, ConsoleCommandsAndUnknownTrains) {
  RecordingClient client;
  client.ids[40] = 5;
  TrackControlActions actions = make_track_control_actions(&client, nullptr, nullptr, nullptr);
  actions.set_signal(12, formats::SignalAspect::CLEAR_1);
  actions.set_signal(12, std::nullopt);
  actions.throw_junction(7, 1);
  actions.remove_train(40);
  actions.remove_train(41);
  actions.cancel_route(40);
  actions.cancel_route(41);
  EXPECT_EQ(client.sent, (std::vector<std::string>{"signal 12 6", "signal 12 auto", "junction 7 1",
                                                   "remove 5", "route 5 -1 front"}));
  EXPECT_FALSE(actions.route_left(40)) << "known to the server, but never reported";
  client.routes_left[5] = {120.5f, true};
  EXPECT_EQ(actions.route_left(40), (std::pair<float, bool>{120.5f, true}));
  EXPECT_FALSE(actions.route_left(41));
  actions.place_consist("missing", {});
  EXPECT_EQ(client.log, (std::vector<std::string>{"missing: no content file system"}));
}

// A balloon: end 1 - node 2 (1000 m) - junction 3; branch 0 is node 4 (500 m), branch 1 node 5
// (100 m), and the far ends of nodes 4 and 5 meet. Node 42 stands alone.
struct Balloon {
  std::unique_ptr<simulation::TrackNetwork> network;
  formats::WagonDefinition wagon = simulation::testing::make_wagon(40000, 20);
  RecordingClient client;
  std::unique_ptr<simulation::Train> train;
  TrackControlActions actions;

  explicit Balloon(double front_offset) {
    simulation::testing::NetworkBuilder b;
    b.straight(1, 100).junction_shape(30, 0);
    b.end_node(1, {at_start(2)});
    b.vector_node(2, std::vector<uint32_t>(10, 1), {at_end(1), at_start(3)});
    b.junction(3, 30, {at_end(2), at_start(4), at_start(5)});
    b.vector_node(4, std::vector<uint32_t>(5, 1), {at_end(3), at_end(5)}, 0, 1000);
    b.vector_node(5, {1}, {at_end(3), at_end(4)}, 5, 1000);
    b.vector_node(42, {1}, {});
    network = b.build();
    train = std::make_unique<simulation::Train>(simulation::testing::specs(wagon, 1),
                                                simulation::TrainSettings{});
    EXPECT_TRUE(train->put_on_track(network.get(), 4, front_offset, true));
    client.ids[1] = 9;
    actions = make_track_control_actions(
        &client, nullptr, [this](uint64_t id) { return id == 1 ? train.get() : nullptr; }, network.get());
  }
};

TEST(TrackControlActions, RouteFromTheEndWithTheShorterWay) {
  struct Case {
    double front;        // on node 4
    double destination;  // on node 2
    std::vector<std::string> sent;
  };
  // The rear runs back over branch 0; the front goes round the loop and needs branch 1.
  for (const Case& c :
       std::vector<Case>{{210, 890, {"route 9 300 rear"}}, {310, 990, {"throw 3 1", "route 9 300 front"}}}) {
    Balloon balloon(c.front);
    ASSERT_TRUE(balloon.train->front() && balloon.train->rear());
    EXPECT_NEAR(balloon.train->front()->offset - balloon.train->rear()->offset, 20, 1e-6);
    balloon.actions.route_train(1, {2, c.destination, false});
    EXPECT_EQ(balloon.client.sent, c.sent) << c.front;
    EXPECT_TRUE(balloon.client.log.empty());
  }
}

TEST(TrackControlActions, NoWayAndUnknownTrains) {
  const LanguageFor english(1);
  Balloon balloon(210);
  balloon.actions.route_train(1, {42, 10, true});
  EXPECT_EQ(balloon.client.log, (std::vector<std::string>{"train 9: no way to there"}));
  balloon.actions.route_train(2, {2, 500, false});  // no network id
  balloon.client.ids[3] = 11;
  balloon.actions.route_train(3, {2, 500, false});  // no such train
  EXPECT_TRUE(balloon.client.sent.empty());
  EXPECT_EQ(balloon.client.log.size(), 1u);
}

// Points: node 2 to junction 3, whose branches are nodes 4 and 5 (100 m each) ending in buffers.
// A train on node 4 reaches node 5 only by reversing at the junction, from either end; the log
// line is in the panel's language.
TEST(TrackControlActions, AWayThatNeedsAReversalIsNoWay) {
  simulation::testing::NetworkBuilder b;
  const auto network = simulation::testing::points(b);
  const formats::WagonDefinition wagon = simulation::testing::make_wagon(40000, 20);
  simulation::Train train(simulation::testing::specs(wagon, 1), simulation::TrainSettings{});
  ASSERT_TRUE(train.put_on_track(network.get(), 4, 60, true));
  RecordingClient client;
  client.ids[1] = 9;
  TrackControlActions actions = make_track_control_actions(
      &client, nullptr, [&train](uint64_t id) { return id == 1 ? &train : nullptr; }, network.get());
  for (const auto& [language, line] : std::vector<std::pair<uint8_t, std::string>>{
           {1, "train 9: no way to there"}, {0, "поезд 9: туда нет пути"}}) {
    const LanguageFor chosen(language);
    client.log.clear();
    actions.route_train(1, {5, 50, true});
    EXPECT_EQ(client.log, (std::vector<std::string>{line}));
  }
  EXPECT_TRUE(client.sent.empty());
  actions.route_train(1, {2, 50, true});
  EXPECT_EQ(client.sent.size(), 1u) << "the trunk is reached from the rear without reversing";
}

}  // namespace
}  // namespace tarvelo::viewer
