/*
 * Finds out which points are visible by drawing a small depth-tested square for each inside an
 * occlusion query and reading the counters back later. The order per frame is request, draw within
 * the render pass, resolve once that pass has ended, read_back after the commands are submitted,
 * and take_results when the map callback has run. The slot chosen by draw is held in current up to
 * read_back; while it is null, resolve and read_back do nothing. Three readback slots let new
 * queries start while earlier results are still on their way.
 */
#include "tarvelo/renderer/effects/occlusion_queries.h"

#include "device/gpu_buffers.h"
#include "device/wgsl_module.h"

#include <webgpu/wgpu.h>

#include <glm/vec2.hpp>

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

namespace tarvelo::renderer {

namespace {

// WebGPU resolves each occlusion query to one 64-bit integer.
constexpr uint64_t counter_bytes = 8;
constexpr uint64_t counters_bytes = occlusion_query_capacity * counter_bytes;  // 8192
constexpr uint64_t vertex_bytes = 16;
constexpr uint64_t vertices_bytes = occlusion_query_capacity * 6 * vertex_bytes;  // 98304

// Positions arrive in clip space with w = 1, so the shader needs no uniforms or bind groups. The
// fragment colour is never written, because the pipeline's write mask is empty.
constexpr std::string_view box_wgsl = R"(
@vertex
fn vs_main(@location(0) position: vec4<f32>) -> @builtin(position) vec4<f32> {
    return position;
}

@fragment
fn fs_main() -> @location(0) vec4<f32> {
    return vec4<f32>(0.0);
}
)";

// The colour format, sample count and Depth32Float format must match the render pass in which draw
// is called, or the pipeline cannot be set there. Returns null on failure.
WGPURenderPipeline make_box_pipeline(WGPUDevice device, WGPUTextureFormat format, uint32_t samples) {
  WGPUShaderModule module = create_wgsl_module(device, box_wgsl, "occlusion boxes");
  WGPUPipelineLayoutDescriptor layout_desc = WGPU_PIPELINE_LAYOUT_DESCRIPTOR_INIT;
  WGPUPipelineLayout layout = wgpuDeviceCreatePipelineLayout(device, &layout_desc);
  if (!module || !layout) {
    if (module) wgpuShaderModuleRelease(module);
    if (layout) wgpuPipelineLayoutRelease(layout);
    return nullptr;
  }

  WGPUVertexAttribute attribute = WGPU_VERTEX_ATTRIBUTE_INIT;
  attribute.format = WGPUVertexFormat_Float32x4;
  WGPUVertexBufferLayout buffer = WGPU_VERTEX_BUFFER_LAYOUT_INIT;
  buffer.stepMode = WGPUVertexStepMode_Vertex;
  buffer.arrayStride = vertex_bytes;
  buffer.attributeCount = 1;
  buffer.attributes = &attribute;

  WGPUDepthStencilState depth = WGPU_DEPTH_STENCIL_STATE_INIT;
  depth.format = WGPUTextureFormat_Depth32Float;
  // The squares must not change depth, or one could hide another and whatever is drawn after them.
  depth.depthWriteEnabled = WGPUOptionalBool_False;
  depth.depthCompare = WGPUCompareFunction_GreaterEqual;  // depth runs from 1 near to 0 far
  for (WGPUStencilFaceState* face : {&depth.stencilFront, &depth.stencilBack}) {
    face->compare = WGPUCompareFunction_Always;
    face->failOp = face->depthFailOp = face->passOp = WGPUStencilOperation_Keep;
  }
  depth.stencilReadMask = depth.stencilWriteMask = 0xFFFFFFFF;

  WGPUColorTargetState target = WGPU_COLOR_TARGET_STATE_INIT;
  target.format = format;
  target.writeMask = WGPUColorWriteMask_None;  // only the query counters change
  WGPUFragmentState fragment = WGPU_FRAGMENT_STATE_INIT;
  fragment.module = module;
  fragment.entryPoint = {"fs_main", WGPU_STRLEN};
  fragment.targetCount = 1;
  fragment.targets = &target;

  WGPURenderPipelineDescriptor desc = WGPU_RENDER_PIPELINE_DESCRIPTOR_INIT;
  desc.label = {"occlusion boxes", WGPU_STRLEN};
  desc.layout = layout;
  desc.vertex.module = module;
  desc.vertex.entryPoint = {"vs_main", WGPU_STRLEN};
  desc.vertex.bufferCount = 1;
  desc.vertex.buffers = &buffer;
  desc.primitive.topology = WGPUPrimitiveTopology_TriangleList;
  desc.primitive.cullMode = WGPUCullMode_None;
  desc.depthStencil = &depth;
  desc.multisample.count = samples ? samples : 1;
  desc.multisample.mask = 0xFFFFFFFF;
  desc.fragment = &fragment;
  WGPURenderPipeline pipeline = wgpuDeviceCreateRenderPipeline(device, &desc);
  wgpuShaderModuleRelease(module);
  wgpuPipelineLayoutRelease(layout);
  return pipeline;
}

}  // namespace

