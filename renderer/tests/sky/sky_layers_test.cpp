// The content's sky on lavapipe: loading its textures, drawing its layers and satellites in both
// modes, and the reflection probe's faces.

#include "content_folder.h"
#include "gpu_errors.h"
#include "offscreen_target.h"

#include "tarvelo/ace_tool/ace_writer.h"
#include "tarvelo/renderer/device/gpu_timer.h"
#include "tarvelo/renderer/device/texture_readback.h"
#include "tarvelo/renderer/sky/sky_layers.h"

#include <webgpu/wgpu.h>

#include <glm/ext/matrix_clip_space.hpp>
#include <glm/ext/matrix_transform.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace tarvelo::renderer {
namespace {

using testing::OffscreenTarget;
using testing::test_gpu;

// Draws a small made-up sky through SkyLayers on a real device and counts exact pixel colours to
// tell which items were drawn. Each texture is one flat colour, so blue stands for the dome,
// yellow for the sun and green for the moon. The fixture writes these textures and mounts them; a
// test then loads environment() and renders it with state(), whose two layers and two satellites
// must match it in number and order. The probe tests record cube faces into their own command
// encoders, and the last tests need no device.
std::string solid_ace(uint8_t r, uint8_t g, uint8_t b) {
  std::vector<uint8_t> pixels;
  for (int i = 0; i < 64; ++i) pixels.insert(pixels.end(), {r, g, b, 255});
  tools::AceWriteOptions options;
  options.format = tools::AceFormat::rgb;
  options.zlib = false;
  const tools::AceWriteResult ace = tools::write_ace(8, 8, pixels, options);
  return std::string(ace.bytes.begin(), ace.bytes.end());
}

formats::AnimatedShader shader_of(const char* shader, const char* texture, int64_t address = 1) {
  formats::AnimatedShader s;
  s.shader = shader;
  s.texture = texture;
  // Picks the sampler's address mode: 1 ends up as repeat, 2 as clamp to edge.
  s.texture_slot_value = address;
  return s;
}

// Two layers (the second's texture is missing) and two satellites, sun and moon.
formats::EnvironmentFile environment() {
  formats::EnvironmentFile env;
  formats::SkyLayer dome;
  dome.top_faces = 12;
  dome.top_radius = 1000;
  dome.top_height = 600;
  // The band reaches down to -200, below the horizon, so a level view meets the dome instead of
  // the clear colour.
  dome.edge_steps = {{-200, 1400}};
  dome.shader = shader_of("tex", "sky.ace");
  env.sky_layers.push_back(dome);
  // push_back stored a copy, so changing the shader here leaves the first layer's texture alone.
  dome.shader = shader_of("tex", "missing.ace");
  env.sky_layers.push_back(dome);
  formats::SkySatellite satellite;
  satellite.shader = shader_of("tex", "sun.ace");
  env.satellites.push_back(satellite);
  satellite.shader = shader_of("tex", "moon.ace", 2);
  env.satellites.push_back(satellite);
  return env;
}

SkyEnvironment state(bool layers, bool sun, bool moon) {
  SkyEnvironment s;
  s.layers.assign(2, LayerState{layers, 1.0f, 0.0f, 0.0f});
  SatelliteState sat;
  sat.scale = 1.0f;  // 150 m and 100 m half sizes, 2000 m out: well inside the view
  // White leaves the texture's own colour unchanged, which the exact pixel counts rely on.
  sat.direct_colour = 0xFFFFFFFF;
  sat.visible = sun;
  s.satellites.push_back(sat);
  sat.visible = moon;
  s.satellites.push_back(sat);
  s.lighting.fog_colour = {0.2f, 0.3f, 0.4f, 1.0f};
  return s;
}

glm::mat4 projection() {
  // Columns are listed first, so this maps z to w - z: the near plane gets depth 1 and the far
  // plane 0. A satellite 2000 m out lands at about 0.0004.
  const glm::mat4 reverse{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, 1, 1};
  return reverse * glm::perspectiveRH_ZO(glm::radians(60.0f), 1.0f, 1.0f, 10000.0f);
}

// Looking along +z at the horizon, where both satellites stand (azimuth and elevation 0).
glm::mat4 towards_satellites() {
  return glm::lookAtRH(glm::vec3(5, 2, 7), glm::vec3(5, 2, 8), glm::vec3(0, 1, 0));
}

class SkyLayersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure here skips the test body, but TearDown still runs, which is why it checks
    // the device again.
    ASSERT_NE(test_gpu().device, nullptr) << test_gpu().error;
    content_.write("textures/sky.ace", solid_ace(0, 0, 255));
    content_.write("textures/sun.ace", solid_ace(255, 255, 0));
    content_.write("textures/moon.ace", solid_ace(0, 255, 0));
    vfs_ = content_.mount();
    // The first folder holds none of the textures, so the search has to go on to the second.
    folders_ = {testing::vpath("nothing"), testing::vpath("textures")};
  }

  // lavapipe runs submitted work on a thread of its own; exiting under it corrupts the heap.
  void TearDown() override {
    if (test_gpu().device) wgpuDevicePoll(test_gpu().device, true, nullptr);
  }

  std::vector<testing::Rgba> render(SkyLayers& sky, const SkyEnvironment& s, bool native) {
    OffscreenTarget target(test_gpu(), 32, 32, WGPUTextureFormat_RGBA8Unorm, true);
    std::string error;
    // The ASSERT macros return without a value and cannot be used in a function that returns one,
    // hence EXPECT.
    EXPECT_TRUE(target.render(
        {0, 0, 0, 1},
        [&](WGPURenderPassEncoder pass) {
          if (native)
            sky.draw_face(pass, projection(), towards_satellites(), s, 0);
          else
            sky.draw(pass, projection(), towards_satellites(), s);
        },
        error))
        << error;
    std::vector<testing::Rgba> out;
    for (uint32_t y = 0; y < 32; ++y)
      for (uint32_t x = 0; x < 32; ++x) out.push_back(target.pixel(x, y));
    return out;
  }

  static size_t count(const std::vector<testing::Rgba>& pixels, testing::Rgba colour) {
    // Only exact matches count; a pixel mixed from two colours falls under neither.
    return size_t(std::count(pixels.begin(), pixels.end(), colour));
  }

  // Declared before vfs_, so it is destroyed after the fixture's hold on the mount is released.
  testing::ContentFolder content_;
  std::shared_ptr<core::Vfs> vfs_;
  std::vector<core::VirtualPath> folders_;
};

