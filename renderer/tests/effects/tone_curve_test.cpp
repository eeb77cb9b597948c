// The tone curve and the depth copy on lavapipe, against a CPU reference of their formulas.

#include "gpu_errors.h"
#include "offscreen_target.h"

#include "tarvelo/renderer/device/texture_readback.h"
#include "tarvelo/renderer/effects/depth_export.h"
#include "tarvelo/renderer/effects/tone_curve.h"

#include <glm/glm.hpp>
#include <glm/gtc/packing.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

namespace tarvelo::renderer {
namespace {

using glm::dvec3;
using testing::test_gpu;
using testing::validation_errors;

// The reference, in double precision, written from the curves' formulas.
dvec3 clamp01(dvec3 c) { return glm::clamp(c, 0.0, 1.0); }
// Clamping comes first because a negative base with a fractional exponent gives NaN. As an
// example, 0.5 encodes to about 0.73, or 186 of 255.
dvec3 encode(dvec3 c) { return glm::pow(clamp01(c), dvec3(1 / 2.2)); }
// The weights add up to 1, so a grey is its own luma and the saturation steps built on this leave
// it unchanged.
double luma(dvec3 c) { return glm::dot(c, dvec3(0.2126, 0.7152, 0.0722)); }
double top(dvec3 c) { return std::max({c.r, c.g, c.b}); }

// Works in two steps: lower the colour by an offset taken from its smallest channel, then compress
// what peaks above 0.76. Both steps scale all channels alike, which keeps the hue; only the final
// mix moves the colour towards grey.
dvec3 neutral(dvec3 c) {
  const double x = std::min({c.r, c.g, c.b});
  // The two branches meet at 0.08, where 0.08 - 6.25 * 0.0064 is also 0.04. For (0.1, 0.05, 0.05)
  // the offset is 0.034, so the colour is scaled by 0.656.
  const double offset = x < 0.08 ? x - 6.25 * x * x : 0.04;
  // Black has no channel to divide by and stays as it is.
  if (top(c) > 0) c *= (top(c) - offset) / top(c);
  const double peak = top(c);
  if (peak < 0.76) return c;
  const double d = 0.24;
  // At a peak of 0.76 this gives 0.76 again, so the curve has no step there, and it approaches 1
  // without reaching it: a peak of 1.72 becomes 1 - 0.0576 / 1.2 = 0.952.
  const double new_peak = 1 - d * d / (peak + d - 0.76);
  c *= new_peak / peak;
  // The more the peak was cut, the more the colour fades to grey: for 1.72 cut to 0.952, g is
  // about 0.10.
  const double g = 1 - 1 / (0.15 * (peak - new_peak) + 1);
  return glm::mix(c, dvec3(new_peak), g);
}

// Returns values that are already encoded for display, unlike neutral() and aces(), so its callers
// must not pass the result through encode().
dvec3 agx(dvec3 c) {
  // glm takes the numbers column by column. Each row adds up to about 1, which keeps greys grey
  // through the matrix.
  const glm::dmat3 inset(0.842479062253094, 0.0423282422610123, 0.0423756549057051, 0.0784335999999992,
                         0.878468636469772, 0.0784336, 0.0792237451477643, 0.0791661274605434,
                         0.879142973793104);
  const glm::dmat3 outset(1.19687900512017, -0.0528968517574562, -0.0529716355144438, -0.0980208811401368,
                          1.15190312990417, -0.0980434501171241, -0.0990297440797205, -0.0989611768448433,
                          1.15107367264116);
  // The floor keeps the logarithm finite for black.
  dvec3 v = inset * glm::max(c, dvec3(1e-10));
  for (int i = 0; i < 3; ++i) {
    // Maps a range of 16.5 stops to 0 to 1: a value of 0.18 has a log2 of -2.474 and gives 10 /
    // 16.5 = 0.606.
    double x = (std::clamp(std::log2(v[i]), -12.47393, 4.026069) + 12.47393) / (4.026069 + 12.47393);
    x = 15.5 * std::pow(x, 6) - 40.14 * std::pow(x, 5) + 31.96 * std::pow(x, 4) - 6.868 * std::pow(x, 3) +
        0.4298 * x * x + 0.1191 * x - 0.00232;
    // The polynomial is slightly negative at 0 (-0.00232), and raising that to 1.35 would give
    // NaN.
    v[i] = std::pow(std::max(x, 0.0), 1.35);
  }
  // Both uses of v on the right are the old value, so every channel moves away from the same luma.
  v = luma(v) + 1.4 * (v - luma(v));
  return clamp01(outset * v);
}

// The result is not limited here: black comes out slightly below 0 and bright colours can pass 1,
// so it relies on the clamp in encode().
dvec3 aces(dvec3 c) {
  const glm::dmat3 in(0.59719, 0.07600, 0.02840, 0.35458, 0.90834, 0.13383, 0.04823, 0.01566, 0.83777);
  const glm::dmat3 out(1.60475, -0.10208, -0.00327, -0.53108, 1.10813, -0.07276, -0.07367, -0.00605, 1.07602);
  const dvec3 v = in * c;
  return out * ((v * (v + 0.0245786) - 0.000090537) / (v * (0.983729 * v + 0.4329510) + 0.238081));
}

// Gives the display colour for one drawn colour. The drawn value counts as encoded: it is decoded
// with a power of 2.2, exposed, put through the curve and encoded again, and saturation is applied
// last, on the encoded result.
dvec3 reference(dvec3 drawn, const ToneCurve::Settings& s) {
  dvec3 c;
  if (s.curve == 0) {
    // Curve 0 uses neither exposure nor decoding; it only cuts the colour to the displayable
    // range.
    c = clamp01(drawn);
  } else {
    // One of the inputs has a negative channel, which the power could not take.
    const dvec3 scene = glm::pow(glm::max(drawn, 0.0), dvec3(2.2));
    const dvec3 linear = scene * double(s.exposure);
    if (s.curve == 4) {
      c = encode(neutral(linear));
      // Day and night start from the same scene colour, each with its own exposure, and are mixed
      // after encoding. A night of 0.6 takes 0.4 of the neutral colour and 0.6 of AgX.
      if (s.night > 0) c = glm::mix(c, agx(scene * double(s.night_exposure)), double(s.night));
    } else if (s.curve == 1) {
      c = encode(neutral(linear));
    } else if (s.curve == 3) {
      c = encode(aces(linear));
    } else {
      // Every number without a branch of its own ends up here, 2 as well as 7.
      c = agx(linear);
    }
  }
  // Reached by curve 0 too. A saturation of 0 leaves the luma in all channels; above 1 channels
  // can leave the range, hence the second clamp.
  if (s.saturation != 1) c = clamp01(luma(c) + (c - luma(c)) * double(s.saturation));
  return c;
}

// Sixteen colours: greys, HDR values, dark tints, black and a negative channel.
const std::array<glm::vec3, 16> inputs{{{0.5f, 0.5f, 0.5f},
                                        {0.1f, 0.1f, 0.1f},
                                        {0.9f, 0.9f, 0.9f},
                                        {2.5f, 2.5f, 2.5f},
                                        {1.5f, 0.4f, 0.2f},
                                        {0.05f, 0.08f, 0.05f},
                                        {0.2f, 0.25f, 0.2f},
                                        {0.0f, 0.0f, 0.0f},
                                        {1.0f, 0.0f, 0.0f},
                                        {0.0f, 1.0f, 0.0f},
                                        {0.0f, 0.0f, 1.0f},
                                        {0.7f, 0.6f, 0.95f},
                                        {4.0f, 3.0f, 0.5f},
                                        {0.3f, -0.2f, 0.6f},
                                        {0.85f, 0.8f, 0.75f},
                                        {0.02f, 0.03f, 0.01f}}};

// Holds the sixteen inputs as a 4 by 4 half-float texture together with the target the curve draws
// into. It owns its four handles and releases them when it goes, so it is not to be copied.
struct Frame {
  WGPUTexture source = nullptr, target = nullptr;
  WGPUTextureView source_view = nullptr, target_view = nullptr;

