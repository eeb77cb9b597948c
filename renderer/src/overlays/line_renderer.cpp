// Lines of a width in pixels: each segment becomes two triangles in clip space, offset across its
// screen direction and pulled a little toward the viewer so that it wins over the surface below.

#include "tarvelo/renderer/overlays/line_renderers.h"

#include "device/small_pipelines.h"
#include "device/wgsl_module.h"

#include "tarvelo/renderer/device/render_switches.h"

#include <glm/vec4.hpp>

#include <algorithm>
#include <cmath>

namespace tarvelo::renderer {

namespace {

// Builds the triangles of the lines anew on the CPU at each draw, so the vertex shader only passes
// positions on. draw hands build_line_vertices the member vector, uploads what it fills and draws
// that in one call with the pipeline made by the constructor. Endpoints are projected, cut at
// near_w, then widened. near_w is the smallest clip w an endpoint keeps, so the divisions by w do
// not meet zero.
constexpr float near_w = 0.02f;

constexpr const char* line_wgsl = R"(
struct VertexOut {
    @builtin(position) position: vec4<f32>,
    @location(0) colour: vec4<f32>,
};

@vertex
fn vs_main(@location(0) position: vec4<f32>, @location(1) colour: vec4<f32>) -> VertexOut {
    return VertexOut(position, colour);
}

@fragment
fn fs_main(v: VertexOut) -> @location(0) vec4<f32> {
    return v.colour;
}
)";

}  // namespace

struct LineRenderer::Impl {
  WGPUDevice device = nullptr;
  WGPURenderPipeline pipeline = nullptr;
  WGPUBuffer buffer = nullptr;
  uint64_t buffer_size = 0;
  std::vector<Vertex> vertices;
};

static_assert(sizeof(LineRenderer::Vertex) == 20);

void build_line_vertices(const std::vector<WorldLine>& lines, const glm::mat4& view_projection,
                         float viewport_width, float viewport_height,
                         std::vector<LineRenderer::Vertex>& out) {
  out.clear();
  for (const WorldLine& line : lines) {
    if (out.size() >= max_line_vertices) break;
    glm::vec4 a = view_projection * glm::vec4(line.from, 1.0f);
    glm::vec4 b = view_projection * glm::vec4(line.to, 1.0f);
    if (a.w < near_w && b.w < near_w) continue;
    // With a.w = -0.98 and b.w = 1.02 the factor is 1 / 2 = 0.5, and a moves to the midpoint,
    // where w is 0.02. The divisor cannot be zero as the ends lie on different sides of near_w,
    // and at most one end moves.
    if (a.w < near_w) a += (b - a) * ((near_w - a.w) / (b.w - a.w));
    if (b.w < near_w) b += (a - b) * ((near_w - b.w) / (a.w - b.w));
    // Scaled by the viewport so that the offset is perpendicular to the line in pixels even when
    // the viewport is not square.
    const float dx = (b.x / b.w - a.x / a.w) * viewport_width;
    const float dy = (b.y / b.w - a.y / a.w) * viewport_height;
    const float length = std::sqrt(dx * dx + dy * dy);
    // Used as it stands for a line seen end on, which has no screen direction to divide by.
    float ox = 0.0f, oy = line.width / viewport_height;
    if (length > 0.000001f) {
      ox = -(dy / length) * line.width / viewport_width;
      // Clip space spans 2 across the viewport: a level line of width 2 at height 1000 gets oy =
      // 0.002, one pixel to each side.
      oy = (dx / length) * line.width / viewport_height;
    }
    // Multiplying by w cancels the later perspective divide, so the width stays the same at any
    // distance. Depth grows by 2 percent because larger is nearer here, and the cap at w keeps it
    // within the clip volume: 0.5 becomes 0.51, 0.99 becomes 1.
    auto corner = [&](const glm::vec4& end, float side) {
      return LineRenderer::Vertex{
          {end.x + side * ox * end.w, end.y + side * oy * end.w, std::min(end.w, 1.02f * end.z), end.w},
          line.colour};
    };
    const LineRenderer::Vertex a_minus = corner(a, -1), a_plus = corner(a, 1), b_plus = corner(b, 1),
                               b_minus = corner(b, -1);
    out.insert(out.end(), {a_minus, a_plus, b_plus, a_minus, b_plus, b_minus});
  }
}

LineRenderer::LineRenderer(WGPUDevice device, WGPUTextureFormat colour_format)
    : impl_(std::make_unique<Impl>()) {
  impl_->device = device;
  if (!device) return;
  WGPUShaderModule module = create_wgsl_module(device, line_wgsl, "lines");
  // Positions arrive in clip space, so the shader needs no uniforms and the layout has no bind
  // groups.
  WGPUPipelineLayoutDescriptor empty = WGPU_PIPELINE_LAYOUT_DESCRIPTOR_INIT;
  WGPUPipelineLayout layout = wgpuDeviceCreatePipelineLayout(device, &empty);
  SmallPipeline p;
  p.label = "lines";
  p.module = module;
  p.layout = layout;
  p.stride = sizeof(Vertex);
  p.attributes = {attribute(WGPUVertexFormat_Float32x4, 0, 0), attribute(WGPUVertexFormat_Unorm8x4, 16, 1)};
  p.depth = depth_state(false, WGPUCompareFunction_GreaterEqual);
  p.samples = frame_sample_count();
  p.format = colour_format;
  p.blend = blend_state(WGPUBlendFactor_SrcAlpha, WGPUBlendFactor_OneMinusSrcAlpha, WGPUBlendFactor_One,
                        WGPUBlendFactor_OneMinusSrcAlpha);
  impl_->pipeline = create_small_pipeline(device, p);
  release_handle(module, wgpuShaderModuleRelease);
  release_handle(layout, wgpuPipelineLayoutRelease);
}

LineRenderer::~LineRenderer() {
  release_handle(impl_->buffer, wgpuBufferRelease);
  release_handle(impl_->pipeline, wgpuRenderPipelineRelease);
}

bool LineRenderer::is_ready() const { return impl_->pipeline != nullptr; }

const std::vector<LineRenderer::Vertex>& LineRenderer::vertices() const { return impl_->vertices; }

void LineRenderer::draw(WGPURenderPassEncoder pass, const std::vector<WorldLine>& lines,
                        const glm::mat4& view_projection, float viewport_width, float viewport_height) {
  Impl& m = *impl_;
  // Written as negated comparisons so that NaN is refused too; build_line_vertices divides by both
  // sizes.
  if (!m.pipeline || lines.empty() || !(viewport_width > 0) || !(viewport_height > 0)) return;
  build_line_vertices(lines, view_projection, viewport_width, viewport_height, m.vertices);
  if (m.vertices.empty()) return;
  const uint64_t bytes = m.vertices.size() * sizeof(Vertex);
  // A buffer that cannot grow draws nothing this frame.
  if (!ensure_vertex_buffer(m.device, m.buffer, m.buffer_size, bytes, bytes * 2, "lines")) return;
  if (!write_buffer(m.device, m.buffer, 0, m.vertices.data(), bytes)) return;
  wgpuRenderPassEncoderSetPipeline(pass, m.pipeline);
  wgpuRenderPassEncoderSetVertexBuffer(pass, 0, m.buffer, 0, bytes);
  wgpuRenderPassEncoderDraw(pass, uint32_t(m.vertices.size()), 1, 0, 0);
}

}  // namespace tarvelo::renderer
