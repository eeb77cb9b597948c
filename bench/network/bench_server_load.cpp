// tarvelo-server as a process of its own on the demo route (its line and siding run on for 2 km,
// bench/tools/make_long_demo_root.py), with 200 players on 127.0.0.1 (one
// client process, four threads), each driving a light engine of its own as the play client does,
// for 10 minutes (TARVELO_LOAD_SECONDS sets it shorter). Then one player stops reading: the
// server's outgoing bound must drop it while the others go on (TARVELO_LOAD_STALL_SECONDS bounds
// the wait, 900 s by default; at the rate one player is sent, the bound fills in some minutes).
//
// Counters: clients still in the game after the run; messages_in_s and messages_out_s, the
// packages the players sent and got a second; worst_delay_ms, the longest any player waited for
// another player's train_pos after its driver sent it (positions come every 1.5 s: a player that
// fell behind would see seconds); late_ms, how late the clients' own send steps ran at worst (the
// client kept its rate when small); rss_early_mib and rss_end_mib, the server's VmRSS after a
// tenth of the run (60 s of a full one) and at its end, and rss_change_pct between them;
// stalled_kept (0 when the stalled player was dropped), stall_drop_s, and stall_delay_ms, the
// others' worst delay while it was stalled.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "load_swarm.h"
#include "server_process.h"
#include "tarvelo/server/server_route.h"
#include "tarvelo/simulation/track/track_network.h"
#include "tarvelo/test_support/paths.h"
#include "tarvelo/test_support/temp_dir.h"

namespace bench = tarvelo::bench;
namespace server = tarvelo::server;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kPlayers = 200;
constexpr int kClientThreads = 4;
constexpr double kSpacing = 20.0;    // m between two places: a 12 m car and its 6 m drive
constexpr double kRoomAhead = 20.0;  // from a place to the node's end

double setting(const char* name, double fallback) {
  const char* text = std::getenv(name);
  return text && *text ? std::atof(text) : fallback;
}

bool starts_with_any(const std::string& line, std::initializer_list<const char*> heads) {
  for (const char* h : heads)
    if (line.starts_with(h)) return true;
  return false;
}

// Places one light engine per player along the demo route's plain track and gives it to that
// player; false with a message when they do not all fit.
bool place_trains(bench::ServerProcess& process, const server::ServerRoute& route, std::size_t& from,
                  std::string& error) {
  const std::string handed = "give it to a player: assign ";
  int placed = 0;
  for (std::uint32_t node = 1; node < route.network->node_count() && placed < kPlayers; ++node) {
    const auto* n = route.network->node(node);
    if (!n || n->kind != tarvelo::formats::kTrackVectorNode) continue;
    for (double offset = 1; offset + kRoomAhead < n->length && placed < kPlayers; offset += kSpacing) {
      process.type("place Demo_Light " + std::to_string(node) + " " + std::to_string(offset) + " forward");
      const auto reply = process.wait_for(
          [&](const std::string& line) {
            return line.find(handed) != std::string::npos || starts_with_any(line, {"error", "usage"});
          },
          from, std::chrono::seconds(30));
      if (!reply) {
        error = "the server did not answer a place";
        return false;
      }
      const std::size_t at = reply->find(handed);
      if (at == std::string::npos) continue;
      const std::string id =
          reply->substr(at + handed.size(), reply->find(' ', at + handed.size()) - at - handed.size());
      const std::string nick = "p" + std::to_string(placed++);
      process.type("assign " + id + " " + nick);
      if (!process.wait_for("assigned to " + nick, from, std::chrono::seconds(30))) {
        error = "train " + id + " was not given to " + nick;
        return false;
      }
    }
  }
  if (placed < kPlayers) error = "only " + std::to_string(placed) + " trains fit";
  return placed == kPlayers;
}

double seconds_since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

