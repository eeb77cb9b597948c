#pragma once
// Which of up to 1024 points on the screen were visible in the main pass, a frame or two later:
// each point is a 5 × 5 pixel square drawn inside its own occlusion query, writing no colour.

#include <webgpu/webgpu.h>

#include <glm/vec4.hpp>

#include <cstdint>
#include <memory>
#include <vector>

namespace tarvelo::renderer {

inline constexpr uint32_t occlusion_query_capacity = 1024;

class OcclusionQueries {
 public:
  struct Point {
    float x = 0, y = 0;  // clip space, -1..1
    float depth = 0;     // 0 far .. 1 near
  };
  struct ReadbackSlot {
    WGPUBuffer buffer = nullptr;
    uint32_t count = 0;  // squares queried
    uint64_t tag = 0;
    bool mapping = false;  // a map is pending
  };

  // Made for the main pass: its colour format and sample count.
  OcclusionQueries(WGPUDevice device, WGPUTextureFormat colour_format, uint32_t sample_count);
  ~OcclusionQueries();
  OcclusionQueries(const OcclusionQueries&) = delete;
  OcclusionQueries& operator=(const OcclusionQueries&) = delete;

  bool is_ready() const;
  // The set the main pass names as its occlusion query set.
  WGPUQuerySet query_set() const;

  // Replaces the queued squares; the first 1024 points count. An empty viewport queues nothing.
  void request(const std::vector<Point>& points, uint64_t tag, float viewport_width, float viewport_height);
  // In the main pass after the opaque geometry. While all three read-back slots are still being
  // mapped nothing is drawn and the squares stay queued.
  void draw(WGPURenderPassEncoder pass);
  void resolve(WGPUCommandEncoder encoder);  // after the main pass ends
  void read_back();                          // after the queue submit
  // The newest results once: bit i set when some sample of square i passed.
  bool take_results(uint64_t& tag, std::vector<bool>& visible);

  // Six vertices (x, y, depth, 1) per queued square.
  const std::vector<glm::vec4>& queued_vertices() const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace tarvelo::renderer
