// The program's sky on lavapipe: its atmosphere table against the CPU, where it draws, its cloud
// passes and their history, and the timer kinds of its passes. A picture of the sky is written
// into the build tree.

#include "gpu_errors.h"
#include "offscreen_target.h"

#include "tarvelo/ace_tool/png_codec.h"
#include "tarvelo/renderer/device/gpu_timer.h"
#include "tarvelo/renderer/device/render_switches.h"
#include "tarvelo/renderer/sky/sky.h"
#include "tarvelo/renderer/sky/sky_atmosphere.h"

#include <tarvelo/test_support/files.h>
#include "tarvelo/test_support/paths.h"

#include <webgpu/wgpu.h>

#include <glm/ext/matrix_clip_space.hpp>
#include <glm/ext/matrix_transform.hpp>
#include <glm/gtc/packing.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

namespace tarvelo::renderer {
namespace {

using testing::OffscreenTarget;
using testing::test_gpu;

// Runs Sky objects through whole frames on a real device and checks what they leave behind: texels
// copied back, pixels of an offscreen target, the weight of the cloud history and the pass kinds a
// timer saw. A frame starts with update(), then record_clouds() and record_tables() write into an
// encoder that submit() hands to the queue, while draw() runs inside a render pass. Most fixture
// tests share one Sky, so its table, cloud history and shadow map carry over from test to test.
// The timer and the cloud shadow settings are process-wide, so the fixture sets them before a test
// and puts them back after it.
const glm::vec3 sun_30{0.0f, 0.5f, 0.8660254f};

// Reversed depth, as the main pass draws: 0 far.
glm::mat4 projection(float aspect = 1.0f) {
  glm::mat4 p = glm::perspectiveRH_ZO(glm::radians(80.0f), aspect, 1.0f, 10000.0f);
  // Columns, as glm stores them: the new z is w - z, so after the division depth d becomes 1 - d.
  // The near plane at 1 lands on 1 and the far plane at 10000 on 0.
  const glm::mat4 reverse{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, 1, 1};
  return reverse * p;
}

// The eye stays at (10, 20, 30) and only the direction varies. forward need not have unit length,
// since lookAtRH normalises it, but it must not be parallel to up.
glm::mat4 look(glm::vec3 forward, glm::vec3 up = {0, 1, 0}) {
  return glm::lookAtRH(glm::vec3(10, 20, 30), glm::vec3(10, 20, 30) + forward, up);
}

// Takes over both the encoder and extra and releases them, so a caller must not use either
// afterwards. extra runs after the encoder's own commands in the same submission; it may be null,
// as when a timer has nothing to resolve.
void submit(const GpuDevice& gpu, WGPUCommandEncoder encoder, WGPUCommandBuffer extra = nullptr) {
  std::vector<WGPUCommandBuffer> buffers{wgpuCommandEncoderFinish(encoder, nullptr)};
  if (extra) buffers.push_back(extra);
  WGPUQueue queue = wgpuDeviceGetQueue(gpu.device);
  wgpuQueueSubmit(queue, buffers.size(), buffers.data());
  wgpuQueueRelease(queue);
  for (WGPUCommandBuffer b : buffers) wgpuCommandBufferRelease(b);
  wgpuCommandEncoderRelease(encoder);
}

// A texture's texels, rows packed; its rows must be a multiple of 256 bytes.
std::vector<uint8_t> read_texels(const GpuDevice& gpu, WGPUTexture texture, uint32_t texel_bytes) {
  // Copies the texture into a mappable buffer, submits the copy, then waits for the mapping. The
  // result is empty when the wait fails or no range comes back, so callers check the size before
  // they index.
  const uint32_t width = wgpuTextureGetWidth(texture), height = wgpuTextureGetHeight(texture);
  const uint32_t row = width * texel_bytes;
  WGPUBufferDescriptor desc = WGPU_BUFFER_DESCRIPTOR_INIT;
  desc.size = uint64_t(row) * height;
  desc.usage = WGPUBufferUsage_MapRead | WGPUBufferUsage_CopyDst;
  WGPUBuffer buffer = wgpuDeviceCreateBuffer(gpu.device, &desc);
  WGPUCommandEncoder encoder = wgpuDeviceCreateCommandEncoder(gpu.device, nullptr);
  WGPUTexelCopyTextureInfo source = WGPU_TEXEL_COPY_TEXTURE_INFO_INIT;
  source.texture = texture;
  WGPUTexelCopyBufferInfo target = WGPU_TEXEL_COPY_BUFFER_INFO_INIT;
  target.buffer = buffer;
  target.layout.bytesPerRow = row;
  target.layout.rowsPerImage = height;
  const WGPUExtent3D size{width, height, 1};
  wgpuCommandEncoderCopyTextureToBuffer(encoder, &source, &target, &size);
  submit(gpu, encoder);
  bool done = false;
  WGPUBufferMapCallbackInfo info = WGPU_BUFFER_MAP_CALLBACK_INFO_INIT;
  info.mode = WGPUCallbackMode_AllowProcessEvents;
  // The flag says only that the callback has come, whatever its status; whether there are bytes to
  // read is decided by the null check on the range.
  info.callback = [](WGPUMapAsyncStatus, WGPUStringView, void* flag, void*) {
    *static_cast<bool*>(flag) = true;
  };
  info.userdata1 = &done;
  wgpuBufferMapAsync(buffer, WGPUMapMode_Read, 0, desc.size, info);
  std::vector<uint8_t> out;
  if (testing::wait_until(gpu, done)) {
    const auto* bytes = static_cast<const uint8_t*>(wgpuBufferGetConstMappedRange(buffer, 0, desc.size));
    // The bytes are copied out before the unmap, which ends the life of the mapped pointer.
    if (bytes) out.assign(bytes, bytes + desc.size);
    wgpuBufferUnmap(buffer);
  }
  wgpuBufferRelease(buffer);
  return out;
}

// The RGBA16Float table as floats, rows packed.
std::vector<glm::vec4> read_table(const GpuDevice& gpu, WGPUTexture table) {
  // Eight bytes a texel are four 16-bit halves. A failed read gives no bytes and so an empty
  // table, which the caller's size check catches.
  const std::vector<uint8_t> bytes = read_texels(gpu, table, 8);
  std::vector<glm::vec4> out;
  for (size_t at = 0; at + 8 <= bytes.size(); at += 8) {
    uint64_t packed = 0;
    // Copied rather than cast, because the byte array promises no alignment for a 64-bit read.
    std::memcpy(&packed, bytes.data() + at, 8);
    out.push_back(glm::unpackHalf4x16(packed));
  }
  return out;
}

// Quads of depth 0.5 over the left half, then the sky's face.
struct DepthQuad {
  WGPURenderPipeline pipeline = nullptr;
  explicit DepthQuad(WGPUDevice device) {
    // Clip x from -1 to 0 is the left half of the target. With reversed depth, 0.5 is nearer than
    // the far value 0, so Greater lets the quad pass and its depth stays for whatever is drawn
    // next.
    pipeline = testing::depth_writing_pipeline(device, R"(
@vertex fn vs_main(@builtin(vertex_index) i: u32) -> @builtin(position) vec4<f32> {
    var c = array<vec2<f32>, 6>(vec2(-1.0, -1.0), vec2(0.0, -1.0), vec2(0.0, 1.0),
                                vec2(-1.0, -1.0), vec2(0.0, 1.0), vec2(-1.0, 1.0));
    return vec4<f32>(c[i], 0.5, 1.0);
}
@fragment fn fs_main() -> @location(0) vec4<f32> { return vec4<f32>(1.0, 0.0, 0.0, 1.0); }
)",
                                               WGPUTextureFormat_RGBA8Unorm, WGPUCompareFunction_Greater);
  }
  ~DepthQuad() {
    if (pipeline) wgpuRenderPipelineRelease(pipeline);
  }
  void draw(WGPURenderPassEncoder pass) const {
    wgpuRenderPassEncoderSetPipeline(pass, pipeline);
    wgpuRenderPassEncoderDraw(pass, 6, 1, 0, 0);
  }
};

class SkyTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Without a device sky_ stays null. SetUp then fails on its first assertion, before it reaches
    // sky_, and gtest skips the test body.
    if (!test_gpu().device) return;
    sky_ = new Sky(test_gpu().device, WGPUTextureFormat_RGBA8Unorm);
  }
  static void TearDownTestSuite() {
    // lavapipe runs submitted work on a thread of its own; exiting under it corrupts the heap.
    if (test_gpu().device) wgpuDevicePoll(test_gpu().device, true, nullptr);
    delete sky_;
    sky_ = nullptr;
  }
  void SetUp() override {
    ASSERT_NE(test_gpu().device, nullptr) << test_gpu().error;
    ASSERT_TRUE(sky_->is_ready());
    // The 1024² shadow march is slow on lavapipe; only the test of the pass kinds draws it.
    set_cloud_shadow_settings({false, 0.85f, 3.0f});
  }
  void TearDown() override {
    // The current timer points into timer_, which dies with the fixture, so the pointer is cleared
    // first.
    GpuTimer::set_current(nullptr);
    set_cloud_shadow_settings({});
  }

  // The frames that follow are timed pass by pass, until the test ends.
  GpuTimer& time_passes() {
    WGPUQueue queue = wgpuDeviceGetQueue(test_gpu().device);
    timer_.emplace(test_gpu().device, queue);
    wgpuQueueRelease(queue);
    // Valid only while timer_ holds its value; TearDown clears it before the fixture goes.
    GpuTimer::set_current(&*timer_);
    return *timer_;
  }
  std::optional<GpuTimer> timer_;

  // Everything but the eye's x and the sun is fixed, so a change between two frames comes from
  // these two alone. Each call begins a new frame for the cloud history.
  static void update(double eye_x = 0.0, glm::vec3 sun = sun_30) {
    SkyInput in;
    in.sun = sun;
    in.eye_height = 20.0f;
    in.eye_x = eye_x;
    in.cover = 0.55f;
    sky_->update(in);
  }
  static void tables() {
    WGPUCommandEncoder encoder = wgpuDeviceCreateCommandEncoder(test_gpu().device, nullptr);
    sky_->record_tables(encoder);
    submit(test_gpu(), encoder);
  }
  // Records and submits the cloud passes for a view of this size and returns the weight they used:
  // 1 when no earlier frame could be blended in, cloud_history_weight when one could.
  static float clouds(uint32_t width, uint32_t height) {
    WGPUCommandEncoder encoder = wgpuDeviceCreateCommandEncoder(test_gpu().device, nullptr);
    sky_->record_clouds(encoder, projection(), look({0, 0.3f, 1}), width, height);
    submit(test_gpu(), encoder);
    return sky_->last_cloud_weight();
  }

  static Sky* sky_;
};
Sky* SkyTest::sky_ = nullptr;