TEST_F(SkyLayersTest, LoadsTexturesAndReportsMissingOnesOncePerLoad) {
  SkyLayers sky(test_gpu().device, WGPUTextureFormat_RGBA8Unorm);
  ASSERT_TRUE(sky.is_ready());
  const formats::EnvironmentFile env = environment();
  ::testing::internal::CaptureStdout();
  sky.load(env, *vfs_, folders_);
  sky.load(env, *vfs_, folders_);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "sky texture 'missing.ace': not found\nsky texture 'missing.ace': not found\n");
  // Layers come first, then satellites. The missing texture keeps its place as Undefined, so later
  // items do not move up.
  EXPECT_EQ(sky.item_address_modes(),
            (std::vector<WGPUAddressMode>{WGPUAddressMode_Repeat, WGPUAddressMode_Undefined,
                                          WGPUAddressMode_Repeat, WGPUAddressMode_ClampToEdge}));
}

TEST_F(SkyLayersTest, DrawsLayersAndSatellitesByMode) {
  SkyLayers sky(test_gpu().device, WGPUTextureFormat_RGBA8Unorm);
  const formats::EnvironmentFile env = environment();
  ::testing::internal::CaptureStdout();
  sky.load(env, *vfs_, folders_);
  ::testing::internal::GetCapturedStdout();
  const testing::Rgba blue{0, 0, 255, 255}, yellow{255, 255, 0, 255}, green{0, 255, 0, 255},
      black{0, 0, 0, 255};
  std::vector<testing::Rgba> content, sun_native, moon_native;
  const std::string errors = testing::validation_errors(test_gpu(), [&] {
    content = render(sky, state(true, true, true), false);
    sun_native = render(sky, state(true, true, false), true);
    moon_native = render(sky, state(true, false, true), true);
  });
  EXPECT_EQ(errors, "");
  // Content mode: the dome fills the view; the sun, drawn after layer 0 + 1 = the last layer,
  // lies over it, and the moon (drawn later, the same place but smaller) over the sun.
  EXPECT_GT(count(content, blue), 100u);
  // At this size the sun reaches about 2 pixels from the centre and the moon about 1.4, so only a
  // thin yellow rim remains and no large count can be asked for.
  EXPECT_GT(count(content, yellow), 0u);
  EXPECT_GT(count(content, green), 0u);
  // Native mode: no layers, never the sun; the moon alone, on the far plane.
  EXPECT_EQ(count(sun_native, black), 32u * 32u);
  EXPECT_EQ(count(moon_native, blue), 0u);
  EXPECT_GT(count(moon_native, green), 0u);
  // Green and black together make up the whole target, so no other colour, not even a blended
  // edge, may appear.
  EXPECT_EQ(count(moon_native, green) + count(moon_native, black), 32u * 32u);
}

