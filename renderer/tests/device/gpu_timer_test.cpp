// The pass timer on lavapipe, which offers timestamp queries, and on a device made without them.

#include "gpu_errors.h"
#include "offscreen_target.h"

#include "tarvelo/renderer/device/gpu_timer.h"

#include <webgpu/wgpu.h>

#include <gtest/gtest.h>

#include <vector>

namespace tarvelo::renderer {
namespace {

using testing::test_gpu;

// One frame as the viewer records it: a cleared 4 × 4 render pass per kind, then the resolve
// buffer last in the submission and the read-back after it.
struct TimedFrames {
  const GpuDevice& gpu;
  GpuTimer& timer;
  WGPUTexture texture = nullptr;
  WGPUTextureView view = nullptr;

  TimedFrames(const GpuDevice& g, GpuTimer& t) : gpu(g), timer(t) {
    WGPUTextureDescriptor desc = WGPU_TEXTURE_DESCRIPTOR_INIT;
    desc.usage = WGPUTextureUsage_RenderAttachment;
    desc.size = {4, 4, 1};
    desc.format = WGPUTextureFormat_RGBA8Unorm;
    texture = wgpuDeviceCreateTexture(gpu.device, &desc);
    view = wgpuTextureCreateView(texture, nullptr);
  }
  ~TimedFrames() {
    wgpuTextureViewRelease(view);
    wgpuTextureRelease(texture);
  }

  // Returns whether resolve gave a command buffer.
  bool frame(const std::vector<uint8_t>& kinds) {
    timer.begin_frame();
    WGPUCommandEncoder encoder = wgpuDeviceCreateCommandEncoder(gpu.device, nullptr);
    for (uint8_t kind : kinds) {
      const auto writes = GpuTimer::pass_writes(kind);
      WGPURenderPassColorAttachment colour = WGPU_RENDER_PASS_COLOR_ATTACHMENT_INIT;
      colour.view = view;
      colour.loadOp = WGPULoadOp_Clear;
      colour.storeOp = WGPUStoreOp_Store;
      WGPURenderPassDescriptor pass_desc = WGPU_RENDER_PASS_DESCRIPTOR_INIT;
      pass_desc.colorAttachmentCount = 1;
      pass_desc.colorAttachments = &colour;
      pass_desc.timestampWrites = writes ? &*writes : nullptr;
      WGPURenderPassEncoder pass = wgpuCommandEncoderBeginRenderPass(encoder, &pass_desc);
      wgpuRenderPassEncoderEnd(pass);
      wgpuRenderPassEncoderRelease(pass);
    }
    std::vector<WGPUCommandBuffer> buffers{wgpuCommandEncoderFinish(encoder, nullptr)};
    wgpuCommandEncoderRelease(encoder);
    WGPUCommandBuffer resolved = timer.resolve();
    if (resolved) buffers.push_back(resolved);
    WGPUQueue queue = wgpuDeviceGetQueue(gpu.device);
    wgpuQueueSubmit(queue, buffers.size(), buffers.data());
    wgpuQueueRelease(queue);
    for (WGPUCommandBuffer b : buffers) wgpuCommandBufferRelease(b);
    timer.read_back();
    return resolved != nullptr;
  }

  void poll() {
    for (int i = 0; i < 3; ++i) {
      wgpuDevicePoll(gpu.device, true, nullptr);
      wgpuInstanceProcessEvents(gpu.instance);
    }
  }
};

class GpuTimerTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(test_gpu().device, nullptr) << test_gpu().error; }
  void TearDown() override {
    GpuTimer::set_current(nullptr);
    wgpuDevicePoll(test_gpu().device, true, nullptr);  // lavapipe's own thread must not outlive the test
  }
};

