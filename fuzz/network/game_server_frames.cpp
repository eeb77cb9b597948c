// Frames of any shape fed to a game server over a fake transport: cut into packages as the
// transport would, from a few connections, logged in or not, with ticks in between.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "tarvelo/server/game_server.h"
#include "tarvelo/simulation/track/track_network.h"

namespace {

struct NullTransport : tarvelo::server::Transport {
  void send(std::uint32_t, std::vector<std::uint8_t>) override {}
  void disconnect(std::uint32_t) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tarvelo;
  NullTransport transport;
  simulation::TrackNetwork network(formats::TrackDatabase{}, formats::TrackSections{});
  server::GameServer game(transport, server::ServerOptions{}, network, nullptr);
  for (std::uint32_t c = 1; c <= 3; ++c) game.on_connect(c, "127.0.0.1:" + std::to_string(c));
  double now = 0;
  // Each frame: a byte choosing the connection (and a tick), then a 6-byte header and its body.
  while (size >= 7) {
    const std::uint32_t connection = 1 + data[0] % 4;
    if (data[0] & 0x80) game.update(now += 0.5);
    std::uint16_t tag;
    std::uint32_t total;
    std::memcpy(&tag, data + 1, 2);
    std::memcpy(&total, data + 3, 4);
    data += 7;
    size -= 7;
    if (total < 6) break;
    const std::size_t body = std::min<std::size_t>(total - 6, size);
    if (connection == 4)
      game.on_disconnect(1 + tag % 3);
    else
      game.on_message(connection, tag, {data, body});
    data += body;
    size -= body;
  }
  game.take_log();
  return 0;
}