TEST_F(SkyTest, AtmosphereTableMatchesTheCpu) {
  const GpuDevice& gpu = test_gpu();
  const std::string errors = testing::validation_errors(gpu, [] {
    update();
    tables();
  });
  EXPECT_EQ(errors, "");
  const std::vector<glm::vec4> table = read_table(gpu, sky_->atmosphere_table());
  ASSERT_EQ(table.size(), size_t(sky_table_width) * sky_table_height);
  const glm::dvec3 sun = glm::normalize(glm::dvec3(sun_30));
  int checked = 0;
  for (uint32_t k = 0; k < 20; ++k) {
    // Strides of 53 and 29 scatter the 20 samples: before wrapping, k = 0 gives (7, 3) and k = 1
    // gives (60, 32). Rows stop ten past the middle of the table.
    const uint32_t x = (k * 53 + 7) % sky_table_width, y = (k * 29 + 3) % (sky_table_height / 2 + 10);
    // The half texel aims at the texel's centre, where the GPU evaluated it; without it the CPU
    // would compute a slightly different direction.
    const glm::vec2 uv{(static_cast<float>(x) + 0.5f) / sky_table_width,
                       (static_cast<float>(y) + 0.5f) / sky_table_height};
    // The height 20.0 must equal eye_height in update(), or the two sides compute different skies.
    const glm::dvec3 cpu = atmosphere_radiance(glm::dvec3(table_direction(uv)), sun, 20.0);
    const glm::vec4 gpu_value = table[size_t(y) * sky_table_width + x];
    // Two per cent plus a small floor: a channel of 0.5 may be off by 0.0101, while one near zero
    // still has 0.0001 of room.
    for (int c = 0; c < 3; ++c)
      EXPECT_NEAR(gpu_value[c], cpu[c], 0.02 * cpu[c] + 1e-4)
          << "texel " << x << ", " << y << " channel " << c;
    EXPECT_EQ(gpu_value.a, 1.0f);
    ++checked;
  }
  EXPECT_EQ(checked, 20);
  // The middle texel of row 0.
  const glm::vec4 zenith = table[sky_table_width / 2];
  EXPECT_GT(zenith.b, zenith.g);
  EXPECT_GT(zenith.g, zenith.r);
}

