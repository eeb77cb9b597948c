// The cab's triangle grid: 10 000 rays of up to 4 m through a generated cab of about 20 000
// triangles, against the same triangle test over every triangle in a plain loop. A counting
// allocator checks that no query allocates.

#include <benchmark/benchmark.h>

#include "allocation_count.h"

#include <cmath>
#include <random>
#include <vector>

#include <glm/geometric.hpp>

#include "tarvelo/viewer/train/cabs/cab_triangle_grid.h"

namespace {

using tarvelo::viewer::CabRayHit;
using tarvelo::viewer::CabRayQuery;
using tarvelo::viewer::CabTriangle;
using tarvelo::viewer::CabTriangleGrid;

// direction has unit length, so a distance along the ray is in metres.
struct Ray {
  glm::vec3 origin, direction;
};

// Walls, floor and roof of a cab 3 m wide, 3 m high and 6 m long, and 1 600 small boxes of
// controls and fittings inside it.
const CabTriangleGrid& cab() {
  static const CabTriangleGrid grid = [] {
    // The fixed seed gives the same boxes for each run of a build. Floor, roof and 1664 fittings
    // make 1666 boxes of 12 triangles, 19 992 in all.
    CabTriangleGrid g;
    std::mt19937 random(7);
    std::uniform_real_distribution<float> x(-1.5f, 1.5f), y(0.0f, 3.0f), z(-3.0f, 3.0f), size(0.02f, 0.2f);
    const auto box = [&](glm::vec3 low, glm::vec3 high, std::int32_t part) {
      static const int faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                      {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
      // The bits of a corner's index choose high or low: 1 for x, 2 for y, 4 for z. Corner 5 is
      // high x, low y, high z.
      glm::vec3 c[8];
      for (int i = 0; i < 8; ++i)
        c[i] = glm::vec3(i & 1 ? high.x : low.x, i & 2 ? high.y : low.y, i & 4 ? high.z : low.z);
      for (const auto& f : faces) {
        // Each face lists its corners around the edge, so the diagonal from the first to the third
        // splits it into two triangles.
        g.add(c[f[0]], c[f[1]], c[f[2]], part);
        g.add(c[f[0]], c[f[2]], c[f[3]], part);
      }
    };
    box(glm::vec3(-1.5f, -0.1f, -3.0f), glm::vec3(1.5f, 0.0f, 3.0f), 0);
    box(glm::vec3(-1.5f, 3.0f, -3.0f), glm::vec3(1.5f, 3.1f, 3.0f), 0);
    for (int i = 0; i < 1664; ++i) {
      const glm::vec3 at(x(random), y(random), z(random));
      // Fittings share parts 1 to 40 in turn; floor and roof are part 0.
      box(at, at + glm::vec3(size(random), size(random), size(random)), 1 + i % 40);
    }
    g.build();
    return g;
  }();
  return grid;
}

const std::vector<Ray>& rays() {
  static const std::vector<Ray> list = [] {
    std::vector<Ray> out;
    std::mt19937 random(11);
    std::uniform_real_distribution<float> x(-1.4f, 1.4f), y(0.2f, 2.8f), z(-2.9f, 2.9f), d(-1.0f, 1.0f);
    while (out.size() < 10000) {
      const glm::vec3 dir(d(random), d(random), d(random));
      // A very short vector has no dependable direction, and normalizing a zero one would give
      // NaN. Rejected draws do not count towards the 10 000.
      if (glm::length(dir) < 0.1f) continue;
      out.push_back({glm::vec3(x(random), y(random), z(random)), glm::normalize(dir)});
    }
    return out;
  }();
  return list;
}

constexpr float kReach = 4.0f;

void BM_grid_ray_hit(benchmark::State& state) {
  const CabTriangleGrid& grid = cab();
  const std::vector<Ray>& list = rays();
  // Taken after cab() and rays(), whose first call builds and allocates, so that only the queries
  // count.
  const long before = tarvelo::bench::allocation_count();
  std::size_t hits = 0;
  for (auto _ : state)
    for (const Ray& r : list) {
      const CabRayHit hit = grid.ray_hit(r.origin, r.origin + r.direction * kReach,
                                         CabRayQuery{{}, r.direction, r.origin, kReach});
      hits += hit.found;
      benchmark::DoNotOptimize(hit);
    }
  // A total over all iterations, not per ray. The right side of an assignment is evaluated first,
  // so adding the counter itself is not counted.
  state.counters["allocations"] = static_cast<double>(tarvelo::bench::allocation_count() - before);
  state.counters["triangles"] = static_cast<double>(grid.triangles.size());
  // The share of rays that hit something within reach; a value near 0 would mean the benchmark
  // mostly times misses.
  state.counters["hit_share"] = double(hits) / double(state.iterations() * list.size());
  state.SetItemsProcessed(state.iterations() * static_cast<long>(list.size()));
}
BENCHMARK(BM_grid_ray_hit);

// The anchor: the same test, every triangle, nearest hit kept.
void BM_brute_ray_hit(benchmark::State& state) {
  // The grid's own triangle list, so both benchmarks test the same geometry with the same rays.
  const std::vector<CabTriangle>& triangles = cab().triangles;
  const std::vector<Ray>& list = rays();
  const long before = tarvelo::bench::allocation_count();
  for (auto _ : state)
    for (const Ray& r : list) {
      CabRayHit best;
      for (const CabTriangle& t : triangles) {
        const glm::vec3 e1 = t.b - t.a, e2 = t.c - t.a;
        const glm::vec3 p = glm::cross(r.direction, e2);
        const float det = glm::dot(e1, p);
        // det is near 0 when the ray runs parallel to the triangle or the triangle has no area;
        // the divisions below need it nonzero. Its sign is ignored, so both faces can be hit.
        if (std::abs(det) < 1e-12f) continue;
        const glm::vec3 s = r.origin - t.a;
        const float u = glm::dot(s, p) / det;
        if (u < 0.0f || u > 1.0f) continue;
        const glm::vec3 q = glm::cross(s, e1);
        const float v = glm::dot(r.direction, q) / det;
        // u and v are weights of the corners b and c, and their sum must stay within 1: 0.7 and
        // 0.5 each pass alone, but 1.2 lies outside the triangle.
        if (v < 0.0f || u + v > 1.0f) continue;
        const float distance = glm::dot(e2, q) / det;
        if (distance < 0.0f || distance > kReach) continue;
        // At equal distances the earlier triangle stays. best.distance counts only once found is
        // set.
        if (!best.found || distance < best.distance) best = {distance, t.part, true};
      }
      benchmark::DoNotOptimize(best);
    }
  state.counters["allocations"] = static_cast<double>(tarvelo::bench::allocation_count() - before);
  // Items are rays, not triangle tests, so this rate compares directly with the grid's.
  state.SetItemsProcessed(state.iterations() * static_cast<long>(list.size()));
}
BENCHMARK(BM_brute_ray_hit);

}  // namespace

BENCHMARK_MAIN();
