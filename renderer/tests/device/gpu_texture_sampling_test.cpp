// What shaders see of uploaded textures, on Vulkan and on OpenGL: each level drawn texel for texel
// into a target and compared with the CPU's decoding of the same ACE file. OpenGL cannot copy BC
// textures back, so this is how its BC1 uploads are checked.

#include "offscreen_target.h"

#include "tarvelo/formats/textures/ace_reader.h"
#include "tarvelo/renderer/device/gpu_texture.h"
#include "tarvelo/renderer/device/texture_readback.h"
#include "tarvelo/test_support/paths.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace tarvelo::renderer {
namespace {

using testing::OffscreenTarget;
using testing::Rgba;
using testing::shader_pipeline;

// textureLoad takes no sampler, so each pixel gets one unfiltered texel: a position such as (2.5,
// 0.5) truncates to texel (2, 0). Its level 0 counts from the bound view's first level, not the
// texture's.
constexpr std::string_view copy_wgsl = R"(
@group(0) @binding(0) var source: texture_2d<f32>;

@fragment
fn fs_main(@builtin(position) at: vec4<f32>) -> @location(0) vec4<f32> {
    return textureLoad(source, vec2<i32>(at.xy), 0);
}
)";

// A failed read marks the test as failed but still returns an empty image, since an ASSERT cannot
// be used in a function that returns a value.
formats::AceImage read_fixture(const char* name) {
  const formats::AceDecodeResult decoded = formats::read_ace_file(test_support::test_data() + "/" + name);
  EXPECT_TRUE(decoded.image) << decoded.error;
  return decoded.image.value_or(formats::AceImage{});
}

// Draws one level of the texture into an RGBA8 target of that level's size.
std::vector<Rgba> draw_level(const GpuDevice& gpu, WGPUTexture texture, uint32_t level, uint32_t w,
                             uint32_t h) {
  // The fragment stage above is joined to the shared WGSL into one module, so names in both must
  // not clash.
  WGPURenderPipeline pipeline =
      shader_pipeline(gpu.device, std::string(testing::whole_target_wgsl) + std::string(copy_wgsl),
                      WGPUTextureFormat_RGBA8Unorm);

  WGPUTextureViewDescriptor view_desc = WGPU_TEXTURE_VIEW_DESCRIPTOR_INIT;
  // A view of exactly one level makes the shader's level 0 mean this level, so one shader serves
  // the whole chain.
  view_desc.baseMipLevel = level;
  view_desc.mipLevelCount = 1;
  WGPUTextureView view = wgpuTextureCreateView(texture, &view_desc);
  WGPUBindGroupEntry entry = WGPU_BIND_GROUP_ENTRY_INIT;
  entry.binding = 0;
  entry.textureView = view;
  WGPUBindGroupDescriptor group_desc = WGPU_BIND_GROUP_DESCRIPTOR_INIT;
  group_desc.layout = wgpuRenderPipelineGetBindGroupLayout(pipeline, 0);
  group_desc.entryCount = 1;
  group_desc.entries = &entry;
  WGPUBindGroup group = wgpuDeviceCreateBindGroup(gpu.device, &group_desc);
  // The getter hands over a reference of its own; the bind group keeps what it needs, so this one
  // can go at once.
  wgpuBindGroupLayoutRelease(group_desc.layout);

  OffscreenTarget target(gpu, w, h);
  std::string error;
  const bool drawn = target.render(
      {0, 0, 0, 0},
      [&](WGPURenderPassEncoder pass) {
        wgpuRenderPassEncoderSetPipeline(pass, pipeline);
        wgpuRenderPassEncoderSetBindGroup(pass, 0, group, 0, nullptr);
        // Three vertices and no vertex buffer: the vertex stage has to derive the positions from
        // the vertex index.
        wgpuRenderPassEncoderDraw(pass, 3, 1, 0, 0);
      },
      error);
  EXPECT_TRUE(drawn) << error;
  wgpuBindGroupRelease(group);
  wgpuTextureViewRelease(view);
  wgpuRenderPipelineRelease(pipeline);
  // Collected row by row with x running fastest, the order in which the decoded bytes are
  // compared.
  std::vector<Rgba> pixels;
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) pixels.push_back(target.pixel(x, y));
  return pixels;
}

