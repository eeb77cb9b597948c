// The train view's exchange of one step (case poll_legacy_host) over 20 trains of 100 cars with a
// kit DLL on each first car, against the consist's exchange with the same trigger appends written
// inline (the anchor), the two in turn. Aim: the poll at most 1.2 times the anchor.

#include <benchmark/benchmark.h>

#include <vector>

#include <tarvelo/viewer/train/dlls/legacy_dlls.h>

#include "bench_in_turn.h"
#include "bench_legacy_trains.h"

namespace {

using tarvelo::viewer::LegacyDlls;

struct Fixture : tarvelo::bench::LegacyTrains {
  LegacyDlls set;
  Fixture() { set.world = world; }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

// The consist's exchange with the trigger appends written inline.
bool exchange_inline(Fixture& f, std::vector<LegacyDlls::TrainTriggers>& triggers) {
  triggers.assign(f.train_list.size(), {});
  if (!f.consist->exchange(0.05, f.train_list, f.world)) return false;
  for (std::size_t i = 0; i < f.train_list.size(); ++i) {
    const std::size_t cars = f.train_list[i]->cars().size();
    LegacyDlls::TrainTriggers& record = triggers[i];
    record.exterior.resize(cars);
    record.cab.resize(cars);
    record.aux.resize(cars);
    for (std::size_t j = 0; j < cars; ++j) {
      const tarvelo::dllhost::UnitOutput* output = f.consist->group_output(i, j);
      if (!output) continue;
      record.exterior[j].insert(record.exterior[j].end(), output->sound_triggers.begin(),
                                output->sound_triggers.end());
      record.cab[j].insert(record.cab[j].end(), output->cab_sound_triggers.begin(),
                           output->cab_sound_triggers.end());
    }
  }
  return true;
}

// The two in turn on the one consist, which the set borrows for each poll and gives back.
void poll_and_inline(benchmark::State& state) {
  Fixture& f = fixture();
  std::vector<LegacyDlls::TrainTriggers> triggers;
  tarvelo::bench::in_turn(
      state, "poll_ns",
      [&] {
        f.set.consist = std::move(f.consist);
        tarvelo::viewer::poll_legacy_host(f.set, f.train_list, triggers);
        benchmark::DoNotOptimize(triggers.data());
        f.consist = std::move(f.set.consist);
        if (!f.consist->host_running()) state.SkipWithError(f.consist->host_status_text().c_str());
      },
      "inline_ns",
      [&] {
        if (!exchange_inline(f, triggers)) state.SkipWithError(f.consist->host_status_text().c_str());
        benchmark::DoNotOptimize(triggers.data());
      });
}
BENCHMARK(poll_and_inline)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
