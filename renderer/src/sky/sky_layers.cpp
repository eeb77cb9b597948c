/*
 * Loads an environment's sky layers and satellites onto the GPU and draws them into a main pass, a
 * single cube face or a reflection probe. The constructor builds the pipelines, a shared quad and
 * the probe targets, and load then fills the item lists, without which nothing is drawn. Drawing
 * goes through draw_layers, which gets an ordered list from collect_sky_draws, uploads one block
 * per record and issues indexed draws. The uniform buffer is split into slots, one per view, so
 * that views recorded before the same submit do not overwrite each other's blocks.
 */
#include "tarvelo/renderer/sky/sky_layers.h"

#include "device/gpu_buffers.h"
#include "device/gpu_layout_entries.h"
#include "device/parallel_pipelines.h"
#include "device/wgsl_module.h"
#include "models/pipeline_parts.h"
#include "models/view_rotation.h"
#include "sky_layers_shader.h"

#include "tarvelo/renderer/device/gpu_texture.h"
#include "tarvelo/renderer/device/gpu_timer.h"
#include "tarvelo/renderer/device/render_switches.h"
#include "tarvelo/renderer/models/shape_material.h"
#include "tarvelo/renderer/sky/sky_dome.h"
#include "tarvelo/renderer/sky/sky_layer_draws.h"

#include <tarvelo/formats/textures/ace_reader.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <utility>

namespace tarvelo::renderer {

namespace {

// Stride between draw blocks. The shader reads only 128 bytes of each, but dynamic uniform offsets
// have to be aligned, by default to 256 in WebGPU.
constexpr uint64_t record_bytes = 256;
// Slot 0 serves the main view and slots 1 to 6 the probe's faces, as face + 1.
constexpr uint32_t draw_slots = 7;

// Owns the GPU handles of one layer or satellite. Satellites leave the vertex and index buffers
// null and use the shared quad. A null group marks an item that did not load; it still keeps its
// place in the list, because states are matched to items by index.
struct Item {
  WGPUBuffer vertices = nullptr, indices = nullptr;
  uint32_t index_count = 0;
  TextureUpload texture;
  WGPUTextureView view = nullptr;
  WGPUSampler sampler = nullptr;
  WGPUBindGroup group = nullptr;
  uint32_t named_shader = 0;
  WGPUAddressMode address = WGPUAddressMode_Undefined;

