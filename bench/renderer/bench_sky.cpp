// The sky's CPU work: a frame's update against its 32 radiance integrals alone (in turn; aim at
// most 1.2 times, under 1 ms), and the noise volumes on eight tasks against one thread (aim at
// least 3 times faster with eight hardware threads).

#include "tarvelo/renderer/sky/cloud_noise.h"
#include "tarvelo/renderer/sky/sky_atmosphere.h"
#include "tarvelo/renderer/sky/sky_frame_state.h"

#include <benchmark/benchmark.h>

#include "bench_in_turn.h"

#include <cmath>
#include <vector>

namespace {

using namespace tarvelo::renderer;

const glm::dvec3 sun{0.0, 0.5, 0.8660254};

// A frame's update against its anchor, the 32 radiance integrals of a frame (12 for the clouds'
// ambient light, 8 for the fog colour, 12 for the fog ring) and nothing else, taken in turn.
// Counters: update_ns, a frame's update; radiance_integrals_ns, the 32 integrals.
void BM_SkyUpdate(benchmark::State& state) {
  SkyFrameState sky;
  SkyInput in;
  in.sun = glm::vec3(sun);
  in.eye_height = 40.0f;
  in.cover = 0.5f;
  in.wind_x = 4.0f;
  in.dt = 0.016f;
  std::vector<glm::dvec3> views;
  for (int i = 0; i < 32; ++i) {
    const double az = i * 0.7, el = (i % 4) * 0.2 + 0.01;
    views.push_back({std::sin(az) * std::cos(el), std::sin(el), std::cos(az) * std::cos(el)});
  }
  tarvelo::bench::in_turn(
      state, "update_ns",
      [&] {
        sky.update(in, {}, false);
        benchmark::DoNotOptimize(sky.block());
      },
      "radiance_integrals_ns",
      [&] {
        glm::dvec3 sum(0.0);
        for (const glm::dvec3& v : views) sum += atmosphere_radiance(v, sun, 40.0);
        benchmark::DoNotOptimize(sum);
      });
}
BENCHMARK(BM_SkyUpdate)->Unit(benchmark::kMicrosecond);

void BM_CloudVolumesEightTasks(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(volume(cloud_shape_size, cloud_shape_noise));
    benchmark::DoNotOptimize(volume(cloud_detail_size, cloud_detail_noise));
  }
}
BENCHMARK(BM_CloudVolumesEightTasks)->Unit(benchmark::kMillisecond)->UseRealTime();

// The volumes as the sky builds them, each task keeping a lattice cell's values for the voxels in
// it; shown beside the two above.
void BM_SkyCloudVolumes(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(cloud_shape_volume());
    benchmark::DoNotOptimize(cloud_detail_volume());
  }
}
BENCHMARK(BM_SkyCloudVolumes)->Unit(benchmark::kMillisecond)->UseRealTime();

// The anchor: the same voxels on the calling thread.
std::vector<uint8_t> volume_one_thread(uint32_t n, float (*f)(float, float, float)) {
  std::vector<uint8_t> bytes(size_t(n) * n * n);
  for (uint32_t z = 0; z < n; ++z)
    for (uint32_t y = 0; y < n; ++y)
      for (uint32_t x = 0; x < n; ++x)
        bytes[(size_t(z) * n + y) * n + x] =
            unit_byte(f((static_cast<float>(x) + 0.5f) / static_cast<float>(n),
                        (static_cast<float>(y) + 0.5f) / static_cast<float>(n),
                        (static_cast<float>(z) + 0.5f) / static_cast<float>(n)));
  return bytes;
}

void BM_CloudVolumesOneThread(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(volume_one_thread(cloud_shape_size, cloud_shape_noise));
    benchmark::DoNotOptimize(volume_one_thread(cloud_detail_size, cloud_detail_noise));
  }
}
BENCHMARK(BM_CloudVolumesOneThread)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
