// The Effects group with every effect off. The full scene effects (shadow cascades, occlusion,
// light clusters, aerial perspective) take this file's place; the layout and the block stay.

#include "tarvelo/renderer/scene_effects.h"

#include "gpu_layout_entries.h"

#include <array>
#include <cstdint>

namespace tarvelo::renderer {

namespace {

// Provides bind group 2 in a neutral form: WGSL functions that change nothing in the picture, with
// one-texel maps and zeroed buffers to bind behind them. Three parts have to agree on bindings 0
// to 9 and their kinds: the text from effects_block_wgsl, create_effects_layout, and the entries
// in make_group. SceneEffects builds its resources once in its constructor, and the group stays
// null if one is missing, which is_ready reports. The text uses the type Light without declaring
// it, so the shader it is joined to has to.
constexpr std::string_view effects_wgsl = R"(
struct Effects {
    cascades: array<mat4x4<f32>, 4>,
    splits: vec4<f32>,
    shadow: vec4<f32>,
    eye: vec4<f32>,
    forward: vec4<f32>,
    clusters: vec4<u32>,
    cluster_params: vec4<f32>,
    screen: vec4<f32>,
    flags: vec4<u32>,
    sun: vec4<f32>,
    aerial: vec4<f32>,
    haze: vec4<f32>,
    sun_colour: vec4<f32>,
    texel: vec4<f32>,
    view: mat4x4<f32>,
    inv_projection: mat4x4<f32>,
    ao: vec4<f32>,
    horizon: vec4<f32>,
    focus: mat4x4<f32>,
    focus_params: vec4<f32>,
    lamps: vec4<f32>,
    lamp_shadows: array<mat4x4<f32>, 8>,
    lamp_shadow_ids: array<vec4<u32>, 2>,
    lamp_shadow_texel: array<vec4<f32>, 2>,
    lamp_shadow_params: vec4<f32>,
    lamp_shadow_keys: array<vec4<f32>, 8>,
    lamp_focus: vec4<f32>,
    fog_sun: vec4<f32>,
    fog_ring: array<vec4<f32>, 12>,
    cloud_area: vec4<f32>,
    cloud_sun: vec4<f32>,
    cloud_edge: vec4<f32>,
}

@group(2) @binding(0) var<uniform> effects: Effects;
@group(2) @binding(1) var shadow_map: texture_depth_2d_array;
@group(2) @binding(2) var shadow_sampler: sampler_comparison;
@group(2) @binding(3) var ao_texture: texture_2d<f32>;
@group(2) @binding(4) var<storage, read> scene_lights: array<Light>;
@group(2) @binding(5) var<storage, read> cluster_counts: array<u32>;
@group(2) @binding(6) var<storage, read> cluster_lights: array<u32>;
@group(2) @binding(7) var lamp_shadow_map: texture_depth_2d_array;
@group(2) @binding(8) var cloud_shadow_map: texture_2d<f32>;
@group(2) @binding(9) var cloud_sampler: sampler;

// Every effect is off: the sun and the lamps reach every point, nothing is occluded, all lamps
// share cluster 0 and the air is clear.
fn effects_cascade_shadow(world: vec3<f32>, normal: vec3<f32>, frag: vec4<f32>) -> f32 {
    return 1.0;
}

fn effects_cloud_shadow(world: vec3<f32>) -> f32 {
    return 1.0;
}

fn effects_shadow(world: vec3<f32>, normal: vec3<f32>, frag: vec4<f32>) -> f32 {
    return effects_cascade_shadow(world, normal, frag) * effects_cloud_shadow(world);
}

fn effects_lamp_shadow_slot(s: u32, world: vec3<f32>, normal: vec3<f32>, frag: vec4<f32>) -> f32 {
    return 1.0;
}

fn effects_lamp_shadow(index: u32, world: vec3<f32>, normal: vec3<f32>, frag: vec4<f32>) -> f32 {
    return 1.0;
}

fn effects_lamp_shadow_of(light: Light, world: vec3<f32>, normal: vec3<f32>, frag: vec4<f32>) -> f32 {
    return 1.0;
}

fn effects_ao(frag: vec4<f32>) -> f32 {
    return 1.0;
}

fn effects_cluster(frag: vec4<f32>, world: vec3<f32>) -> u32 {
    return 0u;
}

fn effects_fog_ring(ray: vec3<f32>, fallback: vec3<f32>) -> vec3<f32> {
    return fallback;
}

fn effects_aerial(colour: vec3<f32>, world: vec3<f32>) -> vec3<f32> {
    return colour;
}
)";

// Size of one element of scene_lights. WebGPU wants the binding of a runtime-sized array to hold
// at least one element, so this is both the layout's minimum and the size of the lamps buffer.
constexpr uint64_t light_record_bytes = 192;

WGPUBuffer make_buffer(WGPUDevice device, WGPUBufferUsage usage, uint64_t size) {
  WGPUBufferDescriptor desc = WGPU_BUFFER_DESCRIPTOR_INIT;
  desc.usage = usage | WGPUBufferUsage_CopyDst;
  desc.size = size;
  return wgpuDeviceCreateBuffer(device, &desc);  // created zeroed
}

// Has no destructor: copies share the raw handles, and release() has to be called on just one of
// them. A handle is null where its creation failed.
struct Target {
  WGPUTexture texture = nullptr;
  WGPUTextureView view = nullptr;
};

// A 1 × 1 map of one layer, seen as a 2D array for depth maps and as 2D otherwise.
Target small_target(WGPUDevice device, WGPUTextureFormat format, bool depth_array) {
  WGPUTextureDescriptor desc = WGPU_TEXTURE_DESCRIPTOR_INIT;
  desc.usage = WGPUTextureUsage_TextureBinding | WGPUTextureUsage_CopyDst;
  if (depth_array) desc.usage |= WGPUTextureUsage_RenderAttachment;
  desc.size = {1, 1, 1};
  desc.format = format;
  Target t;
  t.texture = wgpuDeviceCreateTexture(device, &desc);
  if (!t.texture) return t;
  WGPUTextureViewDescriptor view = WGPU_TEXTURE_VIEW_DESCRIPTOR_INIT;
  // Set explicitly because a default view of a one-layer texture is plain 2D, which bindings 1 and
  // 7 would refuse.
  view.dimension = depth_array ? WGPUTextureViewDimension_2DArray : WGPUTextureViewDimension_2D;
  view.arrayLayerCount = 1;
  view.mipLevelCount = 1;
  t.view = wgpuTextureCreateView(t.texture, &view);
  // Only the R8Unorm maps get a texel. WebGPU allows no copy from memory into Depth32Float, so the
  // depth maps keep their zeroes, and no function of the block samples them.
  if (!depth_array) {
    const uint8_t lit = 255;  // nothing occluded, no cloud in the way
    WGPUTexelCopyTextureInfo where = WGPU_TEXEL_COPY_TEXTURE_INFO_INIT;
    where.texture = t.texture;
    WGPUTexelCopyBufferLayout layout = WGPU_TEXEL_COPY_BUFFER_LAYOUT_INIT;
    layout.bytesPerRow = 1;
    layout.rowsPerImage = 1;
    const WGPUExtent3D size{1, 1, 1};
    WGPUQueue queue = wgpuDeviceGetQueue(device);
    wgpuQueueWriteTexture(queue, &where, &lit, 1, &layout, &size);
    // wgpuDeviceGetQueue hands out a reference of its own, to be given back; the queued write is
    // not affected.
    wgpuQueueRelease(queue);
  }
  return t;
}

// The texture is destroyed as well as released, which frees its memory without waiting for other
// references to go. Resetting t makes a second call do nothing.
void release(Target& t) {
  if (t.view) wgpuTextureViewRelease(t.view);
  if (t.texture) {
    wgpuTextureDestroy(t.texture);
    wgpuTextureRelease(t.texture);
  }
  t = {};
}

}  // namespace