  Frame() {
    const GpuDevice& gpu = test_gpu();
    WGPUTextureDescriptor desc = WGPU_TEXTURE_DESCRIPTOR_INIT;
    // CopyDst is what lets the queue write the inputs; the binding usage lets the curve read them.
    // Half floats keep the values above 1 and below 0 that an 8-bit format would cut off.
    desc.usage = WGPUTextureUsage_TextureBinding | WGPUTextureUsage_CopyDst;
    desc.size = {4, 4, 1};
    desc.format = WGPUTextureFormat_RGBA16Float;
    source = wgpuDeviceCreateTexture(gpu.device, &desc);
    // The descriptor is reused, so the target has the same size. CopySrc is needed for reading it
    // back, and a format without sRGB stores the curve's output with no further encoding.
    desc.usage = WGPUTextureUsage_RenderAttachment | WGPUTextureUsage_CopySrc;
    desc.format = WGPUTextureFormat_RGBA8Unorm;
    target = wgpuDeviceCreateTexture(gpu.device, &desc);
    source_view = wgpuTextureCreateView(source, nullptr);
    target_view = wgpuTextureCreateView(target, nullptr);
    // Written in order, so input i is texel (i % 4, i / 4) and starts at byte 4 * i of the pixels
    // read back.
    std::vector<uint16_t> halves;
    for (const glm::vec3& c : inputs)
      for (float v : {c.r, c.g, c.b, 1.0f}) halves.push_back(glm::packHalf1x16(v));
    WGPUTexelCopyTextureInfo where = WGPU_TEXEL_COPY_TEXTURE_INFO_INIT;
    where.texture = source;
    WGPUTexelCopyBufferLayout layout = WGPU_TEXEL_COPY_BUFFER_LAYOUT_INIT;
    // Four texels of four 2-byte halves make 32 bytes a row. A queue write, unlike a copy from a
    // buffer, does not need rows aligned to 256 bytes.
    layout.bytesPerRow = 4 * 8;
    layout.rowsPerImage = 4;
    const WGPUExtent3D size{4, 4, 1};
    WGPUQueue queue = wgpuDeviceGetQueue(gpu.device);
    wgpuQueueWriteTexture(queue, &where, halves.data(), halves.size() * 2, &layout, &size);
    wgpuQueueRelease(queue);
  }
  ~Frame() {
    for (WGPUTextureView v : {source_view, target_view}) wgpuTextureViewRelease(v);
    for (WGPUTexture t : {source, target}) wgpuTextureRelease(t);
  }

