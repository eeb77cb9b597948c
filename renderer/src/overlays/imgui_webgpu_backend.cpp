/*
 * Draws Dear ImGui's draw lists into a WebGPU render pass that the caller has already begun. Init
 * hangs one heap-allocated state block on the ImGui context, and the other entry points find it
 * there, so the same context must be current for each of them. The GPU objects in that block can
 * be dropped and rebuilt while the block stays, and a null pipeline is the sign that they are
 * absent. Each rendered frame packs the lists into one vertex and one index buffer taken from a
 * ring, then replays the draw commands with scissor and texture bindings. Shutdown undoes init.
 */
#include "tarvelo/renderer/overlays/imgui_webgpu_backend.h"

#include "device/gpu_error_scope.h"
#include "imgui_webgpu_shader.h"

#include <webgpu/wgpu.h>

#include <cstddef>
#include <cstring>
#include <utility>
#include <vector>

// Written against 1.91's renderer interface; 1.92 hands textures to back-ends differently.
static_assert(IMGUI_VERSION_NUM >= 19100 && IMGUI_VERSION_NUM < 19200, "Dear ImGui 1.91 expected");

namespace tarvelo::renderer {

namespace {

// Must equal the 20 floats that setup_render_state uploads: 20 * 4 = 80. The layout's minimum
// binding size and the bind group use it too.
constexpr uint64_t uniform_size = 80;  // mat4x4<f32> and f32, rounded up to 16 bytes

// Vertex and index buffers of one frame in flight; capacities in bytes.
struct FrameBuffers {
  WGPUBuffer vertices = nullptr;
  WGPUBuffer indices = nullptr;
  // Zero whenever the buffer is absent, so that reserve makes a new one.
  uint64_t vertex_capacity = 0;
  uint64_t index_capacity = 0;
};

// Owned through io.BackendRendererUserData from a successful init until shutdown. The setup, the
// queue and the number of frames outlive release_device_objects; the other GPU handles do not.
struct BackendData {
  ImguiWebgpuSetup setup;
  WGPUQueue queue = nullptr;
  WGPUBindGroupLayout common_layout = nullptr;
  WGPUBindGroupLayout image_layout = nullptr;
  WGPURenderPipeline pipeline = nullptr;
  WGPUBuffer uniforms = nullptr;
  WGPUSampler sampler = nullptr;
  WGPUBindGroup common_group = nullptr;
  WGPUTexture font_texture = nullptr;
  WGPUTextureView font_view = nullptr;
  std::vector<FrameBuffers> frames;
  // Counts up without wrapping; the modulo is taken where it is used. With two frames the slots go
  // 0, 1, 0, 1.
  size_t frame_index = 0;
  // Kept between frames so that their allocations are reused.
  std::vector<unsigned char> vertex_staging;
  std::vector<unsigned char> index_staging;
  // Bind groups of the textures drawn in the current frame.
  std::vector<std::pair<ImTextureID, WGPUBindGroup>> image_groups;
};

// Null both without a current context and before init, so callers need a single test for either
// case.
BackendData* backend() {
  return ImGui::GetCurrentContext() ? static_cast<BackendData*>(ImGui::GetIO().BackendRendererUserData)
                                    : nullptr;
}

// The handle is nulled as it is handed over, so a second call on the same handle does nothing.
template <typename T, typename F>
void release(T& handle, F release_fn) {
  if (handle) release_fn(std::exchange(handle, nullptr));
}

// Destroying gives up the GPU memory at once instead of waiting for the last reference to go; the
// release then drops our handle.
void release_buffer(WGPUBuffer& buffer) {
  if (buffer) {
    wgpuBufferDestroy(buffer);
    wgpuBufferRelease(std::exchange(buffer, nullptr));
  }
}

WGPUStringView text(const char* s) { return WGPUStringView{s, WGPU_STRLEN}; }

// Queue writes need sizes in multiples of 4. Three 16-bit indices take 6 bytes and become 8; 8
// stays 8.
uint64_t align4(uint64_t n) { return (n + 3) & ~uint64_t{3}; }

// Decides the shader's exponent. An sRGB target encodes on write, so the shader first raises the
// colours to 2.2; otherwise the exponent is 1 and they pass unchanged.
bool is_srgb(WGPUTextureFormat format) {
  return format == WGPUTextureFormat_RGBA8UnormSrgb || format == WGPUTextureFormat_BGRA8UnormSrgb;
}

// Needs bd.queue and the device from the setup. The pixels belong to ImGui's atlas and are not
// freed here. On failure, whatever was made stays in bd for release_device_objects to clear.
bool create_font_texture(BackendData& bd) {
  ImGuiIO& io = ImGui::GetIO();
  unsigned char* pixels = nullptr;
  int width = 0;
  int height = 0;
  io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
  if (!pixels || width <= 0 || height <= 0) return false;

  WGPUTextureDescriptor desc = WGPU_TEXTURE_DESCRIPTOR_INIT;
  desc.label = text("imgui font atlas");
  desc.usage = WGPUTextureUsage_TextureBinding | WGPUTextureUsage_CopyDst;
  desc.size = {static_cast<uint32_t>(width), static_cast<uint32_t>(height), 1};
  // Not an sRGB format, so sampling returns the stored values and the shader's gamma step is the
  // one conversion.
  desc.format = WGPUTextureFormat_RGBA8Unorm;
  bd.font_texture = wgpuDeviceCreateTexture(bd.setup.device, &desc);
  if (!bd.font_texture) return false;
  bd.font_view = wgpuTextureCreateView(bd.font_texture, nullptr);

  WGPUTexelCopyTextureInfo target = WGPU_TEXEL_COPY_TEXTURE_INFO_INIT;
  target.texture = bd.font_texture;
  WGPUTexelCopyBufferLayout layout = WGPU_TEXEL_COPY_BUFFER_LAYOUT_INIT;
  // Four bytes per pixel, tightly packed: a 512 pixel wide atlas has rows of 2048 bytes. Queue
  // writes, unlike buffer copies, do not need rows aligned to 256.
  layout.bytesPerRow = static_cast<uint32_t>(width) * 4;
  layout.rowsPerImage = static_cast<uint32_t>(height);
  wgpuQueueWriteTexture(bd.queue, &target, pixels, static_cast<size_t>(width) * height * 4, &layout,
                        &desc.size);

  // The texture id is the view handle itself; image_group casts it back when a command is drawn.
  io.Fonts->SetTexID(imgui_texture_id(bd.font_view));
  return bd.font_view != nullptr;
}

// Both bind group layouts must exist before this call. Their order here fixes the group numbers in
// the shader: 0 for uniforms and sampler, 1 for the image.
WGPURenderPipeline create_pipeline(BackendData& bd, WGPUShaderModule module) {
  const WGPUBindGroupLayout layouts[] = {bd.common_layout, bd.image_layout};
  WGPUPipelineLayoutDescriptor layout_desc = WGPU_PIPELINE_LAYOUT_DESCRIPTOR_INIT;
  layout_desc.bindGroupLayoutCount = 2;
  layout_desc.bindGroupLayouts = layouts;
  WGPUPipelineLayout layout = wgpuDeviceCreatePipelineLayout(bd.setup.device, &layout_desc);

  WGPUVertexAttribute attributes[3] = {WGPU_VERTEX_ATTRIBUTE_INIT, WGPU_VERTEX_ATTRIBUTE_INIT,
                                       WGPU_VERTEX_ATTRIBUTE_INIT};
  // Locations 0, 1 and 2 match the inputs of vs_main. The packed colour is read as four normalised
  // bytes, so 255 arrives as 1.0.
  attributes[0].format = WGPUVertexFormat_Float32x2;
  attributes[0].offset = offsetof(ImDrawVert, pos);
  attributes[0].shaderLocation = 0;
  attributes[1].format = WGPUVertexFormat_Float32x2;
  attributes[1].offset = offsetof(ImDrawVert, uv);
  attributes[1].shaderLocation = 1;
  attributes[2].format = WGPUVertexFormat_Unorm8x4;
  attributes[2].offset = offsetof(ImDrawVert, col);
  attributes[2].shaderLocation = 2;
  WGPUVertexBufferLayout vertex_layout = WGPU_VERTEX_BUFFER_LAYOUT_INIT;
  vertex_layout.stepMode = WGPUVertexStepMode_Vertex;
  vertex_layout.arrayStride = sizeof(ImDrawVert);
  vertex_layout.attributeCount = 3;
  vertex_layout.attributes = attributes;

  // Straight alpha blending, as ImGui draws.
  WGPUBlendState blend = {};
  blend.color = {WGPUBlendOperation_Add, WGPUBlendFactor_SrcAlpha, WGPUBlendFactor_OneMinusSrcAlpha};
  // Alpha uses One for the source so that coverage accumulates: 0.5 drawn over 0.5 gives 0.5 + 0.5
  // * 0.5 = 0.75. With SrcAlpha it would give 0.5.
  blend.alpha = {WGPUBlendOperation_Add, WGPUBlendFactor_One, WGPUBlendFactor_OneMinusSrcAlpha};
  WGPUColorTargetState color_target = WGPU_COLOR_TARGET_STATE_INIT;
  color_target.format = bd.setup.target_format;
  color_target.blend = &blend;
  color_target.writeMask = WGPUColorWriteMask_All;

  WGPUFragmentState fragment = WGPU_FRAGMENT_STATE_INIT;
  fragment.module = module;
  fragment.entryPoint = text("fs_main");
  fragment.targetCount = 1;
  fragment.targets = &color_target;

  // The interface neither tests nor writes depth, but a pipeline must declare the same depth
  // format as the pass it is used in.
  WGPUDepthStencilState depth = WGPU_DEPTH_STENCIL_STATE_INIT;
  depth.format = bd.setup.depth_format;
  depth.depthWriteEnabled = WGPUOptionalBool_False;
  depth.depthCompare = WGPUCompareFunction_Always;
  depth.stencilFront.compare = WGPUCompareFunction_Always;
  depth.stencilBack.compare = WGPUCompareFunction_Always;

  WGPURenderPipelineDescriptor desc = WGPU_RENDER_PIPELINE_DESCRIPTOR_INIT;
  desc.label = text("imgui");
  desc.layout = layout;
  desc.vertex.module = module;
  desc.vertex.entryPoint = text("vs_main");
  desc.vertex.bufferCount = 1;
  desc.vertex.buffers = &vertex_layout;
  desc.primitive.topology = WGPUPrimitiveTopology_TriangleList;
  desc.primitive.frontFace = WGPUFrontFace_CW;
  // With culling off, the winding of ImGui's triangles does not matter.
  desc.primitive.cullMode = WGPUCullMode_None;
  desc.depthStencil = bd.setup.depth_format == WGPUTextureFormat_Undefined ? nullptr : &depth;
  desc.multisample.count = bd.setup.sample_count;
  desc.multisample.mask = bd.setup.sample_mask;
  desc.multisample.alphaToCoverageEnabled = bd.setup.alpha_to_coverage;
  desc.fragment = &fragment;
  WGPURenderPipeline pipeline = wgpuDeviceCreateRenderPipeline(bd.setup.device, &desc);
  // The pipeline keeps its own reference to the layout.
  wgpuPipelineLayoutRelease(layout);
  return pipeline;
}

// Works on a partly built state, since null handles are skipped. It leaves the pipeline null,
// which stops imgui_webgpu_render and makes imgui_webgpu_new_frame build everything again.
void release_device_objects(BackendData& bd) {
  for (auto& [id, group] : bd.image_groups) wgpuBindGroupRelease(group);
  bd.image_groups.clear();
  for (FrameBuffers& frame : bd.frames) {
    release_buffer(frame.vertices);
    release_buffer(frame.indices);
    frame.vertex_capacity = frame.index_capacity = 0;
  }
  release(bd.common_group, wgpuBindGroupRelease);
  release(bd.sampler, wgpuSamplerRelease);
  release_buffer(bd.uniforms);
  release(bd.pipeline, wgpuRenderPipelineRelease);
  release(bd.image_layout, wgpuBindGroupLayoutRelease);
  release(bd.common_layout, wgpuBindGroupLayoutRelease);
  release(bd.font_view, wgpuTextureViewRelease);
  if (bd.font_texture) {
    wgpuTextureDestroy(bd.font_texture);
    release(bd.font_texture, wgpuTextureRelease);
  }
  // The font id was the view released above, so it must not stay in the atlas.
  if (ImGui::GetCurrentContext()) ImGui::GetIO().Fonts->SetTexID(ImTextureID{});
}

// Builds everything or nothing: on failure the finished parts are released and error is set. The
// order matters, as the pipeline needs both layouts, and the common group needs its layout, the
// uniform buffer and the sampler.
bool create_device_objects(BackendData& bd, std::string& error) {
  WGPUDevice device = bd.setup.device;
  // WebGPU may report a bad descriptor as an error while still returning a non-null handle, so
  // testing handles alone would miss it.
  wgpuDevicePushErrorScope(device, WGPUErrorFilter_Validation);

  WGPUShaderSourceWGSL wgsl = WGPU_SHADER_SOURCE_WGSL_INIT;
  wgsl.code = text(imgui_wgsl);
  WGPUShaderModuleDescriptor module_desc = WGPU_SHADER_MODULE_DESCRIPTOR_INIT;
  module_desc.nextInChain = &wgsl.chain;
  WGPUShaderModule module = wgpuDeviceCreateShaderModule(device, &module_desc);

  WGPUBindGroupLayoutEntry common_entries[2] = {WGPU_BIND_GROUP_LAYOUT_ENTRY_INIT,
                                                WGPU_BIND_GROUP_LAYOUT_ENTRY_INIT};
  common_entries[0].binding = 0;
  common_entries[0].visibility = WGPUShaderStage_Vertex | WGPUShaderStage_Fragment;
  common_entries[0].buffer.type = WGPUBufferBindingType_Uniform;
  common_entries[0].buffer.minBindingSize = uniform_size;
  common_entries[1].binding = 1;
  common_entries[1].visibility = WGPUShaderStage_Fragment;
  common_entries[1].sampler.type = WGPUSamplerBindingType_Filtering;
  WGPUBindGroupLayoutDescriptor common_desc = WGPU_BIND_GROUP_LAYOUT_DESCRIPTOR_INIT;
  common_desc.entryCount = 2;
  common_desc.entries = common_entries;
  bd.common_layout = wgpuDeviceCreateBindGroupLayout(device, &common_desc);

  WGPUBindGroupLayoutEntry image_entry = WGPU_BIND_GROUP_LAYOUT_ENTRY_INIT;
  image_entry.binding = 0;
  image_entry.visibility = WGPUShaderStage_Fragment;
  image_entry.texture.sampleType = WGPUTextureSampleType_Float;
  image_entry.texture.viewDimension = WGPUTextureViewDimension_2D;
  WGPUBindGroupLayoutDescriptor image_desc = WGPU_BIND_GROUP_LAYOUT_DESCRIPTOR_INIT;
  image_desc.entryCount = 1;
  image_desc.entries = &image_entry;
  bd.image_layout = wgpuDeviceCreateBindGroupLayout(device, &image_desc);

  bd.pipeline = create_pipeline(bd, module);
  // The pipeline holds what it needs of the module. The handle can go whether or not the pipeline
  // was made.
  if (module) wgpuShaderModuleRelease(module);

  WGPUBufferDescriptor uniform_desc = WGPU_BUFFER_DESCRIPTOR_INIT;
  uniform_desc.label = text("imgui uniforms");
  uniform_desc.usage = WGPUBufferUsage_CopyDst | WGPUBufferUsage_Uniform;
  uniform_desc.size = uniform_size;
  bd.uniforms = wgpuDeviceCreateBuffer(device, &uniform_desc);

  WGPUSamplerDescriptor sampler_desc = WGPU_SAMPLER_DESCRIPTOR_INIT;
  sampler_desc.magFilter = WGPUFilterMode_Linear;
  sampler_desc.minFilter = WGPUFilterMode_Linear;
  sampler_desc.mipmapFilter = WGPUMipmapFilterMode_Linear;
  sampler_desc.addressModeU = sampler_desc.addressModeV = sampler_desc.addressModeW =
      WGPUAddressMode_ClampToEdge;
  bd.sampler = wgpuDeviceCreateSampler(device, &sampler_desc);

  WGPUBindGroupEntry common_group_entries[2] = {WGPU_BIND_GROUP_ENTRY_INIT, WGPU_BIND_GROUP_ENTRY_INIT};
  common_group_entries[0].binding = 0;
  common_group_entries[0].buffer = bd.uniforms;
  common_group_entries[0].size = uniform_size;
  common_group_entries[1].binding = 1;
  common_group_entries[1].sampler = bd.sampler;
  WGPUBindGroupDescriptor group_desc = WGPU_BIND_GROUP_DESCRIPTOR_INIT;
  group_desc.layout = bd.common_layout;
  group_desc.entryCount = 2;
  group_desc.entries = common_group_entries;
  bd.common_group = wgpuDeviceCreateBindGroup(device, &group_desc);

  const bool font_ok = create_font_texture(bd);
  // Called on its own line, not inside the condition, so that it runs even when the font has
  // failed and also covers the font's upload.
  const bool clean = scope_clean(device);
  if (!font_ok || !clean || !bd.pipeline || !bd.common_group) {
    error = font_ok ? "the interface pipeline cannot be created for this target"
                    : "the interface font atlas cannot be uploaded";
    release_device_objects(bd);
    return false;
  }
  return true;
}

// Sets all the state the draws rely on except the scissor and group 1, which are set per command.
// It runs once before the commands and again whenever a list asks for a reset.
void setup_render_state(BackendData& bd, ImDrawData* draw_data, WGPURenderPassEncoder pass,
                        FrameBuffers& frame, uint64_t vertex_bytes, uint64_t index_bytes) {
  const float l = draw_data->DisplayPos.x;
  const float r = draw_data->DisplayPos.x + draw_data->DisplaySize.x;
  const float t = draw_data->DisplayPos.y;
  const float b = draw_data->DisplayPos.y + draw_data->DisplaySize.y;
  // Column-major orthographic projection with y turned upwards. For an 800 by 600 display at the
  // origin, x is scaled by 2/800 and shifted by -1, so 0 maps to -1 and 800 to 1; y 0 maps to 1
  // and y 600 to -1. Depth is a constant 0.5.
  float uniforms[20] = {
      2.0f / (r - l),
      0.0f,
      0.0f,
      0.0f,  // column 0
      0.0f,
      2.0f / (t - b),
      0.0f,
      0.0f,  // column 1
      0.0f,
      0.0f,
      0.5f,
      0.0f,  // column 2
      (r + l) / (l - r),
      (t + b) / (b - t),
      0.5f,
      1.0f,  // column 3
      is_srgb(bd.setup.target_format) ? 2.2f : 1.0f,
      0.0f,
      0.0f,
      0.0f,
  };
  wgpuQueueWriteBuffer(bd.queue, bd.uniforms, 0, uniforms, sizeof uniforms);

  // The viewport is in framebuffer pixels, while the projection above works in ImGui's display
  // units.
  wgpuRenderPassEncoderSetViewport(pass, 0, 0, draw_data->DisplaySize.x * draw_data->FramebufferScale.x,
                                   draw_data->DisplaySize.y * draw_data->FramebufferScale.y, 0, 1);
  wgpuRenderPassEncoderSetVertexBuffer(pass, 0, frame.vertices, 0, vertex_bytes);
  // ImDrawIdx can be configured as 16 or 32 bits, so the format follows its size.
  wgpuRenderPassEncoderSetIndexBuffer(
      pass, frame.indices, sizeof(ImDrawIdx) == 2 ? WGPUIndexFormat_Uint16 : WGPUIndexFormat_Uint32, 0,
      index_bytes);
  wgpuRenderPassEncoderSetPipeline(pass, bd.pipeline);
  wgpuRenderPassEncoderSetBindGroup(pass, 0, bd.common_group, 0, nullptr);
  const WGPUColor blend_constant = {0, 0, 0, 0};
  wgpuRenderPassEncoderSetBlendConstant(pass, &blend_constant);
}

// Makes sure the buffer holds at least needed bytes, with room to grow.
bool reserve(BackendData& bd, WGPUBuffer& buffer, uint64_t& capacity, uint64_t needed, uint64_t headroom,
             WGPUBufferUsage usage, const char* label) {
  // A buffer is replaced when too small and never shrunk. The old contents are not carried over,
  // because render rewrites the whole used range each frame.
  if (buffer && capacity >= needed) return true;
  release_buffer(buffer);
  WGPUBufferDescriptor desc = WGPU_BUFFER_DESCRIPTOR_INIT;
  desc.label = text(label);
  desc.usage = WGPUBufferUsage_CopyDst | usage;
  // With 20-byte vertices, a need of 20000 bytes plus 100000 of headroom gives 120000, enough for
  // 6000 vertices before the next growth.
  desc.size = align4(needed + headroom);
  buffer = wgpuDeviceCreateBuffer(bd.setup.device, &desc);
  // A failed creation records zero, so the next frame in this slot tries again.
  capacity = buffer ? desc.size : 0;
  return buffer != nullptr;
}

// Finds or makes the group for a texture view. The list owns the group until the end of the render
// call, so callers must not release it. A linear search suits the few textures of a frame.
WGPUBindGroup image_group(BackendData& bd, ImTextureID id) {
  for (auto& [known, group] : bd.image_groups)
    if (known == id) return group;
  WGPUBindGroupEntry entry = WGPU_BIND_GROUP_ENTRY_INIT;
  entry.binding = 0;
  // Any id passed to ImGui as a texture must be a WGPUTextureView that is still alive here.
  entry.textureView = reinterpret_cast<WGPUTextureView>(static_cast<uintptr_t>(id));
  WGPUBindGroupDescriptor desc = WGPU_BIND_GROUP_DESCRIPTOR_INIT;
  desc.layout = bd.image_layout;
  desc.entryCount = 1;
  desc.entries = &entry;
  WGPUBindGroup group = wgpuDeviceCreateBindGroup(bd.setup.device, &desc);
  bd.image_groups.emplace_back(id, group);
  return group;
}

}  // namespace

// Returns false with a reason in error and leaves the ImGui context without a back-end, so the
// call can be repeated. A second init without a shutdown between is refused.
bool imgui_webgpu_init(const ImguiWebgpuSetup& setup, std::string& error) {
  error.clear();
  if (!ImGui::GetCurrentContext()) {
    error = "no interface context";
    return false;
  }
  ImGuiIO& io = ImGui::GetIO();
  if (io.BackendRendererUserData) {
    error = "the interface already has a renderer";
    return false;
  }
  if (!setup.device || setup.target_format == WGPUTextureFormat_Undefined || setup.sample_count == 0) {
    error = "no device or target format for the interface";
    return false;
  }
  auto* bd = new BackendData{};
  bd->setup = setup;
  // This returns a reference we own, hence the release on the failure path and in shutdown.
  bd->queue = wgpuDeviceGetQueue(setup.device);
  // At least one slot, as render takes the frame index modulo this size.
  bd->frames.resize(setup.frames_in_flight > 0 ? static_cast<size_t>(setup.frames_in_flight) : 1);
  if (!create_device_objects(*bd, error)) {
    wgpuQueueRelease(bd->queue);
    delete bd;
    return false;
  }
  io.BackendRendererUserData = bd;
  io.BackendRendererName = "tarvelo_webgpu";
  // Tells ImGui that draw commands may carry a vertex offset, which lets a list with 16-bit
  // indices exceed 65536 vertices. Render adds that offset to each draw.
  io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
  return true;
}

void imgui_webgpu_shutdown() {
  BackendData* bd = backend();
  if (!bd) return;
  // Must come before the user data is cleared and bd is deleted, since it works on both the state
  // and the context's font atlas.
  release_device_objects(*bd);
  wgpuQueueRelease(bd->queue);
  ImGuiIO& io = ImGui::GetIO();
  io.BackendRendererUserData = nullptr;
  io.BackendRendererName = nullptr;
  io.BackendFlags &= ~ImGuiBackendFlags_RendererHasVtxOffset;
  delete bd;
}

void imgui_webgpu_invalidate() {
  // The state block stays registered, so no new init is needed.
  if (BackendData* bd = backend()) release_device_objects(*bd);
}

void imgui_webgpu_new_frame() {
  BackendData* bd = backend();
  // Costs nothing while the pipeline exists. After an invalidate it rebuilds, and a failed attempt
  // is repeated on the next call with its message dropped.
  if (!bd || bd->pipeline) return;
  std::string ignored;
  create_device_objects(*bd, ignored);
}

// Records into the caller's open pass and neither ends nor submits it. Without a pipeline or
// anything to draw it leaves the pass untouched.
void imgui_webgpu_render(ImDrawData* draw_data, WGPURenderPassEncoder pass) {
  BackendData* bd = backend();
  if (!bd || !bd->pipeline || !draw_data || !pass) return;
  const float fb_width = draw_data->DisplaySize.x * draw_data->FramebufferScale.x;
  const float fb_height = draw_data->DisplaySize.y * draw_data->FramebufferScale.y;
  if (fb_width <= 0 || fb_height <= 0 || draw_data->CmdListsCount == 0 || draw_data->TotalVtxCount == 0)
    return;

  // Takes the next slot in turn, so the buffers written now are not those of the frame just before
  // when there are two or more slots.
  FrameBuffers& frame = bd->frames[bd->frame_index++ % bd->frames.size()];
  const uint64_t vertex_bytes = align4(uint64_t(draw_data->TotalVtxCount) * sizeof(ImDrawVert));
  const uint64_t index_bytes = align4(uint64_t(draw_data->TotalIdxCount) * sizeof(ImDrawIdx));
  // Both buffers are secured before any state is set, so a failure skips the interface for this
  // frame without leaving the pass half set up.
  if (!reserve(*bd, frame.vertices, frame.vertex_capacity, vertex_bytes, 5000 * sizeof(ImDrawVert),
               WGPUBufferUsage_Vertex, "imgui vertices") ||
      !reserve(*bd, frame.indices, frame.index_capacity, index_bytes, 10000 * sizeof(ImDrawIdx),
               WGPUBufferUsage_Index, "imgui indices"))
    return;

  // One contiguous upload each; the draw commands address the lists by running offsets.
  bd->vertex_staging.assign(vertex_bytes, 0);
  // Refilled with zeros, so the up to 3 bytes of padding after the last index have a defined
  // value.
  bd->index_staging.assign(index_bytes, 0);
  size_t vertex_at = 0;
  size_t index_at = 0;
  for (const ImDrawList* list : draw_data->CmdLists) {
    const size_t vn = size_t(list->VtxBuffer.Size) * sizeof(ImDrawVert);
    const size_t in = size_t(list->IdxBuffer.Size) * sizeof(ImDrawIdx);
    std::memcpy(bd->vertex_staging.data() + vertex_at, list->VtxBuffer.Data, vn);
    std::memcpy(bd->index_staging.data() + index_at, list->IdxBuffer.Data, in);
    vertex_at += vn;
    index_at += in;
  }
  // Queue writes take effect before command buffers submitted later, so the draws recorded below
  // see this data.
  wgpuQueueWriteBuffer(bd->queue, frame.vertices, 0, bd->vertex_staging.data(), vertex_bytes);
  wgpuQueueWriteBuffer(bd->queue, frame.indices, 0, bd->index_staging.data(), index_bytes);

  setup_render_state(*bd, draw_data, pass, frame, vertex_bytes, index_bytes);
  ImguiWebgpuRenderState render_state{bd->setup.device, pass};
  ImGuiPlatformIO& platform_io = ImGui::GetPlatformIO();
  // Lets user callbacks reach the device and the pass. It points at a local, so it is cleared
  // before returning.
  platform_io.Renderer_RenderState = &render_state;

  const ImVec2 clip_off = draw_data->DisplayPos;
  const ImVec2 clip_scale = draw_data->FramebufferScale;
  // Offsets within a command count from its own list. If the first list has 100 vertices and 150
  // indices, a command of the second with index offset 30 starts at index 180 with base vertex
  // 100.
  uint32_t global_vertex = 0;
  uint32_t global_index = 0;
  for (const ImDrawList* list : draw_data->CmdLists) {
    for (const ImDrawCmd& cmd : list->CmdBuffer) {
      if (cmd.UserCallback) {
        // The reset value is a marker, not a function, and must not be called.
        if (cmd.UserCallback == ImDrawCallback_ResetRenderState)
          setup_render_state(*bd, draw_data, pass, frame, vertex_bytes, index_bytes);
        else
          cmd.UserCallback(list, &cmd);
        continue;
      }
      // The scissor must lie inside the target.
      float x0 = (cmd.ClipRect.x - clip_off.x) * clip_scale.x;
      // Display units to framebuffer pixels: a clip edge at 110 with the display at 100 and a
      // scale of 2 becomes 20.
      float y0 = (cmd.ClipRect.y - clip_off.y) * clip_scale.y;
      float x1 = (cmd.ClipRect.z - clip_off.x) * clip_scale.x;
      float y1 = (cmd.ClipRect.w - clip_off.y) * clip_scale.y;
      if (x0 < 0) x0 = 0;
      if (y0 < 0) y0 = 0;
      if (x1 > fb_width) x1 = fb_width;
      if (y1 > fb_height) y1 = fb_height;
      // Clamping can leave a rectangle outside the target empty or inverted; a negative width
      // would wrap to a huge one when cast to unsigned.
      if (x1 <= x0 || y1 <= y0) continue;
      const ImTextureID id = cmd.GetTexID();
      if (!id) continue;
      wgpuRenderPassEncoderSetBindGroup(pass, 1, image_group(*bd, id), 0, nullptr);
      // Both parts round down, so the rectangle cannot pass the clamped edge: 10.6 to 20.9 gives
      // start 10 and width 10.
      wgpuRenderPassEncoderSetScissorRect(pass, uint32_t(x0), uint32_t(y0), uint32_t(x1 - x0),
                                          uint32_t(y1 - y0));
      wgpuRenderPassEncoderDrawIndexed(pass, cmd.ElemCount, 1, cmd.IdxOffset + global_index,
                                       int32_t(cmd.VtxOffset + global_vertex), 0);
    }
    // Advances by the whole list, including vertices whose commands were skipped, because the
    // upload holds them too.
    global_vertex += uint32_t(list->VtxBuffer.Size);
    global_index += uint32_t(list->IdxBuffer.Size);
  }

  // The pass holds what it uses; the groups are made again next frame for whatever is drawn then.
  for (auto& [id, group] : bd->image_groups) wgpuBindGroupRelease(group);
  bd->image_groups.clear();
  platform_io.Renderer_RenderState = nullptr;
}

}  // namespace tarvelo::renderer
