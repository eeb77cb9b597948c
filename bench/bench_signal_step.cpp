// The signal tick on a generated 1000 km line with 2000 heads (one each way on every node) and
// 20 five-car trains: `steady` with the trains standing, `moving` with each train advancing
// 1 m a tick, and the anchor `all_heads` with every free head run every tick. Counters
// free_runs and chain_runs give the scripts run per tick.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "tarvelo/formats/signal_name.h"
#include "tarvelo/formats/signal_script_file.h"
#include "tarvelo/simulation/signal_system.h"
#include "tarvelo/simulation/track_network.h"
#include "tarvelo/simulation/train.h"

namespace {

using namespace tarvelo;
using namespace tarvelo::simulation;

constexpr uint32_t kNodes = 1000;  // 1 km each
constexpr size_t kTrains = 20;

struct World {
  std::unique_ptr<TrackNetwork> network;
  formats::WagonDefinition wagon;
  std::unique_ptr<SignalSystem> signals;
  std::vector<std::unique_ptr<Train>> own;
  std::vector<Train*> trains;
};

std::unique_ptr<TrackNetwork> generated_line() {
  formats::TrackSections sections;
  sections.sections[1] = formats::TrackSection{1, 1.435f, 100.0f, 0, 0, false, false};
  formats::TrackDatabase db;
  db.nodes.resize(kNodes + 3);
  const uint32_t first = 2, last = first + kNodes - 1;
  db.nodes[1].index = 1;
  db.nodes[1].kind = formats::kTrackEndNode;
  db.nodes[1].pins = {{first, 1}};
  for (uint32_t n = first; n <= last; ++n) {
    auto& node = db.nodes[n];
    node.index = n;
    node.kind = formats::kTrackVectorNode;
    for (int s = 0; s < 10; ++s) {
      formats::TrackVectorSection v;
      v.section = v.shape = 1;
      v.z = static_cast<float>(100.0 * s);
      v.tile_z = static_cast<int32_t>(n - first);
      node.sections.push_back(v);
    }
    node.pins = {{n == first ? 1u : n - 1, 0u}, {n == last ? last + 1 : n + 1, 1}};
    for (const uint32_t direction : {0u, 1u}) {
      formats::TrackItem item;
      item.id = static_cast<uint32_t>(db.items.size());
      item.kind = formats::TrackItemKind::Signal;
      item.distance = direction == 0 ? 500.0f : 520.0f;
      item.name = "block";
      item.signal_direction = direction;
      node.item_refs.push_back(item.id);
      db.items.push_back(item);
    }
  }
  db.nodes[last + 1].index = last + 1;
  db.nodes[last + 1].kind = formats::kTrackEndNode;
  db.nodes[last + 1].pins = {{last, 0}};
  return build_track_network(std::move(db), std::move(sections));
}

std::unique_ptr<World> make_world() {
  auto w = std::make_unique<World>();
  w->network = generated_line();
  auto config = std::make_shared<formats::SignalConfig>();
  formats::SignalType type;
  type.name = "block";
  type.num_clear_ahead = 2;
  config->signal_types.push_back(type);
  auto scripts = std::make_shared<formats::SignalScriptFile>(formats::compile_signal_script_file(
      "SIMISA@@@@@@@@@@JINX0s1t______\r\nSCRIPT block\r\n"
      "extern float block_state ();\r\nextern float next_sig_lr ();\r\nextern float state;\r\n"
      "float bs;\r\nbs = block_state ();\r\n"
      "if (bs !=# BLOCK_CLEAR) state = SIGASP_STOP;\r\n"
      "else if (next_sig_lr (SIGFN_NORMAL) ==# SIGASP_STOP) state = SIGASP_APPROACH_1;\r\n"
      "else state = SIGASP_CLEAR_1;\r\n",
      config.get()));
  std::vector<formats::WorldObjectPlacement> placements;
  for (uint32_t item = 0; item < 2 * kNodes; ++item) {
    formats::WorldObjectPlacement p;
    p.kind = formats::kWorldSignal;
    p.signal_units = {{0, item}};
    placements.push_back(p);
  }
  w->signals = std::make_unique<SignalSystem>(*w->network, config, scripts, std::move(placements));
  w->wagon.length = 14;
  w->wagon.mass = 30000;
  w->wagon.num_wheels = 4;
  w->wagon.wheel_radius = 0.46f;
  for (size_t t = 0; t < kTrains; ++t) {
    auto train = std::make_unique<Train>(std::vector<Train::CarSpec>(5, Train::CarSpec{&w->wagon, 0, 0, {}}),
                                         TrainSettings{});
    train->put_on_track(w->network.get(), static_cast<uint32_t>(2 + t * 40), 300, true);
    w->trains.push_back(train.get());
    w->own.push_back(std::move(train));
  }
  w->signals->step(w->trains, 0.05);
  return w;
}

void run(benchmark::State& state, bool moving, bool all) {
  const auto w = make_world();
  w->signals->run_all = all;
  uint64_t free_runs = 0, chain_runs = 0, ticks = 0;
  for (auto _ : state) {
    if (moving)
      for (Train* t : w->trains) t->advance(1.0);
    w->signals->step(w->trains, 0.05);
    free_runs += w->signals->free_runs;
    chain_runs += w->signals->chain_runs;
    ++ticks;
  }
  state.counters["free_runs"] = static_cast<double>(free_runs) / static_cast<double>(ticks);
  state.counters["chain_runs"] = static_cast<double>(chain_runs) / static_cast<double>(ticks);
}

void steady(benchmark::State& state) { run(state, false, false); }
void moving(benchmark::State& state) { run(state, true, false); }
void all_heads(benchmark::State& state) { run(state, false, true); }

}  // namespace

BENCHMARK(steady)->Unit(benchmark::kMicrosecond);
BENCHMARK(moving)->Unit(benchmark::kMicrosecond);
BENCHMARK(all_heads)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