// Points into a string literal, so the view stays valid for the life of the program.
std::string_view effects_block_wgsl() { return effects_wgsl; }

// The caller owns the result and has to release it. WebGPU treats separately created layouts with
// equal entries as compatible, so a pipeline built on one accepts a group built on another.
WGPUBindGroupLayout create_effects_layout(WGPUDevice device) {
  if (!device) return nullptr;
  const WGPUShaderStage both = WGPUShaderStage_Vertex | WGPUShaderStage_Fragment;
  // Entry i describes binding i. The buffer sizes are minimums: 4 bytes is one element of a u32
  // array, while make_group binds 16.
  const std::array<WGPUBindGroupLayoutEntry, 10> entries{
      buffer_layout_entry(0, both, WGPUBufferBindingType_Uniform, effects_block_bytes),
      texture_layout_entry(1, WGPUTextureSampleType_Depth, WGPUTextureViewDimension_2DArray),
      sampler_layout_entry(2, WGPUSamplerBindingType_Comparison),
      texture_layout_entry(3, WGPUTextureSampleType_UnfilterableFloat, WGPUTextureViewDimension_2D),
      buffer_layout_entry(4, WGPUShaderStage_Fragment, WGPUBufferBindingType_ReadOnlyStorage,
                          light_record_bytes),
      buffer_layout_entry(5, WGPUShaderStage_Fragment, WGPUBufferBindingType_ReadOnlyStorage, 4),
      buffer_layout_entry(6, WGPUShaderStage_Fragment, WGPUBufferBindingType_ReadOnlyStorage, 4),
      texture_layout_entry(7, WGPUTextureSampleType_Depth, WGPUTextureViewDimension_2DArray),
      texture_layout_entry(8, WGPUTextureSampleType_Float, WGPUTextureViewDimension_2D),
      sampler_layout_entry(9, WGPUSamplerBindingType_Filtering),
  };
  WGPUBindGroupLayoutDescriptor desc = WGPU_BIND_GROUP_LAYOUT_DESCRIPTOR_INIT;
  desc.label = {"effects", WGPU_STRLEN};
  desc.entryCount = entries.size();
  desc.entries = entries.data();
  return wgpuDeviceCreateBindGroupLayout(device, &desc);
}

