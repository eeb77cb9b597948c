#pragma once
// GPU time per kind of pass, from timestamp queries written at the beginning and end of each pass
// and read back asynchronously a frame or two later. Without the timestamp feature nothing is timed.

#include <webgpu/webgpu.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace tarvelo::renderer {

// Kinds of pass, as bytes; pass_name gives their texts.
namespace pass_kind {
inline constexpr uint8_t sun_shadows = 0;
inline constexpr uint8_t cab_shadow_map = 1;
inline constexpr uint8_t lamp_shadows = 2;
inline constexpr uint8_t depth_pre_pass = 3;
inline constexpr uint8_t gtao = 4;
inline constexpr uint8_t gtao_blur = 5;
inline constexpr uint8_t light_clusters = 6;
inline constexpr uint8_t clouds = 7;
inline constexpr uint8_t cloud_shadows = 8;
inline constexpr uint8_t sky_table = 9;
inline constexpr uint8_t main_pass = 10;
inline constexpr uint8_t depth_copy = 11;
inline constexpr uint8_t tone_curve = 12;
inline constexpr uint8_t interface = 13;
inline constexpr uint8_t water_sky = 14;
inline constexpr uint32_t count = 15;
}  // namespace pass_kind

inline constexpr uint32_t gpu_timer_max_passes = 64;  // per frame; two queries each
inline constexpr uint32_t gpu_timer_slots = 3;
inline constexpr size_t gpu_timer_kept_frames = 64;

// The text of a kind for the performance panel; "" for unknown kinds.
std::string_view pass_name(uint32_t kind);

struct GpuTimerResults {
  std::array<double, pass_kind::count> milliseconds{};
  std::array<uint8_t, pass_kind::count> seen{};
  double frame_span_ms = 0;  // summed over the frames measured
  uint32_t frames_measured = 0;
};

// Adds one frame's stamps, two per pass (begin, end), to the results with the period in nanoseconds
// per tick. A pass with a zero or out-of-order pair is skipped.
void add_frame_stamps(GpuTimerResults& results, const uint64_t* stamps, const uint8_t* kinds, uint32_t n,
                      double period);

class GpuTimer {
 public:
  GpuTimer(WGPUDevice device, WGPUQueue queue);
  // Polls until no read-back is in flight, so no map callback reaches a freed timer.
  ~GpuTimer();
  GpuTimer(const GpuTimer&) = delete;
  GpuTimer& operator=(const GpuTimer&) = delete;

  // The process-wide timer passes ask, or null.
  static GpuTimer* current();
  static void set_current(GpuTimer* timer);

  bool has_query_set() const;
  double timestamp_period() const;  // nanoseconds per tick

  void begin_frame();
  // The timestamp writes of the next pass of the current timer's frame, or none. Any thread.
  static std::optional<WGPUPassTimestampWrites> pass_writes(uint8_t kind);
  // Ends the frame's timing; the command buffer resolving its queries, to submit last, or null.
  WGPUCommandBuffer resolve();
  // After the submission: maps the frame's stamps; the callback adds them to the results.
  void read_back();
  GpuTimerResults take_results();
  // Each of the last frames measured (at most gpu_timer_kept_frames), oldest first, whatever was taken.
  std::vector<GpuTimerResults> recent_frames() const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace tarvelo::renderer
