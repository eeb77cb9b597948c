// The interface text lookup: 2000 panel texts a frame through tr, against a plain hash map of the
// same pairs in the same run. A counting allocator checks that no lookup allocates.

#include <benchmark/benchmark.h>

#include "allocation_count.h"

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "tarvelo/viewer/shell/text/text_table.h"

namespace {

// The texts of one frame: the table's keys in turn, and a few with an identifier, as panels draw.
const std::vector<const char*>& frame_texts() {
  static const std::vector<const char*> texts = [] {
    std::vector<const char*> out;
    const auto pairs = tarvelo::viewer::text_table_pairs();
    static const char* with_ids[] = {"Tarvelo viewer###viewer", "Keys##layout", "Rails##rails"};
    for (std::size_t i = 0; out.size() < 2000; ++i)
      out.push_back(i % 50 == 0 ? with_ids[i / 50 % 3] : pairs[i % pairs.size()].english.data());
    return out;
  }();
  return texts;
}

void BM_tr(benchmark::State& state) {
  tarvelo::viewer::set_language(0);
  const auto& texts = frame_texts();
  for (const char* t : texts) tarvelo::viewer::tr(t);  // the compositions are made once
  const long before = tarvelo::bench::allocation_count();
  for (auto _ : state)
    for (const char* t : texts) benchmark::DoNotOptimize(tarvelo::viewer::tr(t));
  state.counters["allocations"] = static_cast<double>(tarvelo::bench::allocation_count() - before);
  state.SetItemsProcessed(state.iterations() * static_cast<long>(texts.size()));
}
BENCHMARK(BM_tr);

void BM_plain_unordered_map(benchmark::State& state) {
  std::unordered_map<std::string_view, const char*> plain;
  for (const auto& p : tarvelo::viewer::text_table_pairs()) plain.emplace(p.english, p.russian.data());
  const auto& texts = frame_texts();
  const long before = tarvelo::bench::allocation_count();
  for (auto _ : state)
    for (const char* t : texts) {
      const auto it = plain.find(std::string_view(t));
      benchmark::DoNotOptimize(it == plain.end() ? t : it->second);
    }
  state.counters["allocations"] = static_cast<double>(tarvelo::bench::allocation_count() - before);
  state.SetItemsProcessed(state.iterations() * static_cast<long>(texts.size()));
}
BENCHMARK(BM_plain_unordered_map);

}  // namespace

BENCHMARK_MAIN();