// Built whole in the constructor and released in the destructor; a handle may be null in between
// when its creation failed.
struct SceneEffects::Impl {
  WGPUDevice device = nullptr;
  WGPUBindGroupLayout layout = nullptr;
  WGPUBuffer block = nullptr;
  WGPUBuffer lamps = nullptr;
  WGPUBuffer cluster_counts = nullptr;
  WGPUBuffer cluster_lights = nullptr;
  WGPUSampler shadow_sampler = nullptr;
  WGPUSampler cloud_sampler = nullptr;
  Target sun_map, lamp_map, occlusion, clouds;
  WGPUBindGroup group = nullptr;

  explicit Impl(WGPUDevice d) : device(d) {
    layout = create_effects_layout(device);
    block = make_buffer(device, WGPUBufferUsage_Uniform, effects_block_bytes);
    lamps = make_buffer(device, WGPUBufferUsage_Storage, light_record_bytes);
    cluster_counts = make_buffer(device, WGPUBufferUsage_Storage, 16);
    cluster_lights = make_buffer(device, WGPUBufferUsage_Storage, 16);

    WGPUSamplerDescriptor compare = WGPU_SAMPLER_DESCRIPTOR_INIT;
    compare.magFilter = WGPUFilterMode_Linear;
    compare.minFilter = WGPUFilterMode_Linear;
    compare.lodMaxClamp = 32;
    // A set comparison is what makes this a comparison sampler, as binding 2 requires; the cloud
    // sampler leaves it unset and fits the filtering kind of binding 9.
    compare.compare = WGPUCompareFunction_LessEqual;
    shadow_sampler = wgpuDeviceCreateSampler(device, &compare);
    WGPUSamplerDescriptor cloud = WGPU_SAMPLER_DESCRIPTOR_INIT;
    cloud.magFilter = WGPUFilterMode_Linear;
    cloud.minFilter = WGPUFilterMode_Linear;
    cloud.lodMaxClamp = 1;
    cloud_sampler = wgpuDeviceCreateSampler(device, &cloud);

    sun_map = small_target(device, WGPUTextureFormat_Depth32Float, true);
    lamp_map = small_target(device, WGPUTextureFormat_Depth32Float, true);
    occlusion = small_target(device, WGPUTextureFormat_R8Unorm, false);
    clouds = small_target(device, WGPUTextureFormat_R8Unorm, false);
    // Last, because it reads the handles made above.
    make_group();
  }