TEST_F(SkyTest, DrawsOnlyWhereNothingWasDrawnAndNotForFaceSeven) {
  const GpuDevice& gpu = test_gpu();
  DepthQuad quad(gpu.device);
  OffscreenTarget target(gpu, 64, 64, WGPUTextureFormat_RGBA8Unorm, true);
  const glm::mat4 view = look({0, 0.05f, 1});
  std::string error;
  const std::string errors = testing::validation_errors(gpu, [&] {
    // The table is recorded in one frame and the second update() opens the frame that draws with
    // it, the same order as the loop in LooksLikeASky.
    update();
    tables();
    update();
    // A failed ASSERT here leaves only the lambda; the test goes on to the checks below.
    ASSERT_TRUE(target.render(
        {0, 0, 0, 1},
        [&](WGPURenderPassEncoder pass) {
          // The quad goes first, so the sky meets its depth in the left half and the cleared depth
          // in the right.
          quad.draw(pass);
          sky_->draw(pass, projection(), view, 0);
        },
        error))
        << error;
  });
  EXPECT_EQ(errors, "");
  // Steps of 3 visit columns 30 and 33, one on each side of the quad's edge at 32. The clear
  // colour is black, so any light on the right came from the sky.
  for (uint32_t y = 0; y < 64; y += 3)
    for (uint32_t x = 0; x < 64; x += 3) {
      const testing::Rgba p = target.pixel(x, y);
      if (x < 32) {
        EXPECT_EQ(p, (testing::Rgba{255, 0, 0, 255})) << x << ", " << y;
      } else {
        EXPECT_GT(int(p.r) + p.g + p.b, 0) << x << ", " << y;
      }
    }
  // No quad this time: for face 7 the whole target must keep its clear colour.
  ASSERT_TRUE(target.render(
      {0, 0, 0, 1}, [&](WGPURenderPassEncoder pass) { sky_->draw(pass, projection(), view, 7); }, error));
  for (uint32_t y = 0; y < 64; y += 7)
    for (uint32_t x = 0; x < 64; x += 7) EXPECT_EQ(target.pixel(x, y), (testing::Rgba{0, 0, 0, 255}));
}

