// Occlusion queries on lavapipe: squares before and behind a real occluder, the read-back slots,
// and the squares a request queues.

#include "gpu_errors.h"
#include "offscreen_target.h"

#include "tarvelo/renderer/effects/occlusion_queries.h"

#include <webgpu/wgpu.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace tarvelo::renderer {
namespace {

using testing::OffscreenTarget;
using testing::test_gpu;

constexpr WGPUTextureFormat colour_format = WGPUTextureFormat_RGBA8Unorm;

// The left half of the screen at depth 0.5, written into the depth target.
WGPURenderPipeline occluder_pipeline(WGPUDevice device) {
  const char* wgsl = R"(
@vertex
fn vs_main(@builtin(vertex_index) i: u32) -> @builtin(position) vec4<f32> {
    var corners = array<vec2<f32>, 6>(vec2<f32>(-1.0, -1.0), vec2<f32>(0.0, -1.0), vec2<f32>(0.0, 1.0),
                                      vec2<f32>(-1.0, -1.0), vec2<f32>(0.0, 1.0), vec2<f32>(-1.0, 1.0));
    return vec4<f32>(corners[i], 0.5, 1.0);
}
@fragment
fn fs_main() -> @location(0) vec4<f32> {
    return vec4<f32>(1.0);
}
)";
  return testing::depth_writing_pipeline(device, wgsl, colour_format, WGPUCompareFunction_GreaterEqual);
}

class OcclusionScene : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(gpu.device, nullptr) << gpu.error;
    ASSERT_TRUE(queries.is_ready());
    ASSERT_NE(occluder, nullptr);
  }
  void TearDown() override {
    for (WGPUCommandBuffer commands : held) wgpuCommandBufferRelease(commands);
    if (occluder) wgpuRenderPipelineRelease(occluder);
  }

  // One frame as the window loop records it: draw, resolve after the pass, submit, read back.
  // Held back, the commands wait unsubmitted, as if the GPU were frames behind.
  void frame(bool submit = true) {
    WGPUCommandEncoder encoder = wgpuDeviceCreateCommandEncoder(gpu.device, nullptr);
    target.record(
        encoder, {0, 0, 0, 1},
        [&](WGPURenderPassEncoder pass) {
          wgpuRenderPassEncoderSetPipeline(pass, occluder);
          wgpuRenderPassEncoderDraw(pass, 6, 1, 0, 0);
          queries.draw(pass);
        },
        queries.query_set());
    queries.resolve(encoder);
    WGPUCommandBuffer commands = wgpuCommandEncoderFinish(encoder, nullptr);
    wgpuCommandEncoderRelease(encoder);
    if (submit) {
      WGPUQueue queue = wgpuDeviceGetQueue(gpu.device);
      wgpuQueueSubmit(queue, 1, &commands);
      wgpuQueueRelease(queue);
      wgpuCommandBufferRelease(commands);
    } else {
      held.push_back(commands);
    }
    queries.read_back();
  }

  // What a frame's start sees: the events processed, then the results taken.
  bool next_frame_results(uint64_t& tag, std::vector<bool>& bits) {
    std::this_thread::sleep_for(std::chrono::milliseconds(15));  // a frame's time
    wgpuInstanceProcessEvents(gpu.instance);
    return queries.take_results(tag, bits);
  }

  GpuDevice& gpu = test_gpu();
  OffscreenTarget target{gpu, 64, 64, colour_format, true};
  OcclusionQueries queries{gpu.device, colour_format, 1};
  WGPURenderPipeline occluder = occluder_pipeline(gpu.device);
  std::vector<WGPUCommandBuffer> held;
};

TEST_F(OcclusionScene, PointsBeforeAndBehindAnOccluderComeBackOnce) {
  // Before the occluder, behind it, and two where nothing stands.
  queries.request({{-0.5f, 0, 0.7f}, {-0.5f, 0.2f, 0.2f}, {0.5f, 0, 0.2f}, {0.5f, 0.5f, 0.99f}}, 77, 64, 64);
  frame();
  int arrivals = 0, arrived_at = 0;
  for (int later = 1; later <= 6; ++later) {
    uint64_t tag = 0;
    std::vector<bool> bits;
    // The GPU is let finish each frame, so that the count of frames measures the read-back's
    // slots and not how busy the machine is.
    wgpuDevicePoll(gpu.device, true, nullptr);
    if (next_frame_results(tag, bits)) {
      ++arrivals;
      arrived_at = later;
      EXPECT_EQ(tag, 77u);
      EXPECT_EQ(bits, (std::vector<bool>{true, false, true, true}));
    }
    queries.request({}, 100 + later, 64, 64);  // later frames ask nothing
    frame();
  }
  EXPECT_EQ(arrivals, 1);
  EXPECT_GE(arrived_at, 1);
  EXPECT_LE(arrived_at, 3);
}