struct OcclusionQueries::Impl {
  // Handed to a map callback; outlives the queries when they are gone before the callback comes.
  struct Ticket {
    Impl* owner = nullptr;
    size_t slot = 0;
  };

  WGPUDevice device = nullptr;
  WGPURenderPipeline pipeline = nullptr;
  WGPUQuerySet query_set = nullptr;
  WGPUBuffer resolve_buffer = nullptr;
  WGPUBuffer vertex_buffer = nullptr;
  std::array<ReadbackSlot, 3> readback{};
  // One per readback slot, null unless a map callback is outstanding. The callback frees the
  // ticket; these pointers exist so that the destructor can detach it.
  std::array<Ticket*, 3> tickets{};
  std::vector<glm::vec4> vertices;
  uint64_t request_tag = 0;
  ReadbackSlot* current = nullptr;
  bool results_ready = false;
  uint64_t results_tag = 0;
  std::vector<bool> results;

  bool objects_exist() const { return pipeline && query_set && resolve_buffer && vertex_buffer; }

  // Runs once per ticket, whatever the status, and deletes it. The slot index is copied out first
  // because it is needed after the delete. A null owner means the queries are gone, and then
  // nothing but the ticket is touched.
  static void on_mapped(WGPUMapAsyncStatus status, WGPUStringView, void* userdata1, void*) {
    auto* ticket = static_cast<Ticket*>(userdata1);
    Impl* owner = ticket->owner;
    if (owner) owner->tickets[ticket->slot] = nullptr;
    const size_t index = ticket->slot;
    delete ticket;
    if (owner) owner->mapped(owner->readback[index], status == WGPUMapAsyncStatus_Success);
  }

  void mapped(ReadbackSlot& slot, bool ok) {
    // Cleared before the status is looked at, so that a failed map also returns the slot to draw.
    slot.mapping = false;
    if (!ok) return;  // that frame's results are lost
    const uint64_t bytes = uint64_t(slot.count) * counter_bytes;
    const auto* data = static_cast<const uint8_t*>(wgpuBufferGetConstMappedRange(slot.buffer, 0, bytes));
    results.assign(slot.count, false);
    if (data)
      for (uint32_t i = 0; i < slot.count; ++i) {
        uint64_t passed = 0;
        std::memcpy(&passed, data + uint64_t(i) * counter_bytes, counter_bytes);
        // Any non-zero count means visible; WebGPU promises only zero or non-zero here, not an
        // exact number of samples.
        results[i] = passed != 0;
      }
    // A mapped buffer cannot be used in a submission, so it is unmapped before the slot serves as
    // a copy target again. Results nobody has taken are replaced by the newer ones.
    wgpuBufferUnmap(slot.buffer);
    results_tag = slot.tag;
    results_ready = true;
  }
};

OcclusionQueries::OcclusionQueries(WGPUDevice device, WGPUTextureFormat colour_format, uint32_t sample_count)
    : impl_(std::make_unique<Impl>()) {
  Impl& q = *impl_;
  q.device = device;
  // Without a device the handles stay null, is_ready reports false and draw does nothing.
  if (!device) return;
  q.pipeline = make_box_pipeline(device, colour_format, sample_count);
  WGPUQuerySetDescriptor set_desc = WGPU_QUERY_SET_DESCRIPTOR_INIT;
  set_desc.type = WGPUQueryType_Occlusion;
  set_desc.count = occlusion_query_capacity;
  q.query_set = wgpuDeviceCreateQuerySet(device, &set_desc);
  // A mappable readback buffer may be combined with copy destination only, so queries resolve into
  // this buffer and are copied from there.
  q.resolve_buffer =
      create_buffer(device, WGPUBufferUsage_QueryResolve | WGPUBufferUsage_CopySrc, counters_bytes);
  for (ReadbackSlot& slot : q.readback)
    slot.buffer = create_buffer(device, WGPUBufferUsage_MapRead | WGPUBufferUsage_CopyDst, counters_bytes);
  q.vertex_buffer = create_buffer(device, WGPUBufferUsage_Vertex | WGPUBufferUsage_CopyDst, vertices_bytes);
}

OcclusionQueries::~OcclusionQueries() {
  Impl& q = *impl_;
  const bool pending =
      std::any_of(q.readback.begin(), q.readback.end(), [](const auto& s) { return s.mapping; });
  // Waits for the device, giving outstanding map callbacks the chance to run while the slots and
  // buffers still exist.
  if (pending && q.device) wgpuDevicePoll(q.device, true, nullptr);
  for (Impl::Ticket*& ticket : q.tickets)
    if (ticket) ticket->owner = nullptr;  // a callback still to come frees its ticket alone
  for (ReadbackSlot& slot : q.readback)
    if (slot.buffer) wgpuBufferRelease(slot.buffer);
  for (WGPUBuffer b : {q.resolve_buffer, q.vertex_buffer})
    if (b) wgpuBufferRelease(b);
  if (q.query_set) wgpuQuerySetRelease(q.query_set);
  if (q.pipeline) wgpuRenderPipelineRelease(q.pipeline);
}

bool OcclusionQueries::is_ready() const { return impl_->objects_exist(); }