TEST_F(GpuTimerTest, TimesPassesByKindOnLavapipe) {
  const GpuDevice& gpu = test_gpu();
  WGPUQueue queue = wgpuDeviceGetQueue(gpu.device);
  GpuTimer timer(gpu.device, queue);
  wgpuQueueRelease(queue);
  ASSERT_TRUE(timer.has_query_set());
  EXPECT_GT(timer.timestamp_period(), 0.0);
  GpuTimer::set_current(&timer);
  TimedFrames frames(gpu, timer);

  std::string errors = testing::validation_errors(gpu, [&] {
    for (int i = 0; i < 3; ++i) {
      EXPECT_TRUE(frames.frame(
          {pass_kind::clouds, pass_kind::sky_table, pass_kind::sky_table, pass_kind::main_pass}));
      frames.poll();
    }
  });
  EXPECT_EQ(errors, "");
  const GpuTimerResults r = timer.take_results();
  EXPECT_EQ(r.frames_measured, 3u);
  for (uint8_t kind = 0; kind < pass_kind::count; ++kind) {
    const bool used =
        kind == pass_kind::clouds || kind == pass_kind::sky_table || kind == pass_kind::main_pass;
    EXPECT_EQ(r.seen[kind], used ? 1 : 0) << int(kind);
    if (used) {
      EXPECT_GT(r.milliseconds[kind], 0.0) << int(kind);
      EXPECT_GE(r.frame_span_ms, r.milliseconds[kind]) << int(kind);
    } else {
      EXPECT_EQ(r.milliseconds[kind], 0.0) << int(kind);
    }
  }
  // Each frame stays apart in the recent ones, whatever was taken.
  const std::vector<GpuTimerResults> recent = timer.recent_frames();
  ASSERT_EQ(recent.size(), 3u);
  double spans = 0.0;
  for (const GpuTimerResults& f : recent) {
    EXPECT_EQ(f.frames_measured, 1u);
    EXPECT_EQ(f.seen[pass_kind::clouds], 1);
    spans += f.frame_span_ms;
  }
  EXPECT_NEAR(spans, r.frame_span_ms, 1e-9);
  const GpuTimerResults again = timer.take_results();
  EXPECT_EQ(again.frames_measured, 0u);
  EXPECT_EQ(again.frame_span_ms, 0.0);
  for (uint8_t kind = 0; kind < pass_kind::count; ++kind) {
    EXPECT_EQ(again.milliseconds[kind], 0.0);
    EXPECT_EQ(again.seen[kind], 0);
  }
}

TEST_F(GpuTimerTest, SixtyFifthPassOfAFrameGoesUntimed) {
  const GpuDevice& gpu = test_gpu();
  GpuTimer timer(gpu.device, nullptr);
  GpuTimer::set_current(&timer);
  timer.begin_frame();
  for (uint32_t n = 0; n < gpu_timer_max_passes; ++n) {
    const auto writes = GpuTimer::pass_writes(pass_kind::gtao);
    ASSERT_TRUE(writes);
    EXPECT_EQ(writes->querySet != nullptr, true);
    EXPECT_EQ(writes->beginningOfPassWriteIndex, 2 * n);
    EXPECT_EQ(writes->endOfPassWriteIndex, 2 * n + 1);
  }
  EXPECT_FALSE(GpuTimer::pass_writes(pass_kind::gtao));
  WGPUCommandBuffer resolved = timer.resolve();
  EXPECT_NE(resolved, nullptr);
  if (resolved) wgpuCommandBufferRelease(resolved);
  // After the resolve the frame is closed to late passes.
  EXPECT_FALSE(GpuTimer::pass_writes(pass_kind::gtao));

  // 65 real passes: the first 64 are timed and the frame still resolves without errors.
  TimedFrames frames(gpu, timer);
  const std::string errors = testing::validation_errors(gpu, [&] {
    EXPECT_TRUE(frames.frame(std::vector<uint8_t>(65, pass_kind::gtao)));
    frames.poll();
  });
  EXPECT_EQ(errors, "");
  const GpuTimerResults r = timer.take_results();
  EXPECT_EQ(r.frames_measured, 1u);
  EXPECT_EQ(r.seen[pass_kind::gtao], 1);
}

TEST_F(GpuTimerTest, FramesWithoutPassesOrFreeSlotsAreNotTimed) {
  const GpuDevice& gpu = test_gpu();
  GpuTimer timer(gpu.device, nullptr);
  GpuTimer::set_current(&timer);
  TimedFrames frames(gpu, timer);
  // No pass: no command buffer, and the slot stays free.
  EXPECT_FALSE(frames.frame({}));
  // Three frames whose maps are still pending (their buffers are dropped unsubmitted, so no
  // submission delivers the maps early) occupy all three slots: the next frame is not timed.
  for (int i = 0; i < 3; ++i) {
    timer.begin_frame();
    ASSERT_TRUE(GpuTimer::pass_writes(pass_kind::depth_copy));
    WGPUCommandBuffer unsent = timer.resolve();
    ASSERT_NE(unsent, nullptr);
    wgpuCommandBufferRelease(unsent);
    timer.read_back();
  }
  timer.begin_frame();
  EXPECT_FALSE(GpuTimer::pass_writes(pass_kind::depth_copy));
  EXPECT_EQ(timer.resolve(), nullptr);
  timer.read_back();
  frames.poll();
  EXPECT_EQ(timer.take_results().frames_measured, 0u);  // their stamps were never written
  // The maps came back and free the slots again.
  EXPECT_TRUE(frames.frame({pass_kind::depth_copy}));
  frames.poll();
  EXPECT_EQ(timer.take_results().frames_measured, 1u);
}