TEST_F(SkyTest, LooksLikeASky) {
  const GpuDevice& gpu = test_gpu();
  OffscreenTarget target(gpu, 192, 128, WGPUTextureFormat_RGBA8Unorm, true);
  const glm::mat4 view = look({0, 0.25f, 1});
  std::string error;
  update();
  // Recorded once ahead of the loop, because each frame draws before it records its own table.
  tables();
  for (int frame = 0; frame < 4; ++frame) {
    update();
    clouds(192, 128);
    ASSERT_TRUE(target.render(
        {0, 0, 0, 1}, [&](WGPURenderPassEncoder pass) { sky_->draw(pass, projection(1.5f), view, 0); },
        error));
    tables();
  }
  const std::vector<uint8_t> png = tools::encode_png(192, 128, target.pixels());
  test_support::write_file(test_support::binary_dir() + "/renderer/sky_day.png",
                           std::string_view(reinterpret_cast<const char*>(png.data()), png.size()));
  // Up high the sky is blue; low down, below the horizon, the horizon's colour.
  const testing::Rgba top = target.pixel(5, 2);
  EXPECT_GT(top.b, top.r);
  // The view looks up about 14° and spans 80° from top to bottom, so row 125 of 128 looks about
  // 25° below the horizon.
  const testing::Rgba bottom = target.pixel(96, 125);
  EXPECT_GT(int(bottom.r) + bottom.g + bottom.b, 100);
}

