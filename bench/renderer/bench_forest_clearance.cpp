// Forest clearance queries: 10^5 trees beside 50 km of curved track cut into 4 m pieces, asked
// through the clearance grid and, as the baseline, by a loop over every segment. Compare the
// items per second of the two.
#include <benchmark/benchmark.h>

#include "tarvelo/renderer/terrain/forest_clearance.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

using tarvelo::renderer::ClearanceSegment;
using tarvelo::renderer::ForestClearance;

constexpr double track_length = 50000;
constexpr double piece = 4;
constexpr double clearance_distance = 3;

struct Tree {
  double x, z;
};

struct Route {
  ForestClearance clearance;
  std::vector<Tree> trees;

  // Curves of 1500 m radius turning left and right by turns, 2 km each; trees up to 60 m either side.
  Route() {
    std::vector<Tree> line{{0, 0}};
    double heading = 0;
    for (double s = piece; s <= track_length; s += piece) {
      const bool left = int(s / 2000) % 2 == 0;
      heading += (left ? 1 : -1) * piece / 1500;
      line.push_back({line.back().x + std::sin(heading) * piece, line.back().z + std::cos(heading) * piece});
    }
    for (size_t i = 1; i < line.size(); ++i)
      clearance.add_segment(line[i - 1].x, line[i - 1].z, line[i].x, line[i].z, 1.5f);
    std::mt19937 random(50);
    std::uniform_int_distribution<size_t> along(0, line.size() - 1);
    std::uniform_real_distribution<double> aside(-60, 60);
    for (int i = 0; i < 100000; ++i) {
      const Tree& at = line[along(random)];
      trees.push_back({at.x + aside(random), at.z + aside(random)});
    }
  }
};

const Route& route() {
  static const Route r;
  return r;
}

double every_segment(const std::vector<ClearanceSegment>& segments, double x, double z, double r) {
  double result = r;
  for (const ClearanceSegment& s : segments) {
    const double dx = s.x2 - s.x1, dz = s.z2 - s.z1;
    const double length2 = dx * dx + dz * dz;
    const double t = std::clamp(length2 > 0 ? ((x - s.x1) * dx + (z - s.z1) * dz) / length2 : 0.0, 0.0, 1.0);
    result = std::min(result, std::hypot(x - (s.x1 + t * dx), z - (s.z1 + t * dz)) - s.half_width);
  }
  return result;
}

void BM_GridQuery(benchmark::State& state) {
  const Route& r = route();
  for (auto _ : state)
    for (const Tree& t : r.trees)
      benchmark::DoNotOptimize(r.clearance.distance_to(t.x, t.z, clearance_distance));
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(r.trees.size()));
}
BENCHMARK(BM_GridQuery)->Unit(benchmark::kMillisecond);

// The same trees, the first thousand of them: walking 12500 segments per tree for all would take
// seconds an iteration.
void BM_EverySegment(benchmark::State& state) {
  const Route& r = route();
  const size_t trees = 1000;
  for (auto _ : state)
    for (size_t i = 0; i < trees; ++i)
      benchmark::DoNotOptimize(
          every_segment(r.clearance.segments(), r.trees[i].x, r.trees[i].z, clearance_distance));
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(trees));
}
BENCHMARK(BM_EverySegment)->Unit(benchmark::kMillisecond);

// Both ways must agree before their speeds mean anything.
bool answers_agree() {
  const Route& r = route();
  for (size_t i = 0; i < 1000; ++i) {
    const Tree& t = r.trees[i];
    const double grid = r.clearance.distance_to(t.x, t.z, clearance_distance);
    const double all = every_segment(r.clearance.segments(), t.x, t.z, clearance_distance);
    if (std::fabs(grid - all) > 1e-9) {
      std::fprintf(stderr, "tree %zu: the grid says %.9f, every segment %.9f\n", i, grid, all);
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (!answers_agree()) return 1;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
