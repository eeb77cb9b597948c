// The server in-process on the demo route: transport, game server and a 20 ms tick loop, with
// 64 socket clients. hold_64: they log in and send 20 packages a second each for 10 s; aim: 64
// clients connected at the end, no tick whose work passes 20 ms, p99 under 2 ms. relay_64: each
// drives a train of its own (train_pos every 1.5 s, sound_values 5 and player_pos 4 times a
// second), half of their cameras within 3000 m of each other; aim: no overrun, p99 under 5 ms.
// Anchor: the 20 ms tick.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <thread>

#include <time.h>

#include "tarvelo/net/codec.h"
#include "tarvelo/platform/tcp_socket.h"
#include "tarvelo/server/game_server.h"
#include "tarvelo/server/server_route.h"
#include "tarvelo/server/tcp_server.h"
#include "tarvelo/server/train_placing.h"
#include "tarvelo/simulation/track/track_network.h"
#include "tarvelo/test_support/paths.h"

namespace server = tarvelo::server;
namespace net = tarvelo::net;
namespace platform = tarvelo::platform;
using Clock = std::chrono::steady_clock;

namespace {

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
  for (auto next = Clock::now(); !done.load(); next += std::chrono::milliseconds(50)) {
    for (const platform::UniqueFd& s : sockets) platform::send_all(s.get(), package.data(), package.size());
    std::this_thread::sleep_until(next);
  }
}

struct TickCounters {
  std::vector<double> work_ms;
  std::vector<double> cpu_ms;  // the main thread's own processor time: the work without waits
  std::size_t overruns = 0;
};

double thread_cpu_ms() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

void pump(server::TcpServer& transport, server::GameServer& game, double now) {
  for (server::TransportEvent& e : transport.poll()) {
    if (e.kind == server::TransportEvent::kOpened)
      game.on_connect(e.connection, e.peer_address);
    else if (e.kind == server::TransportEvent::kMessage)
      game.on_message(e.connection, e.tag, e.body);
    else
      game.on_disconnect(e.connection);
  }
  game.update(now);
  transport.flush();
  game.take_log();
}

// The tick loop for `run`, counting each tick's work.
TickCounters tick_loop(server::TcpServer& transport, server::GameServer& game, Clock::time_point start,
                       Clock::duration run) {
  TickCounters c;
  const auto from = Clock::now();
  while (Clock::now() - from < run) {
    const auto tick = Clock::now();
    const double cpu = thread_cpu_ms();
    pump(transport, game, std::chrono::duration<double>(tick - start).count());
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - tick).count();
    c.work_ms.push_back(ms);
    c.cpu_ms.push_back(thread_cpu_ms() - cpu);
    c.overruns += ms > 20.0;
    std::this_thread::sleep_until(Clock::now() + std::chrono::milliseconds(20));
  }
  return c;
}

void report(benchmark::State& state, const server::GameServer& game, TickCounters& c) {
  std::size_t connected = 0;
  for (const server::PlayerRow& p : game.list_players()) connected += p.connected;
  std::sort(c.work_ms.begin(), c.work_ms.end());
  std::sort(c.cpu_ms.begin(), c.cpu_ms.end());
  state.counters["clients"] = double(connected);
  state.counters["ticks"] = double(c.work_ms.size());
  state.counters["overruns"] = double(c.overruns);
  state.counters["work_p99_ms"] = c.work_ms.empty() ? 0.0 : c.work_ms[c.work_ms.size() * 99 / 100];
  state.counters["cpu_p99_ms"] = c.cpu_ms.empty() ? 0.0 : c.cpu_ms[c.cpu_ms.size() * 99 / 100];
}

std::unique_ptr<server::ServerRoute> demo_route(benchmark::State& state, std::filesystem::path& root) {
  root = std::filesystem::temp_directory_path() / "bench_server_clients_demo";
  const std::string make =
      "python3 '" + tarvelo::test_support::source_dir() + "/demo/make_demo_root.py' '" + root.string() + "'";
  if (std::system(make.c_str()) != 0) {
    state.SkipWithError("no demo root");
    return nullptr;
  }
  std::string error;
  auto route = server::load_route(root, "demo", error);
  if (!route) state.SkipWithError(error.c_str());
  return route;
}

