// The server in-process on the demo route: transport, game server and a 20 ms tick loop, with
// 64 socket clients that log in and send 20 packages a second each for 10 s. Anchor: the 20 ms
// tick. Aim: 64 clients connected at the end, no tick whose work passes 20 ms, p99 under 2 ms.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "tarvelo/net/codec.h"
#include "tarvelo/platform/tcp_socket.h"
#include "tarvelo/server/game_server.h"
#include "tarvelo/server/server_route.h"
#include "tarvelo/server/tcp_server.h"
#include "tarvelo/simulation/track_network.h"

namespace server = tarvelo::server;
namespace net = tarvelo::net;
namespace platform = tarvelo::platform;
using Clock = std::chrono::steady_clock;

namespace {

// The run has a fixed length, not a fixed number of ticks. Each tick sleeps 20 ms after its work,
// so 10 s holds at most about 500 of them.
constexpr int kClients = 64;
constexpr auto kRun = std::chrono::seconds(10);

net::Bytes login(int i) {
  net::Writer w;
  w.begin_package(0x4600);
  w.u16(101);
  w.text16(net::utf8_to_utf16("p" + std::to_string(i)));
  w.end_package();
  return w.take();
}

// One thread plays all the clients. The vector owns the sockets, so the connections stay open
// until this function returns; dropping an entry would close that client's connection.
void clients(std::uint16_t port, const std::atomic<bool>& done) {
  std::vector<platform::UniqueFd> sockets;
  for (int i = 0; i < kClients; ++i) {
    platform::TcpConnection c = platform::connect_tcp("127.0.0.1", port);
    const net::Bytes l = login(i);
    platform::send_all(c.socket.get(), l.data(), l.size());
    sockets.push_back(std::move(c.socket));
  }
  net::Writer w;
  w.begin_package(0x4640);
  w.u32(1);
  w.end_package();
  const net::Bytes package = w.take();
  // The deadlines are absolute, so a late round is made up for and the rate stays at one package
  // per client every 50 ms. The flag is read once a round, which can hold up the join by about
  // that long.
  for (auto next = Clock::now(); !done.load(); next += std::chrono::milliseconds(50)) {
    for (const platform::UniqueFd& s : sockets) platform::send_all(s.get(), package.data(), package.size());
    std::this_thread::sleep_until(next);
  }
}

void hold_64(benchmark::State& state) {
  const std::filesystem::path root = std::filesystem::temp_directory_path() / "bench_server_clients_demo";
  const std::string make = "python3 '" TARVELO_SOURCE_DIR "/demo/make_demo_root.py' '" + root.string() + "'";
  if (std::system(make.c_str()) != 0) return state.SkipWithError("no demo root");
  std::string error;
  const auto route = server::load_route(root, "demo", error);
  if (!route) return state.SkipWithError(error.c_str());
  for (auto _ : state) {
    server::TcpServer transport;
    if (!transport.start(0, error, true)) return state.SkipWithError(error.c_str());
    // The game server is given the route's network and signals, which the route owns; the route is
    // declared outside the loop and so outlives it.
    server::GameServer game(transport, {}, *route->network, route->signals.get());
    std::atomic<bool> done{false};
    std::thread peers(clients, transport.port(), std::cref(done));
    std::vector<double> work_ms;
    std::size_t overruns = 0;
    const auto start = Clock::now();
    while (Clock::now() - start < kRun) {
      // Taken before the poll, so the measured work covers receiving, handling the messages, the
      // update and taking the log, but not the sleep.
      const auto tick = Clock::now();
      for (server::TransportEvent& e : transport.poll()) {
        if (e.kind == server::TransportEvent::kOpened)
          game.on_connect(e.connection, e.peer_address);
        else if (e.kind == server::TransportEvent::kMessage)
          game.on_message(e.connection, e.tag, e.body);
        else
          game.on_disconnect(e.connection);
      }
      // The update is passed the time since the start of the run, not the length of the tick.
      game.update(std::chrono::duration<double>(tick - start).count());
      game.take_log();
      const double ms = std::chrono::duration<double, std::milli>(Clock::now() - tick).count();
      work_ms.push_back(ms);
      overruns += ms > 20.0;
      // Counted from the end of the work, so the period is 20 ms plus the work, and a slow tick
      // delays the next one without ticks bunching up behind it.
      std::this_thread::sleep_until(Clock::now() + std::chrono::milliseconds(20));
    }
    // Counted while the clients still hold their sockets, since they close them once done is set.
    // The join has to come before the thread object is destroyed, as a joinable std::thread ends
    // the program.
    std::size_t connected = 0;
    for (const server::PlayerRow& p : game.list_players()) connected += p.connected;
    done.store(true);
    peers.join();
    transport.stop();
    std::sort(work_ms.begin(), work_ms.end());
    state.counters["clients"] = double(connected);
    state.counters["ticks"] = double(work_ms.size());
    state.counters["overruns"] = double(overruns);
    // Needs the sorted list. With 500 ticks the index is 495, the 496th smallest time; the integer
    // division keeps it below the size for any list that is not empty.
    state.counters["work_p99_ms"] = work_ms.empty() ? 0.0 : work_ms[work_ms.size() * 99 / 100];
  }
  std::filesystem::remove_all(root);
}

}  // namespace

// One iteration is already the full 10 s run.
BENCHMARK(hold_64)->Name("hold_64")->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

BENCHMARK_MAIN();