TEST_F(SkyTest, CloudPassesKeepTheirHistoryWhileItFits) {
  const GpuDevice& gpu = test_gpu();
  const std::string errors = testing::validation_errors(gpu, [] {
    update();
    // Holds because no test above this one draws clouds at 64 × 48; one that did in the frame just
    // before would leave a history that fits.
    EXPECT_EQ(clouds(64, 48), 1.0f);  // first pass or new size
    EXPECT_EQ(sky_->cloud_width(), 32u);
    EXPECT_EQ(sky_->cloud_height(), 24u);
    update();
    EXPECT_EQ(clouds(64, 48), cloud_history_weight);
    update();
    // Cloud targets are half the view, rounded up: 64 gives 32 and 65 gives 33. The new size has
    // no history to blend.
    EXPECT_EQ(clouds(65, 48), 1.0f);  // resized to 33 × 24
    EXPECT_EQ(sky_->cloud_width(), 33u);
    update();
    update();  // a frame without a cloud pass
    // Same size as before, yet the history is dropped: it must come from the frame directly
    // before.
    EXPECT_EQ(clouds(65, 48), 1.0f);
    update(65530.0);
    // Only sets up a history near x = 65530; its own weight is not checked, since the eye has just
    // jumped there from 0.
    clouds(65, 48);
    update(65535.0);
    // A step of 5 on the same side of the period keeps the history; the same step from 65535 to
    // 65540 does not.
    EXPECT_EQ(clouds(65, 48), cloud_history_weight);
    update(65540.0);
    EXPECT_EQ(clouds(65, 48), 1.0f);  // crossed the field's period
    update(65545.0);
    EXPECT_EQ(clouds(65, 48), cloud_history_weight);
  });
  EXPECT_EQ(errors, "");
}

TEST_F(SkyTest, PassesAreTimedUnderTheirKinds) {
  const GpuDevice& gpu = test_gpu();
  GpuTimer& timer = time_passes();
  ASSERT_TRUE(timer.has_query_set());
  // SetUp turned the cloud shadows off; the defaults bring them back for this test.
  set_cloud_shadow_settings({});
  // A view of width 0 records no cloud pass: the frame has nothing to resolve.
  timer.begin_frame();
  update();
  WGPUCommandEncoder encoder = wgpuDeviceCreateCommandEncoder(gpu.device, nullptr);
  sky_->record_clouds(encoder, projection(), look({0, 0, 1}), 0, 48);
  sky_->record_clouds(encoder, projection(), look({0, 0, 1}), 64, 0);
  EXPECT_EQ(timer.resolve(), nullptr);
  timer.read_back();
  submit(gpu, encoder);

  timer.begin_frame();
  update(5000.0, glm::vec3(0.3f, 0.6f, 0.5f));  // moved and turned: the shadow is due
  encoder = wgpuDeviceCreateCommandEncoder(gpu.device, nullptr);
  sky_->record_clouds(encoder, projection(), look({0, 0, 1}), 64, 48);
  sky_->record_tables(encoder);
  // resolve() comes after the passes are recorded, and its commands are submitted behind them.
  // read_back() follows the submission.
  submit(gpu, encoder, timer.resolve());
  timer.read_back();
  // Polling waits for the submitted work and processing events lets the callbacks run;
  // take_results() counts on both having happened.
  for (int i = 0; i < 3; ++i) {
    wgpuDevicePoll(gpu.device, true, nullptr);
    wgpuInstanceProcessEvents(gpu.instance);
  }
  const GpuTimerResults r = timer.take_results();
  EXPECT_EQ(r.seen[pass_kind::clouds], 1);
  EXPECT_EQ(r.seen[pass_kind::cloud_shadows], 1);
  EXPECT_EQ(r.seen[pass_kind::sky_table], 1);
  EXPECT_EQ(sky_->cloud_shadow().strength, 0.85f * 1.0f);
  EXPECT_NE(sky_->cloud_shadow().view, nullptr);
}