void load_200(benchmark::State& state) {
  const double run = setting("TARVELO_LOAD_SECONDS", 600);
  const double stall_limit = setting("TARVELO_LOAD_STALL_SECONDS", 900);
  const double early = std::min(60.0, run / 10);
  const tarvelo::test_support::TempDir folder("bench-server-load");
  const std::filesystem::path root = folder / "demo";
  const std::string make = "python3 '" + tarvelo::test_support::source_dir() +
                           "/bench/tools/make_long_demo_root.py' '" + root.string() + "'";
  std::string error;
  const auto route = std::system(make.c_str()) == 0 ? server::load_route(root, "demo", error) : nullptr;
  if (!route) return state.SkipWithError(("no demo route: " + error).c_str());

  for (auto _ : state) {
    bench::ServerProcess process;
    if (!process.start(tarvelo::test_support::built(TARVELO_SERVER_EXE),
                       {"--root", root.string(), "--route", "demo", "--port", "0"}, error))
      return state.SkipWithError(error.c_str());
    std::size_t from = 0;
    const auto listening = process.wait_for("listening on port ", from, std::chrono::seconds(60));
    if (!listening) return state.SkipWithError("the server did not listen");
    const auto port = static_cast<std::uint16_t>(std::atoi(listening->c_str() + 18));

    bench::LoadSwarm swarm(kPlayers);
    if (!swarm.log_in(port, error) || !place_trains(process, *route, from, error) ||
        !swarm.take_worlds(error))
      return state.SkipWithError(error.c_str());
    swarm.drive(kClientThreads);
    // The first seconds carry what waited while the others joined.
    std::this_thread::sleep_for(std::chrono::seconds(5));
    swarm.take_counts();

    const auto start = Clock::now();
    std::this_thread::sleep_until(start + std::chrono::duration<double>(early));
    const long rss_early = process.resident_kib();
    std::this_thread::sleep_until(start + std::chrono::duration<double>(run));
    const long rss_end = process.resident_kib();
    const bench::SwarmCounts steady = swarm.take_counts();
    const double took = seconds_since(start);
    const int clients = kPlayers - swarm.closed();

    std::size_t before_stall = process.line_count();
    const auto stalled_at = Clock::now();
    swarm.stall(0);
    const bool dropped =
        process.wait_for("user p0 left", before_stall, std::chrono::seconds(static_cast<long>(stall_limit)))
            .has_value();
    const double drop_s = seconds_since(stalled_at);
    const bench::SwarmCounts stall = swarm.take_counts();
    swarm.stop();

    state.counters["clients"] = clients;
    state.counters["dropped_players"] = kPlayers - clients;
    state.counters["messages_in_s"] = double(steady.sent) / took;
    state.counters["messages_out_s"] = double(steady.received) / took;
    state.counters["positions"] = double(steady.positions);
    state.counters["unmatched"] = double(steady.unmatched);
    state.counters["worst_delay_ms"] = steady.worst_delay_ms;
    state.counters["late_ms"] = steady.worst_late_ms;
    state.counters["rss_early_mib"] = static_cast<double>(rss_early) / 1024.0;
    state.counters["rss_end_mib"] = static_cast<double>(rss_end) / 1024.0;
    state.counters["rss_change_pct"] =
        rss_early > 0 ? std::fabs(double(rss_end - rss_early)) * 100.0 / static_cast<double>(rss_early) : 100;
    state.counters["stalled_kept"] = dropped ? 0 : 1;
    state.counters["stall_drop_s"] = drop_s;
    state.counters["stall_delay_ms"] = stall.worst_delay_ms;
    std::fprintf(stderr,
                 "%d clients for %.0f s: %.0f messages/s in, %.0f out; %llu positions, %llu unmatched, worst "
                 "delay %.1f ms, clients late by %.1f ms at worst; VmRSS %.1f MiB after %.0f s, %.1f MiB at "
                 "the end; stalled player %s after %.0f s, others' worst delay meanwhile %.1f ms\n",
                 clients, took, state.counters["messages_in_s"].value, state.counters["messages_out_s"].value,
                 static_cast<unsigned long long>(steady.positions),
                 static_cast<unsigned long long>(steady.unmatched), steady.worst_delay_ms,
                 steady.worst_late_ms, static_cast<double>(rss_early) / 1024.0, early,
                 static_cast<double>(rss_end) / 1024.0, dropped ? "dropped" : "NOT dropped", drop_s,
                 stall.worst_delay_ms);
    process.stop();
  }
}

}  // namespace

BENCHMARK(load_200)->Name("load_200")->Iterations(1)->Repetitions(1)->Unit(benchmark::kSecond)->UseRealTime();

BENCHMARK_MAIN();