  void make_group() {
    // A missing resource leaves group null instead of passing an entry without a resource to
    // WebGPU.
    if (!layout || !block || !lamps || !cluster_counts || !cluster_lights || !shadow_sampler ||
        !cloud_sampler || !sun_map.view || !lamp_map.view || !occlusion.view || !clouds.view)
      return;
    std::array<WGPUBindGroupEntry, 10> entries{};
    // The macro fills in WebGPU's defaults, which are not all zero, and the loop ties index to
    // binding number, so entries[n] below is @binding(n) in the shader.
    for (uint32_t i = 0; i < entries.size(); ++i) {
      entries[i] = WGPU_BIND_GROUP_ENTRY_INIT;
      entries[i].binding = i;
    }
    entries[0].buffer = block;
    entries[0].size = effects_block_bytes;
    entries[1].textureView = sun_map.view;
    entries[2].sampler = shadow_sampler;
    entries[3].textureView = occlusion.view;
    entries[4].buffer = lamps;
    entries[4].size = light_record_bytes;
    entries[5].buffer = cluster_counts;
    entries[5].size = 16;
    entries[6].buffer = cluster_lights;
    entries[6].size = 16;
    entries[7].textureView = lamp_map.view;
    entries[8].textureView = clouds.view;
    entries[9].sampler = cloud_sampler;
    WGPUBindGroupDescriptor desc = WGPU_BIND_GROUP_DESCRIPTOR_INIT;
    desc.label = {"effects off", WGPU_STRLEN};
    desc.layout = layout;
    desc.entryCount = entries.size();
    desc.entries = entries.data();
    group = wgpuDeviceCreateBindGroup(device, &desc);
  }

  ~Impl() {
    // The group goes first as it refers to the rest. Each handle is checked, since the constructor
    // may have left it null.
    if (group) wgpuBindGroupRelease(group);
    for (Target* t : {&sun_map, &lamp_map, &occlusion, &clouds}) release(*t);
    for (WGPUSampler s : {shadow_sampler, cloud_sampler})
      if (s) wgpuSamplerRelease(s);
    for (WGPUBuffer b : {block, lamps, cluster_counts, cluster_lights})
      if (b) {
        wgpuBufferDestroy(b);
        wgpuBufferRelease(b);
      }
    if (layout) wgpuBindGroupLayoutRelease(layout);
  }
};

SceneEffects::SceneEffects(WGPUDevice device) {
  // Without a device impl_ stays null, which is_ready and bind_group check for; a moved-from
  // object is in the same state.
  if (device) impl_ = std::make_unique<Impl>(device);
}
// Defined here because unique_ptr needs the complete Impl to delete it.
SceneEffects::~SceneEffects() = default;
SceneEffects::SceneEffects(SceneEffects&&) noexcept = default;
SceneEffects& SceneEffects::operator=(SceneEffects&&) noexcept = default;

bool SceneEffects::is_ready() const { return impl_ && impl_->layout && impl_->block && impl_->group; }

// Borrowed: no reference is added, so the handle is to be used only while this object keeps its
// Impl.
WGPUBindGroup SceneEffects::bind_group() const { return impl_ ? impl_->group : nullptr; }

}  // namespace tarvelo::renderer
