#pragma once
// A game server over a fake transport on a made network with one junction, two players in the
// game (alice on connection 1, bob on 2) and helpers to add trains and read what was sent.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>

#include "../../simulation/tests/train_fixtures.h"
#include "game_server_access.h"
#include "tarvelo/net/codec.h"
#include "tarvelo/net/train_messages.h"
#include "tarvelo/server/game_server.h"
#include "tarvelo/server/message_builders.h"
#include "tarvelo/simulation/net/network_edits.h"

namespace tarvelo::server {

namespace testing {

struct FakeTransport : Transport {
  std::map<std::uint32_t, std::vector<net::Bytes>> sent;
  void send(std::uint32_t c, std::vector<std::uint8_t> bytes) override {
    sent[c].push_back(std::move(bytes));
  }
  void disconnect(std::uint32_t) override {}
};

inline net::Bytes u32s(std::initializer_list<std::uint32_t> values) {
  net::Writer w;
  for (const std::uint32_t v : values) w.u32(v);
  return w.take();
}

// A player_pos body with the camera on that tile at (x, z).
inline net::Bytes camera(std::int16_t tile_x, std::int16_t tile_z, float x, float z) {
  net::Writer w;
  w.bytes(net::Bytes(12));
  w.u16(static_cast<std::uint16_t>(tile_x));
  w.u16(static_cast<std::uint16_t>(tile_z));
  w.f32(x);
  w.f32(0);
  w.f32(z);
  w.bytes(net::Bytes(16));
  return w.take();
}

// End 1 - node 2 (1000 m along +z) - junction 3 - nodes 4 and 5 (300 m each) - ends 6 and 7.
inline std::unique_ptr<simulation::TrackNetwork> junction_line() {
  using namespace simulation::testing;
  NetworkBuilder b;
  b.straight(1, 100).junction_shape(50, 0);
  b.end_node(1, {at_start(2)});
  b.vector_node(2, std::vector<std::uint32_t>(10, 1), {at_end(1), at_start(3)});
  b.junction(3, 50, {at_end(2), at_start(4), at_start(5)});
  b.vector_node(4, {1, 1, 1}, {at_end(3), at_start(6)}, 0, 1000);
  b.vector_node(5, {1, 1, 1}, {at_end(3), at_start(7)}, 0, 1000, 0.3f);
  b.end_node(6, {at_end(4)});
  b.end_node(7, {at_end(5)});
  return b.build();
}

class GameFixture : public ::testing::Test {
 protected:
  GameFixture() : network_(junction_line()), game_(transport_, options(), *network_, nullptr) {}
  static ServerOptions options() {
    ServerOptions o;
    o.route = "made";
    o.admit_consoles = true;
    return o;
  }
  GameServer::Impl& state() { return GameServerAccess::impl(game_); }
  TrainEntry& entry(std::uint32_t id) { return state().trains.at(id); }

  void login(std::uint32_t c, std::u16string_view nick, std::uint16_t tag = 0x4600) {
    net::Writer w;
    w.u16(101);
    w.text16(nick);
    game_.on_connect(c, "127.0.0.1:" + std::to_string(1000 + c));
    game_.on_message(c, tag, w.data());
  }
  // Alice and bob log in and take the world; what they got until then is forgotten.
  void join_both() {
    login(1, u"alice");
    login(2, u"bob");
    for (auto& [id, p] : state().players) p.had_world = true;
    game_.on_message(1, 0x4608, {});
    game_.on_message(2, 0x4608, {});
    clear();
    game_.take_log();
  }
  // A train of `cars` cars with its front at `front` m along node 2, facing along it.
  std::uint32_t add_train(std::uint32_t owner, std::size_t cars, double front,
                          std::uint16_t kind = net::kKindPlayer) {
    const std::uint32_t id = state().free_train_id();
    TrainEntry e;
    e.record.id = id;
    e.record.kind = kind;
    e.record.train_class = net::kClassFreight;
    for (std::size_t i = 0; i < cars; ++i) {
      net::TrainCar car;
      car.reference = u"made\\wagon" + std::u16string(1, static_cast<char16_t>(u'0' + i)) + u".wag";
      car.id = 1000 * id + static_cast<std::uint32_t>(i);
      car.length = 10;
      e.record.cars.push_back(car);
    }
    e.train = std::make_unique<simulation::Train>(simulation::testing::specs(wagon_, cars),
                                                  simulation::TrainSettings{});
    EXPECT_TRUE(e.train->put_on_track(network_.get(), 2, front, true));
    e.record.position = simulation::snapshot_train_rear(*e.train);
    e.record.stands = true;
    e.owner = owner;
    e.number = 100 + id;
    state().trains.emplace(id, std::move(e));
    return id;
  }

  void clear() { transport_.sent.clear(); }
  static std::uint16_t tag_of(const net::Bytes& b) { return static_cast<std::uint16_t>(b[0] | b[1] << 8); }
  std::vector<net::Bytes> packages(std::uint32_t c, std::uint16_t tag) {
    std::vector<net::Bytes> out;
    for (const net::Bytes& b : transport_.sent[c])
      if (b.size() >= 2 && tag_of(b) == tag) out.push_back(b);
    return out;
  }
  std::vector<std::uint16_t> tags(std::uint32_t c) {
    std::vector<std::uint16_t> out;
    for (const net::Bytes& b : transport_.sent[c]) out.push_back(b.size() >= 2 ? tag_of(b) : 0);
    return out;
  }

  const std::uint32_t alice_ = 1;
  const std::uint32_t bob_ = 2;
  formats::WagonDefinition wagon_ = simulation::testing::make_wagon(40000, 10);
  FakeTransport transport_;
  std::unique_ptr<simulation::TrackNetwork> network_;
  GameServer game_;
};

}  // namespace testing
}  // namespace tarvelo::server