WGPUQuerySet OcclusionQueries::query_set() const { return impl_->query_set; }

// Replaces any squares still queued. Points beyond the capacity are dropped, and a size that is
// zero, negative or NaN queues nothing.
void OcclusionQueries::request(const std::vector<Point>& points, uint64_t tag, float width, float height) {
  Impl& q = *impl_;
  q.vertices.clear();
  q.request_tag = tag;
  if (!(width > 0) || !(height > 0)) return;
  // Clip space spans 2 units across the width, so 5 / width is 2.5 pixels to either side: a square
  // of 5 x 5 pixels.
  const float h = 5.0f / width, v = 5.0f / height;
  const size_t count = std::min<size_t>(points.size(), occlusion_query_capacity);
  const std::array<glm::vec2, 6> corners{{{-h, -v}, {h, -v}, {h, v}, {-h, -v}, {h, v}, {-h, v}}};
  q.vertices.reserve(count * corners.size());
  for (size_t i = 0; i < count; ++i) {
    const Point& p = points[i];
    // Nearer means larger here, so 0.5 becomes 0.52 and a point on a surface is not hidden by that
    // surface. The cap at 1 keeps the square from being clipped at the near plane.
    const float z = std::min(1.0f, p.depth * 1.04f);  // pulled slightly towards the eye
    for (const glm::vec2& c : corners) q.vertices.push_back({p.x + c.x, p.y + c.y, z, 1.0f});
  }
}

// The pass must have been begun with query_set() as its occlusion query set. If all three slots
// are still mapping, nothing is recorded and the squares stay queued.
void OcclusionQueries::draw(WGPURenderPassEncoder pass) {
  Impl& q = *impl_;
  q.current = nullptr;
  if (!q.objects_exist() || q.vertices.empty()) return;
  for (ReadbackSlot& slot : q.readback)
    if (!slot.mapping) {
      q.current = &slot;
      break;
    }
  if (!q.current) return;
  const uint32_t squares = uint32_t(q.vertices.size() / 6);
  q.current->count = squares;
  q.current->tag = q.request_tag;

  WGPUQueue queue = wgpuDeviceGetQueue(q.device);
  // Queue writes take effect before command buffers submitted later, so the vertices are in place
  // when this pass executes.
  wgpuQueueWriteBuffer(queue, q.vertex_buffer, 0, q.vertices.data(), q.vertices.size() * sizeof(glm::vec4));
  wgpuQueueRelease(queue);
  wgpuRenderPassEncoderSetPipeline(pass, q.pipeline);
  wgpuRenderPassEncoderSetVertexBuffer(pass, 0, q.vertex_buffer, 0, vertices_bytes);
  for (uint32_t i = 0; i < squares; ++i) {
    // Query i covers square i, which is point i of the request, so results come back in the order
    // of the points.
    wgpuRenderPassEncoderBeginOcclusionQuery(pass, i);
    wgpuRenderPassEncoderDraw(pass, 6, 1, 6 * i, 0);
    wgpuRenderPassEncoderEndOcclusionQuery(pass);
  }
  q.vertices.clear();
}

// Goes on the encoder after the render pass has ended, as queries cannot be resolved inside a
// pass. Only the counters drawn this time are copied.
void OcclusionQueries::resolve(WGPUCommandEncoder encoder) {
  Impl& q = *impl_;
  if (!q.current) return;
  wgpuCommandEncoderResolveQuerySet(encoder, q.query_set, 0, q.current->count, q.resolve_buffer, 0);
  wgpuCommandEncoderCopyBufferToBuffer(encoder, q.resolve_buffer, 0, q.current->buffer, 0,
                                       uint64_t(q.current->count) * counter_bytes);
}

// Call after submitting the commands from resolve: a buffer with a pending map may not be used in
// a submission.
void OcclusionQueries::read_back() {
  Impl& q = *impl_;
  if (!q.current) return;
  ReadbackSlot& slot = *q.current;
  const size_t index = size_t(&slot - q.readback.data());
  // Keeps draw from picking this slot until the callback has released it.
  slot.mapping = true;
  auto* ticket = new Impl::Ticket{&q, index};
  q.tickets[index] = ticket;
  WGPUBufferMapCallbackInfo info = WGPU_BUFFER_MAP_CALLBACK_INFO_INIT;
  info.mode = WGPUCallbackMode_AllowProcessEvents;
  info.callback = Impl::on_mapped;
  info.userdata1 = ticket;
  wgpuBufferMapAsync(slot.buffer, WGPUMapMode_Read, 0, uint64_t(slot.count) * counter_bytes, info);
  q.current = nullptr;
}

// Hands out each set of results once. When it returns false, tag and visible are left untouched;
// the tag tells the caller which request the answers belong to, as they arrive some time after it.
bool OcclusionQueries::take_results(uint64_t& tag, std::vector<bool>& visible) {
  Impl& q = *impl_;
  if (!q.results_ready) return false;
  q.results_ready = false;
  tag = q.results_tag;
  visible = q.results;
  return true;
}

const std::vector<glm::vec4>& OcclusionQueries::queued_vertices() const { return impl_->vertices; }

}  // namespace tarvelo::renderer
