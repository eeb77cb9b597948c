#pragma once
// Frame statistics of the window loop: sums over the frames since the last publication, published
// as averages at least every half second.

#include <webgpu/webgpu.h>

#include <array>
#include <cstdint>

namespace tarvelo::viewer {

inline constexpr int stage_count = 15;
inline constexpr int gpu_pass_count = 15;

// "update", "panel", ... "submit".
const char* stage_name(int index);

// What a GPU timer hands over for one frame.
struct GpuResults {
  std::array<double, gpu_pass_count> ms{};
  std::array<bool, gpu_pass_count> measured{};
  double frame_ms = 0.0;
  int samples = 0;
};

struct FrameStats {
  double total = 0.0;
  double worst = 0.0;
  std::array<double, stage_count> stage_sum{};
  std::array<double, gpu_pass_count> gpu_sum{};
  std::array<bool, gpu_pass_count> gpu_seen{};
  double gpu_frame_sum = 0.0;
  int gpu_samples = 0;
  int frames = 0;

  double fps = 0.0;
  double avg_ms = 0.0;
  double worst_ms = 0.0;
  std::array<double, stage_count> stage_ms{};
  std::array<double, gpu_pass_count> gpu_ms{};
  std::array<bool, gpu_pass_count> gpu_seen_published{};
  double gpu_frame_ms = 0.0;

  // Returns true when this frame published.
  bool add(double dt, const std::array<double, stage_count>& stages, const GpuResults& gpu);
};

// The steady-clock time of the last stage boundary and the frame's stage sums.
class StageClock {
 public:
  StageClock();
  void close(int index);
  void clear();
  const std::array<double, stage_count>& sums() const { return sums_; }

 private:
  std::int64_t last_ns_ = 0;
  std::array<double, stage_count> sums_{};
};

// "GPU: <name> (<backend>, <description>)" and the feature line, on standard output.
void print_gpu_info(WGPUAdapter adapter);

}  // namespace tarvelo::viewer