TEST_F(SkyLayersTest, ProbeRendersSixFacesFirstThenOneACall) {
  SkyLayers sky(test_gpu().device, WGPUTextureFormat_RGBA8Unorm);
  const formats::EnvironmentFile env = environment();
  ::testing::internal::CaptureStdout();
  sky.load(env, *vfs_, folders_);
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(sky.probe_active(), nullptr);
  std::vector<uint32_t> faces;
  const SkyLayers::FaceCallback callback = [&](WGPURenderPassEncoder, const glm::mat4& p, const glm::mat4& v,
                                               uint32_t face) {
    faces.push_back(face);
    EXPECT_EQ(p, probe_projection());
    // The callback numbers faces from 1, while probe_face_view counts from 0.
    EXPECT_EQ(v, probe_face_view(face - 1));
  };
  const auto record = [&](const SkyLayers::FaceCallback& cb) {
    WGPUCommandEncoder encoder = wgpuDeviceCreateCommandEncoder(test_gpu().device, nullptr);
    sky.record_probe(encoder, state(true, true, true), cb);
    WGPUCommandBuffer commands = wgpuCommandEncoderFinish(encoder, nullptr);
    WGPUQueue queue = wgpuDeviceGetQueue(test_gpu().device);
    wgpuQueueSubmit(queue, 1, &commands);
    wgpuQueueRelease(queue);
    wgpuCommandBufferRelease(commands);
    wgpuCommandEncoderRelease(encoder);
  };
  const std::string errors = testing::validation_errors(test_gpu(), [&] {
    record(callback);
    EXPECT_EQ(faces, (std::vector<uint32_t>{1, 2, 3, 4, 5, 6}));
    EXPECT_NE(sky.probe_active(), nullptr);
    faces.clear();
    // Seven calls are one more than the faces, which shows the turn going back to face 1.
    for (int i = 0; i < 7; ++i) record(callback);
    EXPECT_EQ(faces, (std::vector<uint32_t>{1, 2, 3, 4, 5, 6, 1}));
  });
  EXPECT_EQ(errors, "");

  // Without a callback the content's layers fill the faces, stored directly with one sample:
  // face 0 (+x) shows the dome's blue. Its passes are timed as the water's sky.
  SkyLayers fresh(test_gpu().device, WGPUTextureFormat_RGBA8Unorm);
  ::testing::internal::CaptureStdout();
  fresh.load(env, *vfs_, folders_);
  ::testing::internal::GetCapturedStdout();
  WGPUQueue queue = wgpuDeviceGetQueue(test_gpu().device);
  GpuTimer timer(test_gpu().device, queue);
  // The timer is set globally and not passed to record_probe. It must be unset before this local
  // timer is destroyed.
  GpuTimer::set_current(&timer);
  timer.begin_frame();
  WGPUCommandEncoder encoder = wgpuDeviceCreateCommandEncoder(test_gpu().device, nullptr);
  fresh.record_probe(encoder, state(true, false, false), {});
  // The list is evaluated and submitted in order, so the timer's resolve runs after the passes it
  // measures.
  std::vector<WGPUCommandBuffer> commands{wgpuCommandEncoderFinish(encoder, nullptr), timer.resolve()};
  wgpuQueueSubmit(queue, commands.size(), commands.data());
  timer.read_back();
  wgpuQueueRelease(queue);
  for (WGPUCommandBuffer c : commands) wgpuCommandBufferRelease(c);
  wgpuCommandEncoderRelease(encoder);
  // Results arrive through callbacks, so the device and instance are pumped a few times before
  // they are taken.
  for (int i = 0; i < 3; ++i) {
    wgpuDevicePoll(test_gpu().device, true, nullptr);
    wgpuInstanceProcessEvents(test_gpu().instance);
  }
  // The first recording draws six faces, yet this is 1, so it is no count of passes.
  EXPECT_EQ(timer.take_results().seen[pass_kind::water_sky], 1);
  GpuTimer::set_current(nullptr);
  std::string error;
  const std::vector<uint8_t> face0 = read_texture_level(test_gpu(), fresh.probe_texture(), 0, error);
  ASSERT_EQ(face0.size(), size_t(sky_probe_size) * sky_probe_size * 4) << error;
  // Byte offset of the pixel at row 64, column 64, with four bytes a pixel; +2 is blue and +3
  // alpha.
  const size_t middle = (size_t(64) * sky_probe_size + 64) * 4;
  EXPECT_EQ(face0[middle + 2], 255);  // blue dome ahead
  EXPECT_EQ(face0[middle + 3], 255);
}