// Each iteration runs `body` with a fresh transport and game server on the demo route.
template <class Body>
void on_demo(benchmark::State& state, Body body) {
  std::filesystem::path root;
  const auto route = demo_route(state, root);
  if (!route) return;
  for (auto _ : state) {
    // All the clients share 127.0.0.1 and connect in a burst.
    server::TcpServer transport({.waiting_logins = kClients});
    std::string error;
    if (!transport.start(0, error, true)) return state.SkipWithError(error.c_str());
    server::GameServer game(transport, {}, *route->network, route->signals.get());
    body(*route, transport, game);
    transport.stop();
  }
  std::filesystem::remove_all(root);
}

void hold_64(benchmark::State& state) {
  on_demo(state, [&](server::ServerRoute&, server::TcpServer& transport, server::GameServer& game) {
    std::atomic<bool> done{false};
    std::thread peers(clients, transport.port(), std::cref(done));
    TickCounters c = tick_loop(transport, game, Clock::now(), kRun);
    done.store(true);
    peers.join();
    report(state, game, c);
  });
}

net::Bytes package_of(std::uint16_t tag, const net::Bytes& body) {
  net::Writer w;
  w.package(tag, body);
  return w.take();
}

// One driver: logs in, waits for its train, takes the world (and its train's position from it),
// then reports; a reader thread takes in whatever the server sends.
struct Driver {
  platform::UniqueFd socket;
  std::uint32_t train = 0;
  std::mutex lock;
  net::Bytes position;  // the train_pos body of its train from the world
  std::atomic<bool> has_world{false};
  std::thread reader;

  // The login answer travels without a package header: code, version, description, season,
  // weather, route, four counts.
  bool skip_login_answer() {
    std::uint8_t raw[64];
    auto text = [&] {
      std::uint16_t units = 0;
      if (!platform::receive_exact(socket.get(), &units, 2, -1)) return false;
      for (std::size_t left = units == 0 ? 0 : units * 2u + 2; left > 0;) {
        const std::size_t n = std::min(left, sizeof raw);
        if (!platform::receive_exact(socket.get(), raw, n, -1)) return false;
        left -= n;
      }
      return true;
    };
    return platform::receive_exact(socket.get(), raw, 4, -1) && text() &&
           platform::receive_exact(socket.get(), raw, 2, -1) && text() &&
           platform::receive_exact(socket.get(), raw, 16, -1);
  }

  void read() {
    std::uint8_t head[6];
    std::vector<std::uint8_t> body;
    if (!skip_login_answer()) return;
    while (platform::receive_exact(socket.get(), head, 6, -1)) {
      const std::uint16_t tag = static_cast<std::uint16_t>(head[0] | head[1] << 8);
      std::uint32_t total = 0;
      std::memcpy(&total, head + 2, 4);
      if (total < 6 || total > (1u << 26)) return;
      body.resize(total - 6);
      if (!body.empty() && !platform::receive_exact(socket.get(), body.data(), body.size(), -1)) return;
      if (has_world.load()) continue;
      std::uint32_t id = 0;
      if (tag == 0x4603 && body.size() >= 4) std::memcpy(&id, body.data(), 4);
      if (tag == 0x4603 && id == train) {
        const std::lock_guard<std::mutex> hold(lock);
        position = body;
      }
      if (tag == 0x4608) has_world.store(true);
    }
  }
};

// The packages that one driver sends over and over.
struct Reports {
  net::Bytes sound_values, player_pos, train_pos;
};

Reports reports_of(Driver& d, int index) {
  Reports r;
  net::Writer sound;
  sound.u32(d.train);
  for (int i = 0; i < 5; ++i) sound.f32(0.5f);
  r.sound_values = package_of(0x463D, net::Bytes(sound.data().begin(), sound.data().end()));
  // Half the cameras stand by the demo line, the others each on tiles far apart.
  net::Writer cam;
  cam.bytes(net::Bytes(12));
  cam.u16(index < kClients / 2 ? 0 : static_cast<std::uint16_t>(10 * index));
  cam.u16(index < kClients / 2 ? 0 : 40);
  cam.f32(static_cast<float>(index));
  cam.f32(0);
  cam.f32(0);
  cam.bytes(net::Bytes(32));
  r.player_pos = package_of(0x462D, net::Bytes(cam.data().begin(), cam.data().end()));
  const std::lock_guard<std::mutex> hold(d.lock);
  if (!d.position.empty()) r.train_pos = package_of(0x4603, d.position);
  return r;
}