// Largest difference of any channel between what was drawn and the CPU's pixels.
int largest_difference(const std::vector<Rgba>& drawn, const std::vector<uint8_t>& expected) {
  // Two bytes differ by at most 255, so 256 fails every limit used here. Returning early also
  // keeps the loop from indexing past the end of the expected bytes.
  if (drawn.size() * 4 != expected.size()) return 256;
  int largest = 0;
  for (size_t i = 0; i < drawn.size(); ++i) {
    const uint8_t got[4] = {drawn[i].r, drawn[i].g, drawn[i].b, drawn[i].a};
    for (int c = 0; c < 4; ++c) largest = std::max(largest, std::abs(int(got[c]) - int(expected[i * 4 + c])));
  }
  return largest;
}

// The parameter is the backend setting handed to create_gpu_device.
class TextureSampling : public ::testing::TestWithParam<int> {};

TEST_P(TextureSampling, ShadersSeeTheUploadedLevels) {
  GpuDevice gpu = create_gpu_device(GetParam());
  ASSERT_NE(gpu.device, nullptr) << gpu.error;
  SCOPED_TRACE(backend_name(gpu.adapter));

  const formats::AceImage rgba = read_fixture("alpha20x12_rgba.ace");
  {
    // No CopySrc is asked for, as these levels are only drawn, never copied back.
    TextureUpload up = upload_texture_rgba8(gpu.device, {rgba.width, rgba.height, &rgba.pixels, &rgba.mips},
                                            "", texture_format_rgba8);
    ASSERT_TRUE(up.error.empty()) << up.error;
    EXPECT_EQ(largest_difference(draw_level(gpu, up.texture.texture, 0, 20, 12), rgba.pixels), 0);
    // The mips list starts at level 1, so level 2 is mips[1], and 20x12 halved twice is 5x3.
    EXPECT_EQ(largest_difference(draw_level(gpu, up.texture.texture, 2, 5, 3), rgba.mips[1]), 0);
  }

  // The hardware's and the reader's BC1 decoders may round the interpolated colours apart.
  const formats::AceImage bc1 = read_fixture("gradient32_dxt1.ace");
  TextureUpload up =
      upload_texture_bc1(gpu.device, bc1.width, bc1.height, bc1.dxt1_levels, "", WGPUTextureUsage_CopySrc);
  ASSERT_TRUE(up.error.empty()) << up.error;
  std::string error;
  const std::vector<uint8_t> copied = read_texture_level(gpu, up.texture.texture, 0, error);
  // On OpenGL the read-back must refuse with an empty result and this message; elsewhere the
  // stored blocks must come back byte for byte.
  if (GetParam() == backend_opengl) {
    EXPECT_TRUE(copied.empty());
    EXPECT_EQ(error, "compressed textures cannot be read back on OpenGL");
  } else {
    EXPECT_EQ(copied, bc1.dxt1_levels[0]) << error;
  }
  // The limit of 3 applies to each channel of each texel, not to an average. Level 3 is 32 >> 3 =
  // 4 texels wide and pairs with mips[2].
  EXPECT_LE(largest_difference(draw_level(gpu, up.texture.texture, 0, 32, 32), bc1.pixels), 3);
  EXPECT_LE(largest_difference(draw_level(gpu, up.texture.texture, 1, 16, 16), bc1.mips[0]), 3);
  EXPECT_LE(largest_difference(draw_level(gpu, up.texture.texture, 3, 4, 4), bc1.mips[2]), 3);
}

// The setting's name becomes the test's suffix, so it has to be unique and made of characters that
// GoogleTest accepts in names.
INSTANTIATE_TEST_SUITE_P(Backends, TextureSampling, ::testing::Values(backend_vulkan, backend_opengl),
                         [](const auto& test) { return std::string(backend_setting_name(test.param)); });

}  // namespace
}  // namespace tarvelo::renderer
