// Lines of a width in pixels and the overlay's line lists, drawn on lavapipe and read back.

#include "gpu_errors.h"
#include "offscreen_target.h"

#include "tarvelo/renderer/overlays/line_renderers.h"

#include <gtest/gtest.h>

namespace tarvelo::renderer {
namespace {

using testing::OffscreenTarget;
using testing::test_gpu;

// Draws lines into a 64 by 64 offscreen target and reads pixels back to see which rows they light.
// Most draws use an identity matrix, so positions are given directly in clip space, and row_centre
// puts a line on the middle of a pixel row, where the rows it covers are certain. The first test
// draws with LineRenderer and also calls its vertex builder without a GPU pass, to look at
// clipping and width in numbers. The second gives OverlayLines its two lists and sets them against
// a triangle that fills the depth buffer earlier in the same pass. Both stop at once if there is
// no test device.
constexpr uint32_t size = 64;
constexpr WGPUColor black{0, 0, 0, 1};

// Clip space is world space (w = 1): pixel row y has its centre at 1 − 2 (y + 0.5) / 64.
float row_centre(uint32_t y) { return 1.0f - 2.0f * (float(y) + 0.5f) / float(size); }

// Only the red channel counts, so blue from the occluder or a green line adds nothing. Each
// comparison adds 0 or 1.
uint32_t lit_rows_in_column(const OffscreenTarget& target, uint32_t x) {
  uint32_t rows = 0;
  for (uint32_t y = 0; y < size; ++y) rows += target.pixel(x, y).r > 128;
  return rows;
}

TEST(LineRenderer, LineIsItsWidthInPixelsAndNothingBehindTheCamera) {
  ASSERT_NE(test_gpu().device, nullptr) << test_gpu().error;
  LineRenderer lines(test_gpu().device, WGPUTextureFormat_RGBA8Unorm);
  ASSERT_TRUE(lines.is_ready());
  OffscreenTarget target(test_gpu(), size, size, WGPUTextureFormat_RGBA8Unorm, true);
  // The line's middle is at 32.5 pixels, so a width of 3 covers 31.0 to 34.0: rows 31, 32 and 33
  // whole. Its edges are half a pixel from the nearest row centres, so rounding cannot add or lose
  // a row.
  const float y = row_centre(32);
  const std::vector<WorldLine> three{{{-0.5f, y, 0.5f}, {0.5f, y, 0.5f}, {255, 0, 0, 255}, 3.0f}};
  std::string error;
  // A failed ASSERT in here leaves only the lambda; the test itself goes on to the checks below.
  const std::string validation = testing::validation_errors(test_gpu(), [&] {
    ASSERT_TRUE(target.render(
        black,
        [&](WGPURenderPassEncoder pass) {
          lines.draw(pass, three, glm::mat4(1.0f), float(size), float(size));
        },
        error))
        << error;
  });
  EXPECT_EQ(validation, "");
  EXPECT_EQ(lit_rows_in_column(target, 32), 3u);
  for (uint32_t row : {31u, 32u, 33u}) EXPECT_EQ(target.pixel(32, row).r, 255) << row;
  EXPECT_EQ(target.pixel(32, 30).r, 0);
  // The ends at x = -0.5 and 0.5 are pixel columns 16 and 48, so column 4 is well outside.
  EXPECT_EQ(target.pixel(4, 32).r, 0);  // beyond the line's ends

  // w = z: both ends behind the eye make nothing; one crossing the near plane is cut there.
  glm::mat4 perspective(1.0f);
  // glm indexes by column and then row, so this makes w take z, and the next line removes the
  // constant 1. A point at z = -1 then has w = -1, behind the eye.
  perspective[2][3] = 1.0f;
  perspective[3][3] = 0.0f;
  ASSERT_TRUE(target.render(
      black,
      [&](WGPURenderPassEncoder pass) {
        lines.draw(pass, {{{-0.5f, 0, -1}, {0.5f, 0, -2}, {255, 0, 0, 255}, 3.0f}}, perspective, float(size),
                   float(size));
      },
      error))
      << error;
  // The first draw made vertices, so an empty list here also shows that each draw starts its list
  // afresh.
  EXPECT_TRUE(lines.vertices().empty());
  for (uint32_t x = 0; x < size; ++x) ASSERT_EQ(target.pixel(x, 32).r, 0) << x;

  std::vector<LineRenderer::Vertex> cut;
  build_line_vertices({{{0, 0, -1}, {0, 0, 1}, {255, 0, 0, 255}, 2.0f}}, perspective, 64, 64, cut);
  ASSERT_EQ(cut.size(), 6u);
  // The line runs from w = -1 to w = 1, so a cut at w = 0.02 is 0.51 of the way along. Without it
  // the division by w would pass through zero. The small allowance is for float rounding.
  for (const LineRenderer::Vertex& v : cut) EXPECT_GE(v.clip.w, 0.02f - 1e-6f);
  // Seen end-on it is a vertical bar of the width.
  build_line_vertices({{{0, 0, 1}, {0, 0, 2}, {255, 0, 0, 255}, 4.0f}}, glm::mat4(1.0f), 64, 64, cut);
  // The same vector held the six vertices of the cut line, so six again means that the builder
  // replaces the contents and does not append.
  ASSERT_EQ(cut.size(), 6u);
  // Both ends fall on the same screen point, which leaves no direction to widen across. Clip space
  // is 2 units over 64 pixels, so 4 pixels are 0.125, and with w = 1 no scaling by w comes in.
  EXPECT_FLOAT_EQ(cut[1].clip.y - cut[0].clip.y, 2 * 4.0f / 64.0f);
  EXPECT_FLOAT_EQ(cut[1].clip.x, cut[0].clip.x);
}

// A whole-target triangle at depth 0.9 that writes depth, so that lines farther away are hidden.
WGPURenderPipeline occluder_pipeline(WGPUDevice device) {
  const std::string wgsl = std::string(R"(
@vertex
fn vs_main(@builtin(vertex_index) i: u32) -> @builtin(position) vec4<f32> {
    var corners = array<vec2<f32>, 3>(vec2<f32>(-1.0, -1.0), vec2<f32>(3.0, -1.0), vec2<f32>(-1.0, 3.0));
    return vec4<f32>(corners[i], 0.9, 1.0);
}
@fragment
fn fs_main() -> @location(0) vec4<f32> { return vec4<f32>(0.0, 0.0, 1.0, 1.0); }
)");
  WGPUShaderModule module = testing::shader_module(device, wgsl);
  WGPUColorTargetState target = WGPU_COLOR_TARGET_STATE_INIT;
  target.format = WGPUTextureFormat_RGBA8Unorm;
  target.writeMask = WGPUColorWriteMask_All;
  WGPUFragmentState fragment = WGPU_FRAGMENT_STATE_INIT;
  fragment.module = module;
  fragment.entryPoint = {"fs_main", WGPU_STRLEN};
  fragment.targetCount = 1;
  fragment.targets = &target;
  WGPUDepthStencilState depth = WGPU_DEPTH_STENCIL_STATE_INIT;
  // WebGPU requires this to equal the depth format of the pass in which the pipeline is used.
  depth.format = WGPUTextureFormat_Depth32Float;
  depth.depthWriteEnabled = WGPUOptionalBool_True;
  // With Always the triangle passes whatever the depth was cleared to, so 0.9 is written at every
  // pixel.
  depth.depthCompare = WGPUCompareFunction_Always;
  WGPURenderPipelineDescriptor d = WGPU_RENDER_PIPELINE_DESCRIPTOR_INIT;
  d.vertex.module = module;
  d.vertex.entryPoint = {"vs_main", WGPU_STRLEN};
  d.primitive.topology = WGPUPrimitiveTopology_TriangleList;
  d.depthStencil = &depth;
  d.multisample.count = 1;
  d.multisample.mask = 0xFFFFFFFF;
  d.fragment = &fragment;
  WGPURenderPipeline pipeline = wgpuDeviceCreateRenderPipeline(device, &d);
  // The pipeline keeps what it needs of the module, so this reference can go now. The pipeline
  // itself belongs to the caller, who must release it.
  wgpuShaderModuleRelease(module);
  return pipeline;
}

std::vector<OverlayVertex> horizontal(std::initializer_list<uint32_t> rows, float z,
                                      std::array<uint8_t, 4> colour) {
  std::vector<OverlayVertex> out;
  // Two vertices in a row for each line, left end first, because the overlay joins them in pairs.
  // Both ends reach past column 32, where the tests look.
  for (uint32_t row : rows) {
    out.push_back({{-0.9f, row_centre(row), z}, colour});
    out.push_back({{0.9f, row_centre(row), z}, colour});
  }
  return out;
}

TEST(OverlayLines, PairsOfVerticesMakeLinesAndTheOnTopListIgnoresDepth) {
  ASSERT_NE(test_gpu().device, nullptr) << test_gpu().error;
  OverlayLines overlay(test_gpu().device, WGPUTextureFormat_RGBA8Unorm);
  ASSERT_TRUE(overlay.is_ready());
  OffscreenTarget target(test_gpu(), size, size, WGPUTextureFormat_RGBA8Unorm, true);

  std::vector<OverlayVertex> five = horizontal({10, 20}, 0.5f, {255, 0, 0, 255});
  five.push_back({{-0.9f, row_centre(40), 0.5f}, {255, 0, 0, 255}});  // no partner: ignored
  overlay.set_lines(five);
  std::string error;
  ASSERT_TRUE(target.render(
      black, [&](WGPURenderPassEncoder pass) { overlay.draw(pass, glm::mat4(1.0f)); }, error))
      << error;
  EXPECT_EQ(target.pixel(32, 10).r, 255);
  EXPECT_EQ(target.pixel(32, 20).r, 255);
  // Two rows and not three: the fifth vertex has made no line at row 40.
  EXPECT_EQ(lit_rows_in_column(target, 32), 2u);

  // Behind the occluder (depth 0.5 below its 0.9) only the on-top list shows.
  overlay.set_lines_on_top(horizontal({30}, 0.5f, {0, 255, 0, 255}));
  WGPURenderPipeline occluder = occluder_pipeline(test_gpu().device);
  ASSERT_NE(occluder, nullptr);
  ASSERT_TRUE(target.render(
      black,
      [&](WGPURenderPassEncoder pass) {
        // The occluder has to come before the overlay in the pass, so that its depth is there to
        // be tested against.
        wgpuRenderPassEncoderSetPipeline(pass, occluder);
        wgpuRenderPassEncoderDraw(pass, 3, 1, 0, 0);
        overlay.draw(pass, glm::mat4(1.0f));
      },
      error))
      << error;
  wgpuRenderPipelineRelease(occluder);
  // Larger depth is nearer here, so 0.5 fails against 0.9 and the red line leaves the occluder's
  // blue untouched.
  EXPECT_EQ(target.pixel(32, 10), (testing::Rgba{0, 0, 255, 255}));
  EXPECT_EQ(target.pixel(32, 30), (testing::Rgba{0, 255, 0, 255}));

  // An empty list draws nothing, though its old buffer stays.
  overlay.set_lines({});
  overlay.set_lines_on_top({});
  ASSERT_TRUE(target.render(
      black, [&](WGPURenderPassEncoder pass) { overlay.draw(pass, glm::mat4(1.0f)); }, error))
      << error;
  EXPECT_EQ(lit_rows_in_column(target, 32), 0u);
}

}  // namespace
}  // namespace tarvelo::renderer