  // Records the curve, submits it and reads the target back. Each run draws over the same target
  // but returns its own copy of the pixels, so the results of several runs can be compared.
  std::vector<uint8_t> run(ToneCurve& curve, const ToneCurve::Settings& settings) {
    const GpuDevice& gpu = test_gpu();
    WGPUCommandEncoder encoder = wgpuDeviceCreateCommandEncoder(gpu.device, nullptr);
    curve.record(encoder, source_view, target_view, settings);
    testing::submit_encoder(gpu.device, encoder);
    std::string error;
    auto pixels = read_texture_rgba8(gpu, target, 4, 4, error);
    EXPECT_EQ(error, "");
    return pixels;
  }
};

class ToneCurveTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(test_gpu().device, nullptr) << test_gpu().error; }
};

TEST_F(ToneCurveTest, MatchesTheReferenceForEveryCurve) {
  ToneCurve curve(test_gpu().device, WGPUTextureFormat_RGBA8Unorm);
  ASSERT_TRUE(curve.is_ready());
  Frame frame;
  // The values are curve, exposure, night, night exposure and saturation, in that order.
  const std::vector<ToneCurve::Settings> cases{
      {0, 3.0f, 0, 1, 1}, {1, 1.0f, 0, 1, 1},       {1, 2.0f, 0, 1, 1},   {2, 1.0f, 0, 1, 1},
      {3, 1.5f, 0, 1, 1}, {4, 1.0f, 0.6f, 0.3f, 1}, {4, 1.0f, 1, 2, 1},   {7, 1.0f, 0, 1, 1},
      {1, 1.0f, 0, 1, 0}, {2, 1.0f, 0, 1, 0.5f},    {0, 1.0f, 0, 1, 1.8f}};
  for (const ToneCurve::Settings& s : cases) {
    std::vector<uint8_t> pixels;
    ASSERT_EQ(validation_errors(test_gpu(), [&] { pixels = frame.run(curve, s); }), "");
    ASSERT_EQ(pixels.size(), 64u);
    for (size_t i = 0; i < inputs.size(); ++i) {
      const glm::vec3 in = inputs[i];
      // The texture holds the input rounded to a half, 0.1 as 0.09998 for one, so the reference
      // has to start from the rounded value as well.
      const dvec3 drawn(glm::unpackHalf1x16(glm::packHalf1x16(in.r)),
                        glm::unpackHalf1x16(glm::packHalf1x16(in.g)),
                        glm::unpackHalf1x16(glm::packHalf1x16(in.b)));
      // The reference stays unrounded. Storing 8 bits can shift a channel by half a step, and the
      // tolerance of 1 leaves the other half for the GPU's single precision.
      const dvec3 want = reference(drawn, s) * 255.0;
      for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(pixels[i * 4 + c], want[c], 1.0)
            << "curve " << s.curve << " saturation " << s.saturation << " colour " << i << " channel " << c;
      EXPECT_EQ(pixels[i * 4 + 3], 255);
    }
  }
}