TEST_F(SkyTest, EveryFrameDrawsPartOfTheCloudShadowWhileTheSunIsUp) {
  const GpuDevice& gpu = test_gpu();
  GpuTimer& timer = time_passes();
  ASSERT_TRUE(timer.has_query_set());
  set_cloud_shadow_settings({});
  const glm::vec3 turned = glm::normalize(glm::vec3(0.1f, 0.5f, 0.8660254f));
  for (int frame = 0; frame < 6; ++frame) {
    timer.begin_frame();
    // Frame 0 turns the sun, frame 1 turns it back and frames 2 to 5 hold it still; all six must
    // draw exactly one shadow pass.
    update(0.0, frame == 0 ? turned : sun_30);
    WGPUCommandEncoder encoder = wgpuDeviceCreateCommandEncoder(gpu.device, nullptr);
    sky_->record_clouds(encoder, projection(), look({0, 0.3f, 1}), 64, 48);
    submit(gpu, encoder, timer.resolve());
    timer.read_back();
    for (int i = 0; i < 3; ++i) {
      wgpuDevicePoll(gpu.device, true, nullptr);
      wgpuInstanceProcessEvents(gpu.instance);
    }
    const GpuTimerResults r = timer.take_results();
    EXPECT_EQ(r.seen[pass_kind::clouds], 1) << frame;
    EXPECT_EQ(r.seen[pass_kind::cloud_shadows], 1) << frame;
  }
  EXPECT_GT(sky_->cloud_shadow().strength, 0.0f);
}

// The map drawn a band a frame from the block it was begun with is the map drawn whole, though the
// eye moves on while it is drawn.
TEST_F(SkyTest, TheMapDrawnInQuartersIsTheMapDrawnWhole) {
  const GpuDevice& gpu = test_gpu();
  // A Sky of its own, since the shared one may be partway through a map; here the first frame
  // surely begins one.
  Sky sky(gpu.device, WGPUTextureFormat_RGBA8Unorm);
  ASSERT_TRUE(sky.is_ready());
  set_cloud_shadow_settings({});
  const auto frame = [&](double eye_x) {
    SkyInput in;
    in.sun = sun_30;
    in.eye_height = 20.0f;
    in.eye_x = eye_x;
    in.cover = 0.55f;
    in.wind_x = 8.0f;
    // No time passes while the eye stands at 0, so the clouds keep still and the first and fifth
    // frames begin their maps from the same state. Once the eye moves, time and wind move too.
    in.dt = eye_x == 0.0 ? 0.0f : 0.05f;
    sky.update(in);
    WGPUCommandEncoder encoder = wgpuDeviceCreateCommandEncoder(gpu.device, nullptr);
    sky.record_clouds(encoder, projection(), look({0, 0.3f, 1}), 64, 48);
    submit(gpu, encoder);
  };
  // Four frames, one band each, complete a map.
  for (int i = 0; i < 4; ++i) frame(0.0);
  const std::vector<uint8_t> whole = read_texels(gpu, sky.cloud_shadow_texture(), 1);
  frame(0.0);  // the fifth frame begins the next map where the first was begun
  // These finish the map the fifth frame began. Bands drawn from the current eye instead of the
  // starting one would shift and show up as differing texels.
  for (double x : {90.0, 180.0, 270.0}) frame(x);
  const std::vector<uint8_t> quarters = read_texels(gpu, sky.cloud_shadow_texture(), 1);
  ASSERT_EQ(whole.size(), size_t(1024) * 1024);
  ASSERT_EQ(quarters.size(), whole.size());
  size_t shaded = 0, apart = 0;
  int worst = 0;
  for (size_t i = 0; i < whole.size(); ++i) {
    shaded += whole[i] < 200;
    const int d = std::abs(int(whole[i]) - int(quarters[i]));
    apart += d > 0;
    worst = std::max(worst, d);
  }
  // Guards the comparison below: two maps without shadows would agree and prove nothing. More than
  // 10485 of the 1048576 texels must be below 200.
  EXPECT_GT(shaded, whole.size() / 100) << "the map should hold cloud shadows";
  EXPECT_LE(worst, 1) << apart << " texels differ";
  // The local Sky is destroyed on return, so its submitted work is waited for first.
  wgpuDevicePoll(gpu.device, true, nullptr);
}