TEST(SkyLayersHandle, EmptyHandleDrawsNothing) {
  SkyLayers sky;
  EXPECT_FALSE(sky.is_ready());
  EXPECT_EQ(sky.probe_active(), nullptr);
  // The null encoder shows that an empty handle returns before using it.
  sky.record_probe(nullptr, SkyEnvironment{}, {});
  EXPECT_EQ(sky.probe_active(), nullptr);
}

TEST(SkyProbe, FacesLookAlongTheirAxesAndDepthIsReversed) {
  const glm::vec3 forwards[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  for (uint32_t h = 0; h < 6; ++h) {
    const glm::vec4 ahead = probe_projection() * probe_face_view(h) * glm::vec4(forwards[h] * 10.0f, 1.0f);
    EXPECT_NEAR(ahead.x / ahead.w, 0.0f, 1e-6f) << h;
    EXPECT_NEAR(ahead.y / ahead.w, 0.0f, 1e-6f) << h;
    // A view facing the wrong way would also put the point at the centre; only the sign of w tells
    // them apart.
    EXPECT_GT(ahead.w, 0.0f) << h;
  }
  const glm::vec4 near = probe_projection() * glm::vec4(0, 0, -1, 1),
                  far = probe_projection() * glm::vec4(0, 0, -100000, 1);
  EXPECT_NEAR(near.z / near.w, 1.0f, 1e-6f);
  // An endless far plane would leave 1 / 100000 = 1e-5 here, ten times the tolerance.
  EXPECT_NEAR(far.z / far.w, 0.0f, 1e-6f);
}

}  // namespace
}  // namespace tarvelo::renderer