TEST_F(ToneCurveTest, CurvesThatShareTheirFormula) {
  ToneCurve curve(test_gpu().device, WGPUTextureFormat_RGBA8Unorm);
  Frame frame;
  // 7 is no curve of its own and behaves as AgX; day Khronos without night is Khronos.
  EXPECT_EQ(frame.run(curve, {7, 1.2f, 0, 1, 1}), frame.run(curve, {2, 1.2f, 0, 1, 1}));
  // With night at 0, the night exposure of 5 must have no effect.
  EXPECT_EQ(frame.run(curve, {4, 1.2f, 0, 5, 1}), frame.run(curve, {1, 1.2f, 0, 5, 1}));
  const auto none = frame.run(curve, {0, 9.0f, 0, 1, 1});
  for (int c = 0; c < 3; ++c) EXPECT_EQ(none[3 * 4 + c], 255);  // HDR grey 2.5, clamped
  const auto neutral = frame.run(curve, {1, 1.0f, 0, 1, 1});
  // The indices of the greys and of black among the inputs; their channels must come out
  // identical, not merely close.
  for (size_t i : {0, 1, 2, 3, 7}) {
    EXPECT_EQ(neutral[i * 4], neutral[i * 4 + 1]) << i;
    EXPECT_EQ(neutral[i * 4], neutral[i * 4 + 2]) << i;
  }
  // The dark green tint stays green rather than turning grey.
  EXPECT_GT(neutral[5 * 4 + 1], neutral[5 * 4]);
  // At saturation 0 each channel is the same luma, so this holds for the coloured inputs as well.
  const auto grey = frame.run(curve, {2, 1.0f, 0, 1, 0});
  for (size_t i = 0; i < inputs.size(); ++i) {
    EXPECT_EQ(grey[i * 4], grey[i * 4 + 1]) << i;
    EXPECT_EQ(grey[i * 4], grey[i * 4 + 2]) << i;
  }
}

