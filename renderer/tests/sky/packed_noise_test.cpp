// The clouds' noise read packed four texels to one, against the one-byte textures read through a
// linear sampler with repeating edges on lavapipe and against that filter worked out on the CPU,
// at random points and on the seams.

#include "gpu_compute_probe.h"
#include "gpu_errors.h"
#include "offscreen_target.h"

#include "tarvelo/renderer/sky/cloud_noise.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace tarvelo::renderer {
namespace {

// lavapipe filters one-byte texels with one-byte weights and rounds what it gives to a byte (1.5
// steps off the filter at worst); its other path filters as a GPU's sampler does. Read before
// the test's device is made, which is the first test's.
[[maybe_unused]] const bool full_filter = setenv("GALLIVM_PERF", "no_aos_sampling", 0) == 0;

using testing::ProbeBinding;
using testing::test_gpu;

// Half of the points are random and half are on seams. The shader takes its count from the
// buffer's length, but the sizes of the result buffers follow from this number.
constexpr uint32_t point_count = 4096;

// One workgroup covers all points: invocation k takes points k, k + 64, k + 128 and so on, so no
// two write the same element. Level 0 is named because a compute shader has no derivatives to
// choose a level from. packed_volume and packed_map come from the source joined in front of this
// one. The sizes 64, 32 and 128 are written out and must agree with the cloud_*_size constants.
constexpr std::string_view probe_wgsl = R"(
@group(0) @binding(0) var<storage, read> points: array<vec4<f32>>;
@group(0) @binding(1) var<storage, read_write> reads: array<vec4<f32>>;
@group(0) @binding(2) var<storage, read_write> map_reads: array<vec2<f32>>;
@group(0) @binding(3) var linear: sampler;
@group(0) @binding(4) var shape: texture_3d<f32>;
@group(0) @binding(5) var shape_packed: texture_3d<f32>;
@group(0) @binding(6) var detail: texture_3d<f32>;
@group(0) @binding(7) var detail_packed: texture_3d<f32>;
@group(0) @binding(8) var cover: texture_2d<f32>;
@group(0) @binding(9) var cover_packed: texture_2d<f32>;

@compute @workgroup_size(64)
fn probe(@builtin(local_invocation_index) first: u32) {
    for (var i = first; i < arrayLength(&points); i += 64u) {
        let at = points[i].xyz;
        reads[i] = vec4<f32>(textureSampleLevel(shape, linear, at, 0.0).r, packed_volume(shape_packed, at, 64),
                             textureSampleLevel(detail, linear, at, 0.0).r, packed_volume(detail_packed, at, 32));
        map_reads[i] = vec2<f32>(textureSampleLevel(cover, linear, at.xy, 0.0).r, packed_map(cover_packed, at.xy, 128));
    }
}
)";

// Owns both handles and releases them at the end of its scope, the view before its texture. A copy
// would release the same handles twice, so pass it by reference.
struct Texture {
  WGPUTexture texture = nullptr;
  WGPUTextureView view = nullptr;
  ~Texture() {
    if (view) wgpuTextureViewRelease(view);
    if (texture) wgpuTextureRelease(texture);
  }
};

// Fills t, which must still be empty because its handles are overwritten without a release. A
// depth of 1 makes a 2D map and more makes a volume. Packed data has the same n but four bytes to
// a texel.
void make(const GpuDevice& gpu, Texture& t, uint32_t n, uint32_t depth, bool packed,
          const std::vector<uint8_t>& bytes) {
  WGPUTextureDescriptor desc = WGPU_TEXTURE_DESCRIPTOR_INIT;
  desc.dimension = depth > 1 ? WGPUTextureDimension_3D : WGPUTextureDimension_2D;
  desc.size = {n, n, depth};
  desc.format = packed ? WGPUTextureFormat_RGBA8Unorm : WGPUTextureFormat_R8Unorm;
  desc.usage = WGPUTextureUsage_CopyDst | WGPUTextureUsage_TextureBinding;
  t.texture = wgpuDeviceCreateTexture(gpu.device, &desc);
  WGPUTexelCopyTextureInfo target = WGPU_TEXEL_COPY_TEXTURE_INFO_INIT;
  target.texture = t.texture;
  WGPUTexelCopyBufferLayout layout = WGPU_TEXEL_COPY_BUFFER_LAYOUT_INIT;
  // Rows are tight: 32 bytes for the plain detail volume. A queue write allows this, while a copy
  // from a buffer would need rows in multiples of 256 bytes.
  layout.bytesPerRow = n * (packed ? 4 : 1);
  layout.rowsPerImage = n;
  WGPUQueue queue = wgpuDeviceGetQueue(gpu.device);
  wgpuQueueWriteTexture(queue, &target, bytes.data(), bytes.size(), &layout, &desc.size);
  wgpuQueueRelease(queue);
  t.view = wgpuTextureCreateView(t.texture, nullptr);
}