  Item() = default;
  // Nulls the source's handles so that its destructor releases nothing. Vectors move items when
  // they grow, and without this the same handle would be released twice.
  Item(Item&& o) noexcept
      : vertices(std::exchange(o.vertices, nullptr)),
        indices(std::exchange(o.indices, nullptr)),
        index_count(o.index_count),
        texture(std::move(o.texture)),
        view(std::exchange(o.view, nullptr)),
        sampler(std::exchange(o.sampler, nullptr)),
        group(std::exchange(o.group, nullptr)),
        named_shader(o.named_shader),
        address(o.address) {}
  ~Item() {
    if (group) wgpuBindGroupRelease(group);
    if (sampler) wgpuSamplerRelease(sampler);
    if (view) wgpuTextureViewRelease(view);
    if (vertices) wgpuBufferRelease(vertices);
    if (indices) wgpuBufferRelease(indices);
  }
};

// Has to match the shader's Frame struct member for member. Only x (start) and y (end) of
// fog_distance are used.
struct FrameBlock {
  glm::vec4 light_diffuse, light_ambient, fog_colour, fog_distance;
};
static_assert(sizeof(FrameBlock) == 64);

// Rounds the buffer size up to a multiple of 4, so 5 bytes become 8. The write itself passes the
// unrounded size, and WebGPU wants that to be a multiple of 4 too, so callers hand over whole
// floats or 32-bit indices. With null data nothing is written; a failed creation returns null.
WGPUBuffer filled_buffer(WGPUDevice device, WGPUBufferUsage usage, const void* data, uint64_t bytes) {
  WGPUBuffer buffer = create_filled_buffer(device, usage, (bytes + 3) & ~uint64_t(3));
  if (buffer && data) {
    WGPUQueue queue = wgpuDeviceGetQueue(device);
    wgpuQueueWriteBuffer(queue, buffer, 0, data, bytes);
    wgpuQueueRelease(queue);
  }
  return buffer;
}

}  // namespace

// Builds the rotation for one cube face in layer order +X, -X, +Y, -Y, +Z, -Z; face numbers wrap,
// so 7 gives face 1. For face 0 the direction (1, 0, 0) becomes (0, 0, -1), straight ahead. In all
// six entries right cross up equals forward, because cube maps are left-handed, so the matrix
// mirrors and reverses triangle winding.
glm::mat4 probe_face_view(uint32_t face) {
  struct Axes {
    glm::vec3 forward, right, up;
  };
  static constexpr std::array<Axes, 6> faces{{{{1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
                                              {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
                                              {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}},
                                              {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
                                              {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
                                              {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}}}};
  const Axes& a = faces[face % 6];
  glm::mat4 m(1.0f);  // rows right, up, -forward (glm is column-major)
  for (int c = 0; c < 3; ++c) {
    m[c][0] = a.right[c];
    m[c][1] = a.up[c];
    m[c][2] = -a.forward[c];
  }
  return m;
}

// Scales of 1 on x and y give a square 90 degree view, so the six faces meet without gaps. Depth
// is reversed: a point 1 unit ahead gets depth 1, one at 100000 gets 0, and one at 2000 gets about
// 0.00049. This is why the probe's depth is cleared to 0.
glm::mat4 probe_projection() {
  glm::mat4 p(0.0f);
  p[0][0] = 1.0f;
  p[1][1] = 1.0f;
  p[2][2] = 1.00001e-5f;  // z = 1.00001e-5 z_view + 1.00001, w = -z_view
  p[3][2] = 1.00001f;
  p[2][3] = -1.0f;
  return p;
}

// Holds the GPU objects and the loaded items. The device is stored without taking a reference and
// is not released here, so the caller has to keep it alive. Other handles may be null after a
// failed creation, which is what ready() and probe_usable() test for.
struct SkyLayers::Impl {
  WGPUDevice device = nullptr;
  WGPUQueue queue = nullptr;
  WGPUTextureFormat format = WGPUTextureFormat_Undefined;
  WGPUBindGroupLayout texture_layout = nullptr, uniform_layout = nullptr;
  // layer opaque, layer blended, satellite opaque, satellite blended (Always), satellite opaque
  // and blended (Equal)
  std::array<WGPURenderPipeline, 6> pipelines{};
  WGPUBuffer quad_vertices = nullptr, quad_indices = nullptr;
  WGPUBuffer frame_buffer = nullptr;
  WGPUBuffer draw_buffer = nullptr;
  // Counted in records per slot; the buffer holds this many times draw_slots.
  uint64_t capacity = 0;
  // Refers to draw_buffer and frame_buffer, so it has to be rebuilt whenever draw_buffer is
  // replaced.
  WGPUBindGroup draw_group = nullptr;
  // Borrowed from load and read again by every draw, so the environment has to outlive this
  // object's use or be replaced by another load.
  const formats::EnvironmentFile* environment = nullptr;
  std::vector<Item> layers, satellites;
  WGPUTexture probe = nullptr, probe_msaa = nullptr, probe_depth = nullptr;
  WGPUTextureView probe_cube = nullptr, probe_msaa_view = nullptr, probe_depth_view = nullptr;
  std::array<WGPUTextureView, 6> face_views{};
  // Stays false until the first successful record_probe, which covers all six faces; until then
  // probe_active hands out no view.
  bool probe_complete = false;
  uint64_t next_face = 0;

  Impl(WGPUDevice d, WGPUTextureFormat f);
  ~Impl();
  // Pipelines 4 and 5 are not required here, since only native drawing uses them and draw_face
  // tests them itself.
  bool ready() const {
    return texture_layout && uniform_layout && frame_buffer && quad_vertices && pipelines[0] &&
           pipelines[1] && pipelines[2] && pipelines[3];
  }
  // The multisampled view is needed only when the frame uses more than one sample, as create_probe
  // makes none otherwise.
  bool probe_usable() const {
    for (WGPUTextureView v : face_views)
      if (!v) return false;
    return probe_cube && probe_depth_view && (frame_sample_count() == 1 || probe_msaa_view);
  }
  WGPURenderPipeline make_pipeline(WGPUShaderModule module, WGPUPipelineLayout layout, const char* vertex,
                                   bool blended, WGPUCompareFunction compare) const;
  void create_probe();
  Item load_item(const formats::AnimatedShader& shader, const core::Vfs& vfs,
                 const std::vector<core::VirtualPath>& folders) const;
  bool grow(uint64_t records);
  void draw_layers(WGPURenderPassEncoder pass, const glm::mat4& vp, const SkyEnvironment& state,
                   uint32_t slot, bool native);
};

// With a null device everything stays null, so is_ready() reports false and drawing does nothing.
SkyLayers::Impl::Impl(WGPUDevice d, WGPUTextureFormat f) : device(d), format(f) {
  if (!device) return;
  queue = wgpuDeviceGetQueue(device);
  texture_layout =
      make_layout(device, "sky-layer-texture",
                  {texture_layout_entry(0, WGPUTextureSampleType_Float, WGPUTextureViewDimension_2D),
                   sampler_layout_entry(1, WGPUSamplerBindingType_Filtering)});
  const auto both = WGPUShaderStage(WGPUShaderStage_Vertex | WGPUShaderStage_Fragment);
  // Binding 0 has a dynamic offset, so one bind group serves all draws and only the offset
  // changes. Its 128 bytes are the matrix (64), three vec4 (48) and four scalars (16) of the
  // shader's Draw struct.
  uniform_layout =
      make_layout(device, "sky-layer-uniforms",
                  {buffer_layout_entry(0, both, WGPUBufferBindingType_Uniform, 128, true),
                   buffer_layout_entry(1, both, WGPUBufferBindingType_Uniform, sizeof(FrameBlock))});
  frame_buffer = filled_buffer(device, WGPUBufferUsage_Uniform, nullptr, sizeof(FrameBlock));
  // Each row is x, y, z, u, v. The corners lie at plus and minus 1 on a plane 2000 units away; the
  // vertex shader multiplies x and y by the half size and then turns the quad to its place in the
  // sky.
  const float quad[] = {1, 1, 2000, 0, 1, 1, -1, 2000, 0, 0, -1, -1, 2000, 1, 0, -1, 1, 2000, 1, 1};
  const uint32_t quad_index[] = {0, 1, 2, 0, 2, 3};
  quad_vertices = filled_buffer(device, WGPUBufferUsage_Vertex, quad, sizeof(quad));
  quad_indices = filled_buffer(device, WGPUBufferUsage_Index, quad_index, sizeof(quad_index));
  WGPUShaderModule module = create_wgsl_module(device, sky_layers_wgsl, "sky-layers");
  WGPUPipelineLayout layout = make_pipeline_layout(device, {texture_layout, uniform_layout});
  if (module && layout) {
    // Copies the handles and arguments into each job, because the parameters of this lambda are
    // gone by the time compile_pipelines runs it.
    auto make = [&](const char* vertex, bool flag, WGPUCompareFunction compare) {
      return std::function<WGPURenderPipeline()>(
          [=, this] { return make_pipeline(module, layout, vertex, flag, compare); });
    };
    // The order here is the index that draw_layers computes, so the two have to change together.
    const std::vector<WGPURenderPipeline> made = compile_pipelines({
        make("vs_sky", false, WGPUCompareFunction_Always),
        make("vs_sky", true, WGPUCompareFunction_Always),
        make("vs_satellite", false, WGPUCompareFunction_Always),
        make("vs_satellite", true, WGPUCompareFunction_Always),
        make("vs_satellite", false, WGPUCompareFunction_Equal),
        make("vs_satellite", true, WGPUCompareFunction_Equal),
    });
    for (size_t i = 0; i < made.size(); ++i) pipelines[i] = made[i];
  }
  // The jobs use the layout and the module, so both are released only after compile_pipelines has
  // returned.
  if (layout) wgpuPipelineLayoutRelease(layout);
  if (module) wgpuShaderModuleRelease(module);
  create_probe();
}

WGPURenderPipeline SkyLayers::Impl::make_pipeline(WGPUShaderModule module, WGPUPipelineLayout layout,
                                                  const char* vertex, bool blended,
                                                  WGPUCompareFunction compare) const {
  const std::array<WGPUVertexAttribute, 2> attributes{attribute(WGPUVertexFormat_Float32x3, 0, 0),
                                                      attribute(WGPUVertexFormat_Float32x2, 12, 1)};
  WGPUVertexBufferLayout buffer = WGPU_VERTEX_BUFFER_LAYOUT_INIT;
  // Three position floats (12 bytes) and two texture coordinates (8 bytes), the same packing as
  // the quad above; the dome vertices have to share it.
  buffer.arrayStride = 20;
  buffer.stepMode = WGPUVertexStepMode_Vertex;
  buffer.attributeCount = attributes.size();
  buffer.attributes = attributes.data();
  const WGPUBlendState blend = alpha_blending();
  WGPUColorTargetState target = WGPU_COLOR_TARGET_STATE_INIT;
  target.format = format;
  target.blend = blended ? &blend : nullptr;
  WGPUFragmentState fragment = WGPU_FRAGMENT_STATE_INIT;
  fragment.module = module;
  fragment.entryPoint = pipeline_text("fs_main");
  fragment.targetCount = 1;
  fragment.targets = &target;
  const WGPUDepthStencilState depth = depth_state(false, compare);
  WGPURenderPipelineDescriptor desc = WGPU_RENDER_PIPELINE_DESCRIPTOR_INIT;
  desc.layout = layout;
  desc.vertex.module = module;
  desc.vertex.entryPoint = pipeline_text(vertex);
  desc.vertex.bufferCount = 1;
  desc.vertex.buffers = &buffer;
  desc.primitive.topology = WGPUPrimitiveTopology_TriangleList;
  // Without culling the same triangles show in the main view and in the mirrored probe views.
  desc.primitive.cullMode = WGPUCullMode_None;
  desc.depthStencil = &depth;
  // Has to equal the sample count of the pass drawn into. The probe's targets take theirs from the
  // same call.
  desc.multisample.count = frame_sample_count();
  desc.fragment = &fragment;
  return wgpuDeviceCreateRenderPipeline(device, &desc);
}

// Makes one texture with six array layers, seen as a cube for sampling and as six single-layer
// views for rendering. The faces are drawn one after another, so they share one depth target and,
// with multisampling, one colour target that is resolved into each face. A failure leaves null
// handles behind, and probe_usable() then stops record_probe.
void SkyLayers::Impl::create_probe() {
  const uint32_t samples = frame_sample_count();
  WGPUTextureDescriptor desc = WGPU_TEXTURE_DESCRIPTOR_INIT;
  desc.label = {"sky-reflection-probe", WGPU_STRLEN};
  desc.size = {sky_probe_size, sky_probe_size, 6};
  desc.format = format;
  desc.usage = WGPUTextureUsage_TextureBinding | WGPUTextureUsage_RenderAttachment | WGPUTextureUsage_CopySrc;
  probe = wgpuDeviceCreateTexture(device, &desc);
  if (!probe) return;
  WGPUTextureViewDescriptor cube = WGPU_TEXTURE_VIEW_DESCRIPTOR_INIT;
  cube.dimension = WGPUTextureViewDimension_Cube;
  cube.arrayLayerCount = 6;
  probe_cube = wgpuTextureCreateView(probe, &cube);
  for (uint32_t h = 0; h < 6; ++h) {
    WGPUTextureViewDescriptor face = WGPU_TEXTURE_VIEW_DESCRIPTOR_INIT;
    face.dimension = WGPUTextureViewDimension_2D;
    face.baseArrayLayer = h;
    face.arrayLayerCount = 1;
    face_views[h] = wgpuTextureCreateView(probe, &face);
  }
  WGPUTextureDescriptor target = WGPU_TEXTURE_DESCRIPTOR_INIT;
  target.size = {sky_probe_size, sky_probe_size, 1};
  target.usage = WGPUTextureUsage_RenderAttachment;
  target.sampleCount = samples;
  // With one sample a pass renders straight into the face view and needs no target in between.
  if (samples > 1) {
    target.format = format;
    probe_msaa = wgpuDeviceCreateTexture(device, &target);
    if (probe_msaa) probe_msaa_view = wgpuTextureCreateView(probe_msaa, nullptr);
  }
  target.format = WGPUTextureFormat_Depth32Float;
  probe_depth = wgpuDeviceCreateTexture(device, &target);
  if (probe_depth) probe_depth_view = wgpuTextureCreateView(probe_depth, nullptr);
}

// Takes the texture from the first folder that has it, so earlier folders win over later ones. A
// missing file, a decoding error or a failed GPU object does not stop the load: the item comes
// back with a null group and is skipped when drawing.
Item SkyLayers::Impl::load_item(const formats::AnimatedShader& shader, const core::Vfs& vfs,
                                const std::vector<core::VirtualPath>& folders) const {
  Item item;
  item.named_shader = layer_shader_kind_from_name(shader.shader);
  std::optional<core::VirtualPath> found;
  for (const core::VirtualPath& folder : folders) {
    std::optional<core::VirtualPath> path = folder.join(shader.texture);
    if (path && vfs.exists(*path)) {
      found = std::move(path);
      break;
    }
  }
  if (!found) {
    std::printf("sky texture '%s': not found\n", shader.texture.c_str());
    std::fflush(stdout);
    return item;
  }
  const formats::AceDecodeResult decoded = formats::load_ace(vfs, *found);
  if (!decoded.image) {
    std::printf("sky texture '%s': %s\n", shader.texture.c_str(), decoded.error.c_str());
    std::fflush(stdout);
    return item;
  }
  const formats::AceImage& image = *decoded.image;
  item.texture = upload_texture_rgba8(device, {image.width, image.height, &image.pixels, &image.mips},
                                      shader.texture, texture_format_rgba8);
  if (!item.texture.texture.texture) return item;
  item.view = wgpuTextureCreateView(item.texture.texture.texture, nullptr);
  // Repeat lets a layer's scroll offset push its coordinates past 1. The mode is kept for
  // item_address_modes and stays Undefined when the texture did not load.
  item.address = shader.texture_slot_value == 2 ? WGPUAddressMode_ClampToEdge : WGPUAddressMode_Repeat;
  WGPUSamplerDescriptor sampler = WGPU_SAMPLER_DESCRIPTOR_INIT;
  sampler.addressModeU = sampler.addressModeV = sampler.addressModeW = item.address;
  sampler.magFilter = sampler.minFilter = WGPUFilterMode_Linear;
  sampler.mipmapFilter = WGPUMipmapFilterMode_Linear;
  sampler.lodMinClamp = 0.0f;
  sampler.lodMaxClamp = 32.0f;
  sampler.maxAnisotropy = 1;
  item.sampler = wgpuDeviceCreateSampler(device, &sampler);
  if (!item.view || !item.sampler) return item;
  std::array<WGPUBindGroupEntry, 2> entries{WGPUBindGroupEntry WGPU_BIND_GROUP_ENTRY_INIT,
                                            WGPUBindGroupEntry WGPU_BIND_GROUP_ENTRY_INIT};
  entries[0].binding = 0;
  entries[0].textureView = item.view;
  entries[1].binding = 1;
  entries[1].sampler = item.sampler;
  WGPUBindGroupDescriptor desc = WGPU_BIND_GROUP_DESCRIPTOR_INIT;
  desc.layout = texture_layout;
  desc.entryCount = entries.size();
  desc.entries = entries.data();
  item.group = wgpuDeviceCreateBindGroup(device, &desc);
  return item;
}

// Makes room for the given number of records in each slot and tells whether draw_group can be
// used. Capacity starts at 16 and doubles: 17 records give 32, so the buffer takes 32 * 256 * 7 =
// 57344 bytes. It never shrinks.
bool SkyLayers::Impl::grow(uint64_t records) {
  if (draw_buffer && records <= capacity) return draw_group != nullptr;
  uint64_t wanted = std::max<uint64_t>(16, capacity);
  while (wanted < records) wanted *= 2;
  // Releasing drops only this object's reference; passes already recorded keep the old buffer and
  // its contents. The exchange leaves null behind, so a failed creation below cannot leave a stale
  // handle.
  if (draw_group) wgpuBindGroupRelease(std::exchange(draw_group, nullptr));
  if (draw_buffer) wgpuBufferRelease(std::exchange(draw_buffer, nullptr));
  capacity = wanted;
  draw_buffer = filled_buffer(device, WGPUBufferUsage_Uniform, nullptr, capacity * record_bytes * draw_slots);
  if (!draw_buffer) return false;
  const std::array<WGPUBindGroupEntry, 2> entries{buffer_entry(0, draw_buffer, 128),
                                                  buffer_entry(1, frame_buffer, sizeof(FrameBlock))};
  WGPUBindGroupDescriptor desc = WGPU_BIND_GROUP_DESCRIPTOR_INIT;
  desc.layout = uniform_layout;
  desc.entryCount = entries.size();
  desc.entries = entries.data();
  draw_group = wgpuDeviceCreateBindGroup(device, &desc);
  return draw_group != nullptr;
}

// Records the visible items of one view into an open pass. Queue writes land before a later submit
// runs, so two views in one submit need different slots, or both would read the blocks written
// last.
void SkyLayers::Impl::draw_layers(WGPURenderPassEncoder pass, const glm::mat4& vp,
                                  const SkyEnvironment& state, uint32_t slot, bool native) {
  std::vector<SkyItemInfo> layer_info, satellite_info;
  // A layer needs its own mesh as well as its texture, while a satellite draws the shared quad and
  // needs only the texture.
  for (const Item& l : layers)
    layer_info.push_back({l.group != nullptr && l.vertices != nullptr, l.named_shader});
  for (const Item& s : satellites) satellite_info.push_back({s.group != nullptr, s.named_shader});
  const std::vector<SkyDrawRecord> records =
      collect_sky_draws(layer_info, satellite_info,
                        environment ? environment->sky_layers_behind_satellites : 0, state, vp, native);
  if (records.empty() || !grow(records.size())) return;
  // Blocks are spaced 256 bytes apart and the gaps stay zero, so the slot can be written in one
  // call.
  std::vector<uint8_t> blocks(records.size() * record_bytes);
  for (size_t j = 0; j < records.size(); ++j)
    std::memcpy(blocks.data() + j * record_bytes, &records[j].block, sizeof(SkyDrawBlock));
  // With a capacity of 16, slot 2 starts at 2 * 16 * 256 = 8192. The offset is computed only after
  // grow, which may have changed the capacity.
  wgpuQueueWriteBuffer(queue, draw_buffer, slot * capacity * record_bytes, blocks.data(), blocks.size());
  const FrameLighting& light = state.lighting;
  const FrameBlock frame{
      light.sun_diffuse, light.sun_ambient, light.fog_colour, {light.fog_start, light.fog_end, 0.0f, 0.0f}};
  // This block is not split by slot, so all views in one submit read the lighting written last.
  wgpuQueueWriteBuffer(queue, frame_buffer, 0, &frame, sizeof(frame));
  for (size_t j = 0; j < records.size(); ++j) {
    const SkyDrawRecord& r = records[j];
    const Item& item = r.satellite ? satellites[r.index] : layers[r.index];
    // `blended` adds 0 or 1: a blended layer uses 1, an opaque satellite 2, a blended native
    // satellite 5. Native records are satellites only, so 4 needs no case for layers.
    const size_t pipeline = native ? 4 + r.blended : (r.satellite ? 2 : 0) + r.blended;
    const WGPUBuffer vertices = r.satellite ? quad_vertices : item.vertices;
    const WGPUBuffer indices = r.satellite ? quad_indices : item.indices;
    const uint32_t count = r.satellite ? 6 : item.index_count;
    // Has to follow the same formula as the write above: with capacity 16, record 3 of slot 2 lies
    // at 35 * 256 = 8960.
    const auto offset = uint32_t((slot * capacity + j) * record_bytes);
    wgpuRenderPassEncoderSetPipeline(pass, pipelines[pipeline]);
    wgpuRenderPassEncoderSetVertexBuffer(pass, 0, vertices, 0, WGPU_WHOLE_SIZE);
    wgpuRenderPassEncoderSetIndexBuffer(pass, indices, WGPUIndexFormat_Uint32, 0, WGPU_WHOLE_SIZE);
    wgpuRenderPassEncoderSetBindGroup(pass, 0, item.group, 0, nullptr);
    wgpuRenderPassEncoderSetBindGroup(pass, 1, draw_group, 1, &offset);
    wgpuRenderPassEncoderDrawIndexed(pass, count, 1, 0, 0, 0);
  }
}

// Tests each handle, since construction may have ended early. Clearing the item lists releases the
// handles that each Item owns.
SkyLayers::Impl::~Impl() {
  for (WGPUTextureView v : face_views)
    if (v) wgpuTextureViewRelease(v);
  for (WGPUTextureView v : {probe_cube, probe_msaa_view, probe_depth_view})
    if (v) wgpuTextureViewRelease(v);
  for (WGPUTexture t : {probe, probe_msaa, probe_depth})
    if (t) wgpuTextureRelease(t);
  layers.clear();
  satellites.clear();
  for (WGPUBuffer b : {quad_vertices, quad_indices})
    if (b) wgpuBufferRelease(b);
  if (draw_group) wgpuBindGroupRelease(draw_group);
  for (WGPUBuffer b : {draw_buffer, frame_buffer})
    if (b) wgpuBufferRelease(b);
  for (WGPURenderPipeline p : pipelines)
    if (p) wgpuRenderPipelineRelease(p);
  for (WGPUBindGroupLayout l : {texture_layout, uniform_layout})
    if (l) wgpuBindGroupLayoutRelease(l);
  if (queue) wgpuQueueRelease(queue);
}

// A default-constructed or moved-from object has no impl_, so the public methods test it before
// use.
SkyLayers::SkyLayers() = default;
SkyLayers::SkyLayers(WGPUDevice device, WGPUTextureFormat colour_format)
    : impl_(std::make_unique<Impl>(device, colour_format)) {}
SkyLayers::~SkyLayers() = default;
SkyLayers::SkyLayers(SkyLayers&&) noexcept = default;
SkyLayers& SkyLayers::operator=(SkyLayers&&) noexcept = default;

bool SkyLayers::is_ready() const { return impl_ && impl_->ready(); }

// Replaces whatever was loaded before. Failed items are pushed as well, because SkyEnvironment's
// states are matched by index and leaving one out would shift those behind it.
void SkyLayers::load(const formats::EnvironmentFile& environment, const core::Vfs& vfs,
                     const std::vector<core::VirtualPath>& texture_folders) {
  if (!impl_ || !impl_->device) return;
  Impl& s = *impl_;
  s.layers.clear();
  s.satellites.clear();
  s.environment = &environment;
  for (const formats::SkyLayer& layer : environment.sky_layers) {
    const SkyDome dome = build_sky_dome(layer);
    Item item = s.load_item(layer.shader, vfs, texture_folders);
    // A layer without a texture or with an empty dome gets no buffers, and draw_layers then
    // reports it as not drawable.
    if (item.group && !dome.vertices.empty() && !dome.indices.empty()) {
      item.vertices = filled_buffer(s.device, WGPUBufferUsage_Vertex, dome.vertices.data(),
                                    dome.vertices.size() * sizeof(SkyVertex));
      item.indices = filled_buffer(s.device, WGPUBufferUsage_Index, dome.indices.data(),
                                   dome.indices.size() * sizeof(uint32_t));
      item.index_count = uint32_t(dome.indices.size());
    }
    s.layers.push_back(std::move(item));
  }
  for (const formats::SkySatellite& satellite : environment.satellites)
    s.satellites.push_back(s.load_item(satellite.shader, vfs, texture_folders));
}

void SkyLayers::draw(WGPURenderPassEncoder pass, const glm::mat4& projection, const glm::mat4& view,
                     const SkyEnvironment& state) {
  if (!is_ready() || !impl_->environment) return;
  impl_->draw_layers(pass, without_translation(projection, view), state, 0, false);
}

// Draws in native mode: satellites from index 1 on, with the Equal pipelines. `face` is the slot
// number, which record_probe's callback receives as 1 to 6, not the cube layer. Values of 7 and
// above are ignored, since their blocks would fall beyond the end of the buffer.
void SkyLayers::draw_face(WGPURenderPassEncoder pass, const glm::mat4& projection, const glm::mat4& view,
                          const SkyEnvironment& state, uint32_t face) {
  if (!is_ready() || !impl_->environment || face >= draw_slots || !impl_->pipelines[4] ||
      !impl_->pipelines[5])
    return;
  impl_->draw_layers(pass, without_translation(projection, view), state, face, true);
}

// The first call records all six faces so that the cube has no empty side; each later call renews
// just one, so a full renewal takes six calls. With a callback, the callback fills the open pass
// instead of draw_layers and gets the projection, the view and the slot number.
void SkyLayers::record_probe(WGPUCommandEncoder encoder, const SkyEnvironment& state,
                             const FaceCallback& callback) {
  if (!is_ready() || !impl_->environment || !impl_->probe_usable()) return;
  Impl& s = *impl_;
  std::vector<uint32_t> faces;
  if (!s.probe_complete) {
    faces = {0, 1, 2, 3, 4, 5};
  } else {
    faces = {uint32_t(s.next_face)};
    s.next_face = (s.next_face + 1) % 6;
  }
  const glm::vec4 fog = state.lighting.fog_colour;
  for (uint32_t h : faces) {
    WGPURenderPassColorAttachment colour = WGPU_RENDER_PASS_COLOR_ATTACHMENT_INIT;
    // With multisampling the pass draws into the shared target and resolves into the face, so the
    // samples themselves can be discarded. Otherwise the face is the target and has to be stored.
    colour.view = s.probe_msaa_view ? s.probe_msaa_view : s.face_views[h];
    colour.resolveTarget = s.probe_msaa_view ? s.face_views[h] : nullptr;
    colour.loadOp = WGPULoadOp_Clear;
    colour.storeOp = s.probe_msaa_view ? WGPUStoreOp_Discard : WGPUStoreOp_Store;
    colour.clearValue = callback ? WGPUColor{0, 0, 0, 1} : WGPUColor{fog.r, fog.g, fog.b, 1.0};
    WGPURenderPassDepthStencilAttachment depth = WGPU_RENDER_PASS_DEPTH_STENCIL_ATTACHMENT_INIT;
    depth.view = s.probe_depth_view;
    depth.depthLoadOp = WGPULoadOp_Clear;
    depth.depthStoreOp = WGPUStoreOp_Discard;
    // 0 is the far end of the reversed depth. Native satellites put out depth 0 with an Equal
    // test, so they show only where nothing nearer was written.
    depth.depthClearValue = 0.0f;
    depth.stencilReadOnly = true;
    const auto writes = GpuTimer::pass_writes(pass_kind::water_sky);
    WGPURenderPassDescriptor desc = WGPU_RENDER_PASS_DESCRIPTOR_INIT;
    desc.colorAttachmentCount = 1;
    desc.colorAttachments = &colour;
    desc.depthStencilAttachment = &depth;
    desc.timestampWrites = writes ? &*writes : nullptr;
    WGPURenderPassEncoder pass = wgpuCommandEncoderBeginRenderPass(encoder, &desc);
    const glm::mat4 view = probe_face_view(h);
    // The face views carry no translation, so the product is used as it is, unlike in draw.
    if (callback)
      callback(pass, probe_projection(), view, h + 1);
    else
      s.draw_layers(pass, probe_projection() * view, state, h + 1, false);
    wgpuRenderPassEncoderEnd(pass);
    wgpuRenderPassEncoderRelease(pass);
  }
  // The passes are only recorded at this point; the encoder has to be submitted before the cube
  // holds an image.
  s.probe_complete = true;
}

WGPUTextureView SkyLayers::probe_active() const {
  return impl_ && impl_->probe_complete ? impl_->probe_cube : nullptr;
}

// Lists layers first, then satellites, with Undefined for items whose texture did not load.
std::vector<WGPUAddressMode> SkyLayers::item_address_modes() const {
  std::vector<WGPUAddressMode> out;
  if (!impl_) return out;
  for (const Item& i : impl_->layers) out.push_back(i.address);
  for (const Item& i : impl_->satellites) out.push_back(i.address);
  return out;
}

// Returns the handle without adding a reference and, unlike probe_active, also before the first
// recording.
WGPUTexture SkyLayers::probe_texture() const { return impl_ ? impl_->probe : nullptr; }

}  // namespace tarvelo::renderer
