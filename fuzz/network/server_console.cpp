// Console lines, as the server's console and a remote console send them, run on a fresh game over
// the demo route (TARVELO_FUZZ_DEMO_ROOT, which scripts/fuzz sets).

#include <tarvelo/fuzz/input.h>
#include <tarvelo/server/console_commands.h>
#include <tarvelo/server/game_server.h>
#include <tarvelo/server/server_route.h>
#include <tarvelo/simulation/track/track_network.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace server = tarvelo::server;

namespace {

struct NullTransport : server::Transport {
  void send(std::uint32_t, std::vector<std::uint8_t>) override {}
  void disconnect(std::uint32_t) override {}
};

server::ServerRoute& demo_route() {
  static const std::unique_ptr<server::ServerRoute> route = [] {
    const char* root = std::getenv("TARVELO_FUZZ_DEMO_ROOT");
    std::string error;
    auto r = root ? server::load_route(root, "demo", error) : nullptr;
    if (!r) {
      std::fprintf(stderr, "server_console: no demo route (TARVELO_FUZZ_DEMO_ROOT): %s\n", error.c_str());
      std::abort();
    }
    return r;
  }();
  return *route;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  server::ServerRoute& route = demo_route();
  NullTransport transport;
  server::GameServer game(transport, server::ServerOptions{}, *route.network, route.signals.get());
  game.on_connect(1, "127.0.0.1:1");
  std::string_view text = tarvelo::fuzz::as_text(data, size);
  // Each line a command; odd lines come from a remote console, which may not stop the server.
  for (int n = 0; n < 32 && !text.empty(); ++n) {
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    bool quit = false;
    if (n % 2)
      (void)server::run_remote_console_line(game, route, line);
    else
      (void)server::run_console_line(game, route, line, quit);
    game.update(0.5 * (n + 1));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  game.take_log();
  return 0;
}