TEST_F(ToneCurveTest, MissingViewsRecordNothing) {
  ToneCurve curve(test_gpu().device, WGPUTextureFormat_RGBA8Unorm);
  // A curve may be built without a device; it then reports that it is not ready, and its record()
  // must leave the encoder alone.
  ToneCurve without(nullptr, WGPUTextureFormat_RGBA8Unorm);
  EXPECT_FALSE(without.is_ready());
  Frame frame;
  WGPUCommandEncoder encoder = wgpuDeviceCreateCommandEncoder(test_gpu().device, nullptr);
  EXPECT_EQ(validation_errors(test_gpu(),
                              [&] {
                                curve.record(encoder, nullptr, frame.target_view, {});
                                curve.record(encoder, frame.source_view, nullptr, {});
                                without.record(encoder, frame.source_view, frame.target_view, {});
                                // WebGPU reports many encoding errors only when the encoder is
                                // finished, so that has to happen while errors are still being
                                // collected.
                                WGPUCommandBuffer b = wgpuCommandEncoderFinish(encoder, nullptr);
                                wgpuCommandBufferRelease(b);
                              }),
            "");
  wgpuCommandEncoderRelease(encoder);
}

// A 4× multisampled depth whose samples differ: (x + 8 y) / 256 + sample / 4.
constexpr std::string_view sample_depths_wgsl = R"(
@vertex
fn vs_main(@builtin(vertex_index) i: u32) -> @builtin(position) vec4<f32> {
    var corners = array<vec2<f32>, 3>(vec2<f32>(-1.0, -1.0), vec2<f32>(3.0, -1.0), vec2<f32>(-1.0, 3.0));
    return vec4<f32>(corners[i], 0.5, 1.0);
}

@fragment
fn fs_main(@builtin(position) p: vec4<f32>, @builtin(sample_index) s: u32) -> @builtin(frag_depth) f32 {
    return (floor(p.x) + 8.0 * floor(p.y)) / 256.0 + f32(s) * 0.25;
}
)";

// Position adds at most 63 / 256 = 0.246, less than the 0.25 between samples, so no two samples in
// the whole texture share a depth. A copy that took another sample, or an average, would show.
struct MultisampledDepth {
  WGPUTexture texture = nullptr;
  WGPUTextureView view = nullptr;

  MultisampledDepth() {
    const GpuDevice& gpu = test_gpu();
    WGPUTextureDescriptor desc = WGPU_TEXTURE_DESCRIPTOR_INIT;
    desc.usage = WGPUTextureUsage_RenderAttachment | WGPUTextureUsage_TextureBinding;
    desc.size = {8, 8, 1};
    desc.format = WGPUTextureFormat_Depth32Float;
    desc.sampleCount = 4;
    texture = wgpuDeviceCreateTexture(gpu.device, &desc);
    view = wgpuTextureCreateView(texture, nullptr);
  }
  ~MultisampledDepth() {
    wgpuTextureViewRelease(view);
    wgpuTextureRelease(texture);
  }

  // Draws the sample depths, then lets the export copy them at the size given.
  void draw_and_copy(DepthExport& copy, uint32_t width, uint32_t height) {
    const GpuDevice& gpu = test_gpu();
    WGPUShaderModule module = testing::shader_module(gpu.device, sample_depths_wgsl);
    WGPUDepthStencilState depth = WGPU_DEPTH_STENCIL_STATE_INIT;
    depth.format = WGPUTextureFormat_Depth32Float;
    depth.depthWriteEnabled = WGPUOptionalBool_True;
    // Lets every sample be written whatever the cleared depth is, since the shader's depth is the
    // value under test.
    depth.depthCompare = WGPUCompareFunction_Always;
    WGPUFragmentState fragment = WGPU_FRAGMENT_STATE_INIT;
    fragment.module = module;
    fragment.entryPoint = {"fs_main", WGPU_STRLEN};
    WGPURenderPipelineDescriptor d = WGPU_RENDER_PIPELINE_DESCRIPTOR_INIT;
    d.vertex.module = module;
    d.vertex.entryPoint = {"vs_main", WGPU_STRLEN};
    d.depthStencil = &depth;
    // Has to match the texture's sample count, or the pipeline cannot be used in the pass.
    d.multisample.count = 4;
    d.fragment = &fragment;
    WGPURenderPipeline pipeline = wgpuDeviceCreateRenderPipeline(gpu.device, &d);

    WGPUCommandEncoder encoder = wgpuDeviceCreateCommandEncoder(gpu.device, nullptr);
    WGPURenderPassDepthStencilAttachment attachment = WGPU_RENDER_PASS_DEPTH_STENCIL_ATTACHMENT_INIT;
    attachment.view = view;
    attachment.depthLoadOp = WGPULoadOp_Clear;
    // Without storing, the depths would be lost at the end of the pass and the copy would have
    // nothing to read.
    attachment.depthStoreOp = WGPUStoreOp_Store;
    attachment.depthClearValue = 1;
    WGPURenderPassDescriptor pass_desc = WGPU_RENDER_PASS_DESCRIPTOR_INIT;
    pass_desc.depthStencilAttachment = &attachment;
    WGPURenderPassEncoder pass = wgpuCommandEncoderBeginRenderPass(encoder, &pass_desc);
    wgpuRenderPassEncoderSetPipeline(pass, pipeline);
    // Three vertices without a buffer: the shader makes one triangle large enough to cover the
    // target.
    wgpuRenderPassEncoderDraw(pass, 3, 1, 0, 0);
    // The pass must end before the export records, because the encoder takes no other commands
    // while a pass is open.
    wgpuRenderPassEncoderEnd(pass);
    wgpuRenderPassEncoderRelease(pass);
    copy.record(encoder, view, width, height);
    testing::submit_encoder(gpu.device, encoder);
    wgpuRenderPipelineRelease(pipeline);
    wgpuShaderModuleRelease(module);
  }
};