// Random points over several periods, negative ones too, and points on and beside the texel
// centres and the edges where the reads wrap.
std::vector<float> sample_points() {
  std::vector<float> points;
  // The fixed seed repeats the same points on every run, so a failure can be reproduced.
  std::mt19937 random(7);
  std::uniform_real_distribution<float> anywhere(-3.0f, 5.0f);
  // The fourth float is padding, because the shader reads the points as vec4.
  for (uint32_t i = 0; i < point_count / 2; ++i)
    for (int axis = 0; axis < 4; ++axis) points.push_back(axis < 3 ? anywhere(random) : 0.0f);
  // Half a texel in from an edge is the centre of the first or last texel; between there and the
  // edge the filter blends across the wrap. For the detail volume 2 + 0.25 / 32 is 63.75 texel
  // steps from the first centre, so it blends texel 31 with texel 0, which has weight 0.75.
  const float seams[] = {
      0.0f,       1.0f,           -1.0f, 0.5f / 64, 1 - 0.5f / 64,     0.5f / 32, 1 - 0.5f / 32,
      0.5f / 128, 1 - 0.5f / 128, 1e-4f, 1 - 1e-4f, 2.0f + 0.25f / 32, -0.5f / 32};
  std::uniform_int_distribution<size_t> seam(0, std::size(seams) - 1);
  // Each axis picks its own seam, so edges and corners where two or three axes wrap together turn
  // up as well.
  while (points.size() < point_count * 4)
    for (int axis = 0; axis < 4; ++axis) points.push_back(axis < 3 ? seams[seam(random)] : 0.0f);
  return points;
}

// The linear filter with repeating edges of an n × n × depth texture of bytes, at a point.
double filtered(const std::vector<uint8_t>& bytes, uint32_t n, uint32_t depth, const float* at) {
  int cell[3];
  double f[3];
  for (int axis = 0; axis < 3; ++axis) {
    // Texel i has its centre at (i + 0.5) / n, so taking off 0.5 makes s whole at the centres.
    // With n = 64, a coordinate of 0 gives s = -0.5.
    const double s = double(at[axis]) * (axis < 2 || depth > 1 ? n : 1) - 0.5;
    // Must be floor and not a plain cast: -0.5 has to give cell -1 with fraction 0.5, which blends
    // texels 63 and 0 equally, where a cast would give cell 0.
    cell[axis] = int(std::floor(s));
    f[axis] = s - std::floor(s);
  }
  // A map has no third axis. With fraction 0 the second layer has no weight, and wrapping by 1
  // keeps its index at 0.
  if (depth == 1) cell[2] = 0, f[2] = 0;
  // In C++ the remainder keeps the sign, so m is added before the second one: -1 becomes 63 for m
  // = 64, and 64 becomes 0.
  const auto wrap = [](int i, uint32_t m) { return uint32_t(((i % int(m)) + int(m)) % int(m)); };
  double sum = 0;
  for (int c = 0; c < 2; ++c)
    for (int b = 0; b < 2; ++b)
      for (int a = 0; a < 2; ++a) {
        // The product of one weight for each axis; over the eight corners the weights add up to 1.
        const double w = (a ? f[0] : 1 - f[0]) * (b ? f[1] : 1 - f[1]) * (c ? f[2] : 1 - f[2]);
        const size_t i =
            (size_t(wrap(cell[2] + c, depth)) * n + wrap(cell[1] + b, n)) * n + wrap(cell[0] + a, n);
        sum += w * bytes[i] / 255.0;
      }
  return sum;
}