// All drivers from one thread, 20 steps a second: sounds on every fourth step, the camera on
// every fifth, the train on every 30th; the drivers' steps are spread over the second.
void drive(std::vector<std::unique_ptr<Driver>>& drivers, const std::atomic<bool>& done) {
  for (auto& d : drivers)
    while (!d->has_world.load() && !done.load()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  std::vector<Reports> reports;
  for (std::size_t i = 0; i < drivers.size(); ++i)
    reports.push_back(reports_of(*drivers[i], static_cast<int>(i)));
  const auto start = Clock::now();
  for (int step = 0; !done.load(); ++step) {
    for (std::size_t i = 0; i < drivers.size(); ++i) {
      const int s = step + static_cast<int>(i);
      const int fd = drivers[i]->socket.get();
      const Reports& r = reports[i];
      if (s % 4 == 0) platform::send_all(fd, r.sound_values.data(), r.sound_values.size());
      if (s % 5 == 0) platform::send_all(fd, r.player_pos.data(), r.player_pos.size());
      if (s % 30 == 0 && !r.train_pos.empty()) platform::send_all(fd, r.train_pos.data(), r.train_pos.size());
    }
    std::this_thread::sleep_until(start + std::chrono::milliseconds(50) * (step + 1));
  }
}

void relay_64(benchmark::State& state) {
  on_demo(state, [&](server::ServerRoute& route, server::TcpServer& transport, server::GameServer& game) {
    std::string error;
    const auto start = Clock::now();
    std::vector<std::unique_ptr<Driver>> drivers;
    for (int i = 0; i < kClients; ++i) {
      auto d = std::make_unique<Driver>();
      d->socket = std::move(platform::connect_tcp("127.0.0.1", transport.port()).socket);
      const net::Bytes l = login(i);
      platform::send_all(d->socket.get(), l.data(), l.size());
      drivers.push_back(std::move(d));
    }
    tick_loop(transport, game, start, std::chrono::milliseconds(300));
    // One light train every 30 m along the vector nodes, each given to a driver.
    int placed = 0;
    for (std::uint32_t node = 1; node < route.network->node_count() && placed < kClients; ++node) {
      const auto* n = route.network->node(node);
      if (!n || n->kind != tarvelo::formats::kTrackVectorNode) continue;
      for (double offset = 30; offset < n->length && placed < kClients; offset += 30) {
        auto request = server::train_at_node(route, "Demo_Light", {node, offset, true}, 0, error);
        if (!request) continue;
        request->number = game.free_train_number();
        const server::PlacedTrain t = game.place_train(std::move(*request), error);
        if (!t.placed) continue;
        drivers[placed]->train = t.id;
        game.assign_train(t.id, "p" + std::to_string(placed), error);
        ++placed;
      }
    }
    if (placed < kClients)
      return state.SkipWithError(("only " + std::to_string(placed) + " trains fit").c_str());
    const net::Bytes world = package_of(0x4608, {});
    for (auto& d : drivers) {
      d->reader = std::thread(&Driver::read, d.get());
      platform::send_all(d->socket.get(), world.data(), world.size());
    }
    std::atomic<bool> done{false};
    std::thread sender(drive, std::ref(drivers), std::cref(done));
    tick_loop(transport, game, start, std::chrono::milliseconds(500));
    TickCounters c = tick_loop(transport, game, start, kRun);
    done.store(true);
    sender.join();
    report(state, game, c);
    for (auto& d : drivers) platform::shutdown_socket(d->socket.get());
    for (auto& d : drivers) d->reader.join();
  });
}

}  // namespace

BENCHMARK(hold_64)->Name("hold_64")->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(relay_64)->Name("relay_64")->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

BENCHMARK_MAIN();