TEST_F(OcclusionScene, AtMost1024PointsAreQueried) {
  std::vector<OcclusionQueries::Point> points(1500, {0.5f, 0.5f, 0.9f});
  points[1023] = {-0.5f, 0, 0.1f};  // the last one queried, hidden
  queries.request(points, 5, 64, 64);
  EXPECT_EQ(queries.queued_vertices().size(), 1024u * 6);
  frame();
  EXPECT_TRUE(queries.queued_vertices().empty());
  uint64_t tag = 0;
  std::vector<bool> bits;
  bool arrived = false;
  // A loaded machine can keep lavapipe's queue thread busy for many frames; only the content counts.
  for (int later = 0; later < 400 && !arrived; ++later) arrived = next_frame_results(tag, bits);
  ASSERT_TRUE(arrived);
  ASSERT_EQ(bits.size(), 1024u);
  EXPECT_TRUE(bits[0]);
  EXPECT_FALSE(bits[1023]);
}

TEST_F(OcclusionScene, WhileThreeSlotsAreMappedNothingIsQueried) {
  // Maps complete when the device is next polled or given work; until then all three slots wait.
  for (uint64_t tag = 1; tag <= 4; ++tag) {
    queries.request({{0.5f, 0, 0.5f}}, tag, 64, 64);
    frame(/*submit=*/false);
  }
  EXPECT_EQ(queries.queued_vertices().size(), 6u);  // the fourth frame drew nothing: its square waits
  for (WGPUCommandBuffer commands : held) wgpuCommandBufferRelease(commands);
  held.clear();
  std::vector<uint64_t> tags;
  for (int later = 0; later < 10; ++later) {
    wgpuDevicePoll(gpu.device, true, nullptr);
    uint64_t tag = 0;
    std::vector<bool> bits;
    if (next_frame_results(tag, bits)) tags.push_back(tag);
  }
  ASSERT_FALSE(tags.empty());
  for (uint64_t tag : tags) EXPECT_LE(tag, 3u);
  uint64_t tag = 0;
  std::vector<bool> bits;
  EXPECT_FALSE(queries.take_results(tag, bits));
}

TEST_F(OcclusionScene, GoingAwayWhileMapsArePending) {
  for (uint64_t tag = 1; tag <= 2; ++tag) {
    queries.request({{0.5f, 0, 0.5f}}, tag, 64, 64);
    frame(/*submit=*/false);
  }
  // The queries go away with the fixture while both maps are pending.
}

TEST(OcclusionQueries, RequestsQueueFivePixelSquaresPulledTowardsTheEye) {
  OcclusionQueries queries(nullptr, colour_format, 1);  // queuing needs no GPU
  EXPECT_FALSE(queries.is_ready());
  queries.request({{0, 0, 0.99f}, {0.5f, -0.25f, 0.5f}}, 1, 100, 50);
  const std::vector<glm::vec4>& v = queries.queued_vertices();
  ASSERT_EQ(v.size(), 12u);
  EXPECT_EQ(v[0], glm::vec4(-0.05f, -0.1f, 1.0f, 1.0f));  // 0.99 × 1.04 is clamped to 1
  EXPECT_EQ(v[2], glm::vec4(0.05f, 0.1f, 1.0f, 1.0f));
  EXPECT_EQ(v[5], glm::vec4(-0.05f, 0.1f, 1.0f, 1.0f));
  EXPECT_FLOAT_EQ(v[6].z, 0.52f);
  EXPECT_FLOAT_EQ(v[7].x, 0.55f);
  EXPECT_FLOAT_EQ(v[7].y, -0.35f);
  queries.request({{0, 0, 0.5f}}, 2, 0, 600);  // an empty viewport empties the queue
  EXPECT_TRUE(queries.queued_vertices().empty());
  queries.request({{0, 0, 0.5f}}, 3, 800, NAN);
  EXPECT_TRUE(queries.queued_vertices().empty());
  uint64_t tag = 0;
  std::vector<bool> bits;
  EXPECT_FALSE(queries.take_results(tag, bits));
}

}  // namespace
}  // namespace tarvelo::renderer
