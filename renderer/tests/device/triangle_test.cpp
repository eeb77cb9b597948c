// wgpu-native on lavapipe: a triangle drawn offscreen comes back with the right colours.

#include "offscreen_target.h"

#include "tarvelo/renderer/device/gpu_info.h"
#include "tarvelo/renderer/device/texture_readback.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace tarvelo::renderer {
namespace {

using testing::OffscreenTarget;
using testing::Rgba;
using testing::shader_pipeline;
using testing::test_gpu;

// In clip space y points up, so on the test's 64 x 64 target the apex at y 0.8 falls near row 6
// and the base at y -0.8 near row 58. The pixel coordinates checked in the test follow from these
// corners.
constexpr const char* triangle_wgsl = R"(
@vertex
fn vs_main(@builtin(vertex_index) i: u32) -> @builtin(position) vec4<f32> {
    var corners = array<vec2<f32>, 3>(vec2<f32>(0.0, 0.8), vec2<f32>(-0.8, -0.8), vec2<f32>(0.8, -0.8));
    return vec4<f32>(corners[i], 0.0, 1.0);
}

@fragment
fn fs_main() -> @location(0) vec4<f32> {
    return vec4<f32>(1.0, 0.5, 0.0, 1.0);
}
)";

TEST(TriangleSmoke, DrawsOnLavapipeAndReadsBack) {
  GpuDevice& gpu = test_gpu();
  // A fatal assertion, since everything below dereferences the device.
  ASSERT_NE(gpu.device, nullptr) << gpu.error;
  const AdapterDescription adapter = describe_adapter(gpu.adapter);
  std::printf("wgpu-native %s, adapter: %s, backend: %s, driver: %s\n", wgpu_version_text().c_str(),
              adapter.name.c_str(), adapter.backend.c_str(), adapter.driver.c_str());
  EXPECT_EQ(adapter.backend, "Vulkan");
  EXPECT_NE(adapter.name.find("llvmpipe"), std::string::npos) << adapter.name;

  // Both byte orders, so that a swapped channel order cannot pass unnoticed.
  for (WGPUTextureFormat format : {WGPUTextureFormat_RGBA8Unorm, WGPUTextureFormat_BGRA8Unorm}) {
    // Names the format in the message of any failure inside this iteration.
    SCOPED_TRACE(format == WGPUTextureFormat_RGBA8Unorm ? "RGBA8Unorm" : "BGRA8Unorm");
    OffscreenTarget target(gpu, 64, 64, format);
    // Built anew for each format, because a pipeline's colour target format has to match the
    // attachment it draws into.
    WGPURenderPipeline pipeline = shader_pipeline(gpu.device, triangle_wgsl, format);
    ASSERT_NE(pipeline, nullptr);
    std::string error;
    ASSERT_TRUE(target.render(
        {0.0, 0.0, 1.0, 1.0},
        [&](WGPURenderPassEncoder pass) {
          wgpuRenderPassEncoderSetPipeline(pass, pipeline);
          wgpuRenderPassEncoderDraw(pass, 3, 1, 0, 0);
        },
        error))
        << error;
    wgpuRenderPipelineRelease(pipeline);

    const bool bgra = format == WGPUTextureFormat_BGRA8Unorm;
    // The fields of Rgba hold the texel's bytes by position, not by channel. Orange (1, 0.5, 0) is
    // stored as 255, 128, 0 in RGBA order but as 0, 128, 255 in BGRA order, so r is then the blue
    // byte.
    const Rgba orange = bgra ? Rgba{0, 128, 255, 255} : Rgba{255, 128, 0, 255};
    const Rgba blue = bgra ? Rgba{255, 0, 0, 255} : Rgba{0, 0, 255, 255};
    Rgba centre = target.pixel(32, 32);
    EXPECT_EQ(centre.r, orange.r);
    EXPECT_NEAR(centre.g, orange.g, 1);  // 0.5 may round either way
    EXPECT_EQ(centre.b, orange.b);
    EXPECT_EQ(centre.a, 255);
    EXPECT_EQ(target.pixel(1, 1), blue);  // above the apex: clear colour
    EXPECT_EQ(target.pixel(62, 1), blue);
    // Compared with the centre pixel instead of orange: the fill is flat, so both must have
    // rounded 0.5 the same way, be it to 127 or 128.
    EXPECT_EQ(target.pixel(32, 55), centre);  // inside, near the base
    EXPECT_EQ(target.pixel(1, 62), blue);     // left of the base's end
  }
}

TEST(TriangleSmoke, ReadbackRefusesTextureWithoutCopySource) {
  GpuDevice& gpu = test_gpu();
  ASSERT_NE(gpu.device, nullptr) << gpu.error;
  WGPUTextureDescriptor desc = WGPU_TEXTURE_DESCRIPTOR_INIT;
  // Without CopySrc in the usage the texture cannot be the source of a copy. The reader must then
  // return no pixels and fill in the error text.
  desc.usage = WGPUTextureUsage_RenderAttachment;
  desc.size = {8, 8, 1};
  desc.format = WGPUTextureFormat_RGBA8Unorm;
  WGPUTexture texture = wgpuDeviceCreateTexture(gpu.device, &desc);
  std::string error;
  EXPECT_TRUE(read_texture_rgba8(gpu, texture, 8, 8, error).empty());
  EXPECT_FALSE(error.empty());
  wgpuTextureRelease(texture);
}

}  // namespace
}  // namespace tarvelo::renderer