// The destructor waits for maps still in flight, so their callbacks never reach a freed timer
// (the sanitizer trees would catch it).
TEST_F(GpuTimerTest, DestructorWaitsForMapsInFlight) {
  const GpuDevice& gpu = test_gpu();
  {
    GpuTimer timer(gpu.device, nullptr);
    GpuTimer::set_current(&timer);
    TimedFrames frames(gpu, timer);
    EXPECT_TRUE(frames.frame({pass_kind::tone_curve}));
    EXPECT_TRUE(frames.frame({pass_kind::interface}));
  }
  EXPECT_EQ(GpuTimer::current(), nullptr);
  wgpuDevicePoll(gpu.device, true, nullptr);
  wgpuInstanceProcessEvents(gpu.instance);
}

TEST_F(GpuTimerTest, DeviceWithoutTimestampsTimesNothing) {
  GpuDevice plain = testing::device_with(test_gpu(), {});
  ASSERT_NE(plain.device, nullptr);
  ASSERT_FALSE(wgpuDeviceHasFeature(plain.device, WGPUFeatureName_TimestampQuery));
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  {
    GpuTimer timer(plain.device, nullptr);
    EXPECT_FALSE(timer.has_query_set());
    EXPECT_EQ(timer.timestamp_period(), 1.0);
    // The viewer makes only a timer with a query set current.
    EXPECT_EQ(GpuTimer::current(), nullptr);
    TimedFrames frames(plain, timer);
    EXPECT_FALSE(frames.frame({pass_kind::main_pass}));
    GpuTimer::set_current(&timer);  // even when made current, passes get no writes
    timer.begin_frame();
    EXPECT_FALSE(GpuTimer::pass_writes(pass_kind::main_pass));
    EXPECT_EQ(timer.resolve(), nullptr);
    timer.read_back();
    const GpuTimerResults r = timer.take_results();
    EXPECT_EQ(r.frames_measured, 0u);
    EXPECT_EQ(r.frame_span_ms, 0.0);
  }
  EXPECT_EQ(GpuTimer::current(), nullptr);  // the destructor let go of it
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST(GpuTimerStamps, AddsPassesByKindAndSkipsBadPairs) {
  GpuTimerResults r;
  const std::vector<uint64_t> stamps{100, 300, 400, 1000, 0, 50, 2000, 1500, 1100, 1200, 90, 95};
  const std::vector<uint8_t> kinds{pass_kind::clouds,    pass_kind::clouds,    pass_kind::sky_table,
                                   pass_kind::sky_table, pass_kind::water_sky, 200};
  add_frame_stamps(r, stamps.data(), kinds.data(), 6, 2.0);
  EXPECT_DOUBLE_EQ(r.milliseconds[pass_kind::clouds], (200 + 600) * 2.0 / 1e6);  // two passes add up
  EXPECT_EQ(r.seen[pass_kind::sky_table], 0);  // zero and reversed stamps are skipped
  EXPECT_EQ(r.seen[pass_kind::water_sky], 1);
  EXPECT_DOUBLE_EQ(r.frame_span_ms, (1200 - 90) * 2.0 / 1e6);
  EXPECT_EQ(r.frames_measured, 1u);
  add_frame_stamps(r, stamps.data() + 4, kinds.data() + 2, 2, 2.0);
  EXPECT_EQ(r.frames_measured, 1u);  // a frame where nothing counted is not measured
}

TEST(GpuTimerStamps, NamesKinds) {
  EXPECT_EQ(pass_name(pass_kind::sun_shadows), "sun shadows");
  EXPECT_EQ(pass_name(pass_kind::clouds), "clouds");
  EXPECT_EQ(pass_name(pass_kind::water_sky), "water's sky");
  EXPECT_EQ(pass_name(15), "");
}

}  // namespace
}  // namespace tarvelo::renderer