TEST(PackedNoise, ReadsAsTheLinearFilterOfTheOneByteTexturesWithinAStep) {
  const GpuDevice& gpu = test_gpu();
  ASSERT_TRUE(gpu.device);
  const std::vector<uint8_t> shape = volume(cloud_shape_size, cloud_shape_noise);
  const std::vector<uint8_t> detail = volume(cloud_detail_size, cloud_detail_noise);
  const std::vector<uint8_t> cover = cloud_cover_map();
  // Plain textures are at even places and their packed forms at the odd places after them, in the
  // order of shader bindings 4 to 9.
  Texture textures[6];
  make(gpu, textures[0], cloud_shape_size, cloud_shape_size, false, shape);
  make(gpu, textures[1], cloud_shape_size, cloud_shape_size, true,
       neighbours_packed(shape, cloud_shape_size, cloud_shape_size));
  make(gpu, textures[2], cloud_detail_size, cloud_detail_size, false, detail);
  make(gpu, textures[3], cloud_detail_size, cloud_detail_size, true,
       neighbours_packed(detail, cloud_detail_size, cloud_detail_size));
  make(gpu, textures[4], cloud_cover_size, 1, false, cover);
  make(gpu, textures[5], cloud_cover_size, 1, true, neighbours_packed(cover, cloud_cover_size, 1));

  WGPUSamplerDescriptor sampler_desc = WGPU_SAMPLER_DESCRIPTOR_INIT;
  // The default mode clamps to the edge, which would differ from the packed reads wherever they
  // wrap.
  sampler_desc.addressModeU = sampler_desc.addressModeV = sampler_desc.addressModeW = WGPUAddressMode_Repeat;
  // The default filter is nearest, so both have to be set.
  sampler_desc.magFilter = sampler_desc.minFilter = WGPUFilterMode_Linear;
  WGPUSampler sampler = wgpuDeviceCreateSampler(gpu.device, &sampler_desc);

  const std::vector<float> points = sample_points();
  std::vector<ProbeBinding> bindings(10);
  bindings[0] = {0, 0, testing::bytes_of(points.data(), points.size())};
  // Room for the shader's results: 16 bytes a point for the vec4 and 8 for the vec2. They come
  // back below as out[0] and out[1].
  bindings[1] = {0, 1, std::vector<uint8_t>(point_count * 16), false, 0, 0, true};
  bindings[2] = {0, 2, std::vector<uint8_t>(point_count * 8), false, 0, 0, true};
  bindings[3].binding = 3;
  bindings[3].sampler = sampler;
  for (uint32_t i = 0; i < 6; ++i) {
    bindings[4 + i].binding = 4 + i;
    bindings[4 + i].texture = textures[i].view;
  }
  std::string error;
  WGPUShaderModule module = nullptr;
  // A mistake in either piece of WGSL ends up in error as text and is printed by the assertion
  // that follows.
  error = testing::validation_errors(gpu, [&] {
    module = testing::shader_module(gpu.device, std::string(packed_noise_wgsl) + std::string(probe_wgsl));
  });
  ASSERT_TRUE(module && error.empty()) << error;
  const std::vector<std::vector<uint8_t>> out = testing::run_compute_probe(gpu, module, bindings, error);
  wgpuShaderModuleRelease(module);
  wgpuSamplerRelease(sampler);
  // The copies below index both results, so the test has to stop here if the probe did not give
  // them.
  ASSERT_EQ(out.size(), 2u) << error;

  std::vector<float> reads(point_count * 4), map_reads(point_count * 2);
  std::memcpy(reads.data(), out[0].data(), out[0].size());
  std::memcpy(map_reads.data(), out[1].data(), out[1].size());
  const double step = 1.0 / 255.0;
  const std::array<const std::vector<uint8_t>*, 3> sources{&shape, &detail, &cover};
  const uint32_t sizes[3] = {cloud_shape_size, cloud_detail_size, cloud_cover_size};
  double worst_gpu = 0, worst_exact = 0;
  for (uint32_t i = 0; i < point_count; ++i) {
    const float* at = &points[i * 4];
    // Each vec4 holds shape by sampler, shape packed, detail by sampler, detail packed; the cover
    // pair is in the second buffer. Index k therefore means shape, detail, cover in all the arrays
    // here.
    const float unpacked[3] = {reads[i * 4], reads[i * 4 + 2], map_reads[i * 2]};
    const float packed[3] = {reads[i * 4 + 1], reads[i * 4 + 3], map_reads[i * 2 + 1]};
    for (int k = 0; k < 3; ++k) {
      // The cover map is the one source with a depth of 1, so its z coordinate is ignored.
      const double exact = filtered(*sources[k], sizes[k], k < 2 ? sizes[k] : 1, at);
      worst_gpu = std::max(worst_gpu, std::abs(double(packed[k]) - unpacked[k]) / step);
      worst_exact = std::max(worst_exact, std::abs(packed[k] - exact) / step);
      // A whole step is allowed against the sampler, whose weights have limited precision.
      EXPECT_LE(std::abs(packed[k] - unpacked[k]), step)
          << "texture " << k << " at (" << at[0] << ", " << at[1] << ", " << at[2] << ")";
      // Against the filter in doubles only a 64th of a step is allowed, about 0.00006, so the
      // packed reads must keep fractions finer than the sampler's check could show.
      EXPECT_LE(std::abs(packed[k] - exact), step / 64)
          << "texture " << k << " at (" << at[0] << ", " << at[1] << ", " << at[2] << ")";
    }
  }
  // Goes into the test report on a pass too, so a drift towards the limits can be seen before it
  // fails.
  RecordProperty("worst_against_the_sampler_in_steps", std::to_string(worst_gpu));
  RecordProperty("worst_against_the_filter_in_steps", std::to_string(worst_exact));
}

}  // namespace
}  // namespace tarvelo::renderer