TEST_F(ToneCurveTest, DepthCopyTakesSampleZeroAndFollowsTheSize) {
  DepthExport copy(test_gpu().device);
  ASSERT_TRUE(copy.is_ready());
  MultisampledDepth source;
  EXPECT_EQ(validation_errors(test_gpu(), [&] { source.draw_and_copy(copy, 0, 8); }), "");
  EXPECT_EQ(copy.depth_texture(), nullptr);  // a size of 0 records nothing

  ASSERT_EQ(validation_errors(test_gpu(), [&] { source.draw_and_copy(copy, 8, 8); }), "");
  ASSERT_NE(copy.depth_texture(), nullptr);
  std::string error;
  auto bytes = read_texture_level(test_gpu(), copy.depth_texture(), 0, error);
  // Rows arrive without padding, 4 bytes a texel, so texel (x, y) is at (y * 8 + x) * 4. The size
  // is asserted because the loop below copies straight from the buffer.
  ASSERT_EQ(bytes.size(), 8u * 8 * 4) << error;
  for (uint32_t y = 0; y < 8; ++y)
    for (uint32_t x = 0; x < 8; ++x) {
      float d;
      std::memcpy(&d, bytes.data() + (y * 8 + x) * 4, 4);
      EXPECT_FLOAT_EQ(d, (static_cast<float>(x) + 8.0f * static_cast<float>(y)) / 256.0f) << x << ", " << y;
    }

  // A smaller frame remakes the target; a size of 0 then leaves it as it was.
  ASSERT_EQ(validation_errors(test_gpu(), [&] { source.draw_and_copy(copy, 4, 2); }), "");
  ASSERT_NE(copy.depth_texture(), nullptr);
  EXPECT_EQ(wgpuTextureGetWidth(copy.depth_texture()), 4u);
  EXPECT_EQ(wgpuTextureGetHeight(copy.depth_texture()), 2u);
  source.draw_and_copy(copy, 4, 0);
  EXPECT_EQ(wgpuTextureGetWidth(copy.depth_texture()), 4u);
  bytes = read_texture_level(test_gpu(), copy.depth_texture(), 0, error);
  ASSERT_EQ(bytes.size(), 4u * 2 * 4) << error;
  float last;
  std::memcpy(&last, bytes.data() + 7 * 4, 4);
  // The last of the eight texels is x = 3, y = 1, giving 11 / 256. The smaller copy therefore
  // takes the source's first texels one to one and does not scale the picture down, and the call
  // with size 0 left its content in place.
  EXPECT_FLOAT_EQ(last, (3 + 8.0f) / 256.0f);
}

}  // namespace
}  // namespace tarvelo::renderer
