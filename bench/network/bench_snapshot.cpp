// Snapshots of 2000 trains, each with a position, names, an assignment and brakes: read_snapshot
// (a snapshot of its own each time, and into the snapshot read before) and write_snapshot against
// split_packages of the same bytes, taken in turn with the first. Aim: a reading of its own within
// 5 times the split.

#include <benchmark/benchmark.h>

#include <tarvelo/net/snapshot.h>

#include "bench_in_turn.h"

namespace net = tarvelo::net;

namespace {

net::Bytes two_thousand_trains() {
  net::Snapshot s;
  s.started = s.ended = true;
  s.time = 43200.0f;
  for (std::uint32_t i = 0; i < 100; ++i) s.junctions.push_back({i, i % 2, i % 3 == 0});
  for (std::uint32_t id = 1; id <= 2000; ++id) {
    net::TrainRecord t;
    t.id = id * 7;
    t.kind = net::kKindTraffic;
    t.top_speed = 33.3f;
    for (std::uint32_t c = 0; c < 4; ++c) {
      net::TrainCar car;
      car.reference = u"Wagons/box.wag";
      car.id = id * 10 + c;
      car.length = 15.0f;
      car.hand_brake = 0.0f;
      t.cars.push_back(car);
    }
    t.position = net::TrainPosition{10.0f, 0.0f, id, 50.0f, 0, {}};
    for (std::uint32_t c = 0; c < 4; ++c) t.position->cars.push_back({7.5 + 15.0 * c, 10.0f, 0.0f});
    t.names = net::TrainNames{u"Goods", u""};
    t.assignment = net::TrainAssignment{false, id, net::kClassFreight, net::kKindTraffic};
    t.brakes = net::TrainBrakes{5.0f, 8.0f, 5.0f, 0.0f};
    s.trains.push_back(std::move(t));
  }
  return net::write_snapshot(s);
}

const net::Bytes& bytes() {
  static const net::Bytes b = two_thousand_trains();
  return b;
}

// As a client may read one snapshot after another: into the snapshot it read before.
void read_snapshot_into(benchmark::State& state) {
  net::Snapshot snapshot;
  for (auto _ : state) {
    net::read_snapshot(bytes(), snapshot);
    benchmark::DoNotOptimize(snapshot.trains.data());
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(bytes().size()));
}

// A snapshot of its own each time, made and dropped, and the packages split alone, in turn.
void read_and_split(benchmark::State& state) {
  tarvelo::bench::in_turn(
      state, "read_ns", [] { benchmark::DoNotOptimize(net::read_snapshot(bytes())); }, "split_ns",
      [] { benchmark::DoNotOptimize(net::split_packages(bytes())); });
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(bytes().size()));
}

void write_snapshot(benchmark::State& state) {
  const net::Snapshot s = net::read_snapshot(bytes());
  for (auto _ : state) benchmark::DoNotOptimize(net::write_snapshot(s));
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(bytes().size()));
}

}  // namespace

BENCHMARK(read_and_split);
BENCHMARK(read_snapshot_into);
BENCHMARK(write_snapshot);
BENCHMARK_MAIN();