TEST_F(SkyTest, TheAtmosphereTableIsDrawnAgainOnlyWhenTheSunOrTheHeightMoved) {
  const GpuDevice& gpu = test_gpu();
  GpuTimer& timer = time_passes();
  ASSERT_TRUE(timer.has_query_set());
  // A sun no other test uses, so the first frame must draw the table whatever the shared Sky held
  // before.
  const glm::vec3 sun = glm::normalize(glm::vec3(-0.4f, 0.35f, 0.6f));
  // Turns the sun by about 0.001°, against about 0.1° for the next one.
  const glm::vec3 nudged = glm::normalize(sun + glm::vec3(0.0f, 0.00002f, 0.0f));
  const glm::vec3 turned = glm::normalize(sun + glm::vec3(0.0f, 0.002f, 0.0f));
  struct Frame {
    glm::vec3 sun;
    float height;
  };
  // In order: new sun, unchanged, nudge with a climb of 0.2, turn, unchanged, climb of 3.8.
  const Frame frames[] = {{sun, 20.0f},    {sun, 20.0f},    {nudged, 20.2f},
                          {turned, 20.2f}, {turned, 20.2f}, {turned, 24.0f}};
  std::string drawn;
  for (const Frame& f : frames) {
    timer.begin_frame();
    SkyInput in;
    in.sun = f.sun;
    in.eye_height = f.height;
    in.cover = 0.55f;
    sky_->update(in);
    WGPUCommandEncoder encoder = wgpuDeviceCreateCommandEncoder(gpu.device, nullptr);
    sky_->record_tables(encoder);
    submit(gpu, encoder, timer.resolve());
    timer.read_back();
    for (int i = 0; i < 3; ++i) {
      wgpuDevicePoll(gpu.device, true, nullptr);
      wgpuInstanceProcessEvents(gpu.instance);
    }
    // One letter a frame, so a failure shows at once which frame drew or kept the table.
    drawn += timer.take_results().seen[pass_kind::sky_table] ? "t" : ".";
  }
  // A nudge far below a colour step keeps the table; a turn or a climb draws it again.
  EXPECT_EQ(drawn, "t..t.t");
}

TEST(SkyHandle, EmptyHandleGivesDefaultsAndDrawsNothing) {
  Sky sky;
  EXPECT_FALSE(sky.is_ready());
  EXPECT_EQ(sky.fog_colour(), glm::vec3(0.6f));
  const FogRing ring = sky.fog_ring();
  // An invalid ring still carries a direction of unit length, (0, 1).
  EXPECT_FALSE(ring.valid);
  EXPECT_EQ(ring.way_x, 0.0f);
  EXPECT_EQ(ring.way_z, 1.0f);
  const CloudShadow shadow = sky.cloud_shadow();
  EXPECT_EQ(shadow.view, nullptr);
  EXPECT_EQ(shadow.strength, 0.0f);
  EXPECT_EQ(shadow.half_width, 0.0f);
  EXPECT_EQ(shadow.edge_high, 1.0f);
  sky.update({});
  // The encoders are null on purpose: an empty handle must return before it records anything.
  sky.record_clouds(nullptr, glm::mat4(1.0f), glm::mat4(1.0f), 64, 64);
  sky.record_tables(nullptr);
  // A sky without a device is not ready either.
  Sky no_device(nullptr, WGPUTextureFormat_RGBA8Unorm);
  EXPECT_FALSE(no_device.is_ready());
}

}  // namespace
}  // namespace tarvelo::renderer
