// Placing 1100 world labels (sort, projection, derived keys and occlusion look-ups) against
// sorting and projecting them alone.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "tarvelo/viewer/scenes/labels/world_labels.h"

namespace {

using namespace tarvelo;

// The labels stand in a grid that runs away from the eye, 40 to a row: label 45 is column 5 of row
// 1, at x = 5 * 3 - 60 = -45 and z = -10 - 4 = -14. The 28th row is half full.
std::vector<viewer::WorldLabel> labels() {
  std::vector<viewer::WorldLabel> out;
  for (int i = 0; i < 1100; ++i)
    out.push_back({glm::vec3(float(i % 40) * 3.0f - 60.0f, 2.0f, -10.0f - float(i / 40) * 4.0f),
                   "J" + std::to_string(i) + "  branch 0/2 (main)", 0xFFFFFFFFu, true, 0});
  return out;
}

glm::mat4 view_projection() {
  return glm::perspective(0.8f, 1.5f, 0.5f, 2000.0f) *
         glm::lookAt(glm::vec3(0, 5, 0), glm::vec3(0, 2, -50), glm::vec3(0, 1, 0));
}

void BM_place_labels(benchmark::State& state) {
  std::vector<viewer::WorldLabel> list = labels();
  const glm::mat4 vp = view_projection();
  // Made once, outside the timed loop, so whatever it keeps from one placement is there for the
  // next.
  viewer::WorldLabelOcclusion occlusion;
  for (auto _ : state) {
    auto placed = occlusion.place(list, vp, glm::vec3(0, 5, 0), 1920, 1080, true);
    occlusion.finish_request();
    benchmark::DoNotOptimize(placed.data());
  }
}
BENCHMARK(BM_place_labels)->Unit(benchmark::kMicrosecond);

void BM_sort_and_project(benchmark::State& state) {
  std::vector<viewer::WorldLabel> list = labels();
  const glm::mat4 vp = view_projection();
  const glm::vec3 eye(0, 5, 0);
  for (auto _ : state) {
    std::vector<std::pair<float, size_t>> order;
    order.reserve(list.size());
    for (size_t i = 0; i < list.size(); ++i) {
      const glm::vec3 d = list[i].position - eye;
      order.emplace_back(glm::dot(d, d), i);
    }
    // Farthest first. Squared distances give the same order as distances; columns 19 and 21 of a
    // row, at x = -3 and 3, tie and keep their list order.
    std::stable_sort(order.begin(), order.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<glm::vec2> screen;
    screen.reserve(list.size());
    for (const auto& [d, i] : order) {
      const glm::vec4 c = vp * glm::vec4(list[i].position, 1.0f);
      // w is the depth along the view, so points behind the eye or almost at it are dropped before
      // the division. The nearest row has w of about 10, so all 1100 pass. y is flipped because
      // pixel rows count downwards: y / w = 1 gives 0 and -1 gives 1080.
      if (c.w > 0.1f) screen.emplace_back((c.x / c.w * 0.5f + 0.5f) * 1920, (0.5f - c.y / c.w * 0.5f) * 1080);
    }
    benchmark::DoNotOptimize(screen.data());
  }
}
BENCHMARK(BM_sort_and_project)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
