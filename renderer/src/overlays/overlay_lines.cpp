// Two one-pixel line lists of the main pass: one tested against the scene's depth, one on top.

#include "tarvelo/renderer/overlays/line_renderers.h"

#include "device/gpu_buffers.h"
#include "device/gpu_layout_entries.h"
#include "device/small_pipelines.h"
#include "device/wgsl_module.h"

#include "tarvelo/renderer/device/render_switches.h"

namespace tarvelo::renderer {

namespace {

// Keeps two line lists in GPU buffers until they are replaced, and draws them with the camera
// given to each draw. set_lines and set_lines_on_top both go through Impl::set, which uploads at
// once, so a list that does not change need not be set again. draw writes the matrix, then walks
// the lists and the pipelines side by side, the index deciding which pipeline a list gets.
constexpr const char* overlay_wgsl = R"(
struct Frame {
    view_projection: mat4x4<f32>,
};
@group(0) @binding(0) var<uniform> frame: Frame;

struct VertexOut {
    @builtin(position) position: vec4<f32>,
    @location(0) colour: vec4<f32>,
};

@vertex
fn vs_main(@location(0) position: vec3<f32>, @location(1) colour: vec4<f32>) -> VertexOut {
    return VertexOut(frame.view_projection * vec4<f32>(position, 1.0), colour);
}

@fragment
fn fs_main(v: VertexOut) -> @location(0) vec4<f32> {
    return v.colour;
}
)";

struct LineList {
  WGPUBuffer buffer = nullptr;
  uint64_t size = 0;
  // Vertices to draw; 0 also stands for a list not yet set or an upload that failed.
  uint32_t count = 0;
};

}  // namespace

struct OverlayLines::Impl {
  WGPUDevice device = nullptr;
  WGPUBindGroupLayout layout = nullptr;
  WGPURenderPipeline tested = nullptr;
  WGPURenderPipeline on_top = nullptr;
  WGPUBuffer frame = nullptr;
  WGPUBindGroup group = nullptr;
  LineList lists[2];

  void set(LineList& list, const std::vector<OverlayVertex>& vertices) {
    // Lines take vertices in pairs, so an odd last one is dropped: 5 become 4.
    const uint64_t count = vertices.size() & ~uint64_t(1);
    // Zeroed first and set again only after a successful write, so a failure hides the list
    // instead of drawing stale data.
    list.count = 0;
    if (count == 0) return;
    // A vertex takes 16 bytes, three floats and a four-byte colour; this figure, the stride and
    // the attribute offsets have to agree.
    if (!ensure_vertex_buffer(device, list.buffer, list.size, count * 16, count * 32, "overlay lines"))
      return;
    if (write_buffer(device, list.buffer, 0, vertices.data(), count * 16)) list.count = uint32_t(count);
  }
};

OverlayLines::OverlayLines(WGPUDevice device, WGPUTextureFormat colour_format)
    : impl_(std::make_unique<Impl>()) {
  Impl& m = *impl_;
  m.device = device;
  if (!device) return;
  m.layout = make_layout(device, "overlay lines",
                         {buffer_layout_entry(0, WGPUShaderStage_Vertex, WGPUBufferBindingType_Uniform, 64)});
  m.frame = create_filled_buffer(device, WGPUBufferUsage_Uniform, 64, "overlay lines frame");
  m.group = m.frame ? make_bind_group(device, m.layout, {buffer_entry(0, m.frame, 64)}) : nullptr;
  WGPUShaderModule module = create_wgsl_module(device, overlay_wgsl, "overlay lines");
  WGPUPipelineLayout layout = m.layout ? make_pipeline_layout(device, {m.layout}) : nullptr;
  SmallPipeline p;
  p.label = "overlay lines";
  p.module = module;
  p.layout = layout;
  p.stride = sizeof(OverlayVertex);
  p.attributes = {attribute(WGPUVertexFormat_Float32x3, 0, 0), attribute(WGPUVertexFormat_Unorm8x4, 12, 1)};
  p.topology = WGPUPrimitiveTopology_LineList;
  p.samples = frame_sample_count();
  p.format = colour_format;
  p.depth = depth_state(false, WGPUCompareFunction_GreaterEqual);
  m.tested = create_small_pipeline(device, p);
  // The description is reused with only the depth test changed, so both pipelines share a layout
  // and one bind group serves them.
  p.depth = depth_state(false, WGPUCompareFunction_Always);
  m.on_top = create_small_pipeline(device, p);
  release_handle(module, wgpuShaderModuleRelease);
  release_handle(layout, wgpuPipelineLayoutRelease);
}

OverlayLines::~OverlayLines() {
  Impl& m = *impl_;
  for (LineList& list : m.lists) release_handle(list.buffer, wgpuBufferRelease);
  release_handle(m.group, wgpuBindGroupRelease);
  release_handle(m.frame, wgpuBufferRelease);
  release_handle(m.tested, wgpuRenderPipelineRelease);
  release_handle(m.on_top, wgpuRenderPipelineRelease);
  release_handle(m.layout, wgpuBindGroupLayoutRelease);
}

bool OverlayLines::is_ready() const { return impl_->tested && impl_->on_top && impl_->group; }

void OverlayLines::set_lines(const std::vector<OverlayVertex>& vertices) {
  impl_->set(impl_->lists[0], vertices);
}

void OverlayLines::set_lines_on_top(const std::vector<OverlayVertex>& vertices) {
  impl_->set(impl_->lists[1], vertices);
}

void OverlayLines::draw(WGPURenderPassEncoder pass, const glm::mat4& view_projection) {
  Impl& m = *impl_;
  if (!is_ready()) return;
  // The matrix is the whole 64-byte block; if it cannot be written nothing is drawn, rather than
  // lines from an older camera.
  if (!write_buffer(m.device, m.frame, 0, &view_projection, 64)) return;
  wgpuRenderPassEncoderSetBindGroup(pass, 0, m.group, 0, nullptr);
  const WGPURenderPipeline pipelines[2] = {m.tested, m.on_top};
  // The tested list goes first, so the on-top list covers it where they overlap.
  for (int i = 0; i < 2; ++i) {
    const LineList& list = m.lists[i];
    if (list.count == 0) continue;
    wgpuRenderPassEncoderSetPipeline(pass, pipelines[i]);
    // Binds only the bytes of this list, as the buffer may be larger from an earlier, longer one.
    wgpuRenderPassEncoderSetVertexBuffer(pass, 0, list.buffer, 0, uint64_t(list.count) * 16);
    wgpuRenderPassEncoderDraw(pass, list.count, 1, 0, 0);
  }
}

}  // namespace tarvelo::renderer
