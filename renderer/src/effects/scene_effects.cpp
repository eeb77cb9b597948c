// The scene effects' GPU objects: layouts, buffers, samplers, targets and bind groups.

#include "tarvelo/renderer/effects/scene_effects.h"

#include "device/gpu_buffers.h"
#include "device/gpu_layout_entries.h"
#include "device/small_pipelines.h"
#include "effects_compute.h"
#include "scene_effects_impl.h"

#include <cstring>

#include <webgpu/wgpu.h>

namespace tarvelo::renderer {

namespace {

// Creates, resizes and frees the GPU objects behind the scene effects, and answers queries about
// the last frame. The constructor builds the fixed objects, then one-texel targets for whatever is
// off, then the bind groups over them. A bind group holds texture views, so replacing a target
// sets `dirty`, and `make_groups` has to run again before the groups are used. Buffers and
// samplers last as long as the object, which leaves changed views as the reason to rebuild. Public
// queries fall back to null, zero or an identity value when there is no `impl_`.
constexpr uint64_t lamp_buffer_bytes = effects_max_lamps * lamp_record_bytes;
// One vec4 a lamp: the view-space position in xyz and the reach in w, as `gather_lamps` writes
// them.
constexpr uint64_t sphere_buffer_bytes = effects_max_lamps * 16;
constexpr uint64_t count_buffer_bytes = cluster_count * 4;
// Each cluster owns a fixed run of 64 four-byte indices, so 3456 clusters take 884736 bytes
// however few lamps there are.
constexpr uint64_t index_buffer_bytes = cluster_count * lamps_per_cluster * 4;

// A 1 × 1 texture holding one texel, for a map that is off.
EffectTarget filled_texel(WGPUDevice device, WGPUTextureFormat format, const void* texel, uint32_t bytes,
                          const char* label) {
  WGPUTextureDescriptor desc = WGPU_TEXTURE_DESCRIPTOR_INIT;
  desc.label = {label, WGPU_STRLEN};
  desc.usage = WGPUTextureUsage_TextureBinding | WGPUTextureUsage_CopyDst;
  desc.size = {1, 1, 1};
  desc.format = format;
  EffectTarget t;
  t.texture = wgpuDeviceCreateTexture(device, &desc);
  // A failed creation returns the empty target, whose null texture and zero sizes the callers can
  // test.
  if (!t.texture) return t;
  t.view = wgpuTextureCreateView(t.texture, nullptr);
  t.width = t.height = t.layers = 1;
  WGPUTexelCopyTextureInfo where = WGPU_TEXEL_COPY_TEXTURE_INFO_INIT;
  where.texture = t.texture;
  WGPUTexelCopyBufferLayout layout = WGPU_TEXEL_COPY_BUFFER_LAYOUT_INIT;
  layout.bytesPerRow = bytes;
  layout.rowsPerImage = 1;
  const WGPUExtent3D size{1, 1, 1};
  WGPUQueue queue = wgpuDeviceGetQueue(device);
  // The queue takes its copy of the texel during this call, so the caller may pass the address of
  // a local.
  wgpuQueueWriteTexture(queue, &where, texel, bytes, &layout, &size);
  wgpuQueueRelease(queue);
  return t;
}

// Destroying frees the GPU memory at once; releasing alone would leave it alive while a bind group
// still refers to the buffer.
void release_buffer(WGPUBuffer& b) {
  if (b) wgpuBufferDestroy(b);
  release_handle(b, wgpuBufferRelease);
}

}  // namespace

// Ends by resetting the target to its defaults, so a second call does nothing and the size tests
// in the ensure functions see no texture. Bind groups made over the old views can't be used after
// this, so the caller must have them rebuilt.
void release_target(EffectTarget& t) {
  for (WGPUTextureView v : t.layer_views)
    if (v) wgpuTextureViewRelease(v);
  release_handle(t.view, wgpuTextureViewRelease);
  if (t.texture) wgpuTextureDestroy(t.texture);
  release_handle(t.texture, wgpuTextureRelease);
  t = {};
}

// With `drawn` false, `layer_views` stays empty and `layer(0)` returns null, which is how
// `begin_frame` tells a one-texel map from one it can draw into. If the texture can't be created
// the result is empty, and the next ensure call tries again.
EffectTarget make_depth_array(WGPUDevice device, uint32_t side, uint32_t layers, bool drawn,
                              const char* label) {
  WGPUTextureDescriptor desc = WGPU_TEXTURE_DESCRIPTOR_INIT;
  desc.label = {label, WGPU_STRLEN};
  desc.usage = WGPUTextureUsage_TextureBinding | WGPUTextureUsage_RenderAttachment | WGPUTextureUsage_CopySrc;
  desc.size = {side, side, layers};
  desc.format = WGPUTextureFormat_Depth32Float;
  EffectTarget t;
  t.texture = wgpuDeviceCreateTexture(device, &desc);
  if (!t.texture) return t;
  t.width = t.height = side;
  t.layers = layers;
  WGPUTextureViewDescriptor all = WGPU_TEXTURE_VIEW_DESCRIPTOR_INIT;
  // Set explicitly because the default view of a one-layer texture is plain 2D, which would not
  // match the 2DArray bindings in the effects layout.
  all.dimension = WGPUTextureViewDimension_2DArray;
  all.arrayLayerCount = layers;
  all.mipLevelCount = 1;
  t.view = wgpuTextureCreateView(t.texture, &all);
  if (drawn)
    for (uint32_t i = 0; i < layers; ++i) {
      // A render attachment must be a single layer and a single mip level, so each layer needs its
      // own view.
      WGPUTextureViewDescriptor one = WGPU_TEXTURE_VIEW_DESCRIPTOR_INIT;
      one.dimension = WGPUTextureViewDimension_2D;
      one.baseArrayLayer = i;
      one.arrayLayerCount = 1;
      one.mipLevelCount = 1;
      one.aspect = WGPUTextureAspect_DepthOnly;
      t.layer_views.push_back(wgpuTextureCreateView(t.texture, &one));
    }
  return t;
}

// Any setting lands on one of three sides: 0 gives 1024, 1025 gives 2048, 4095 still gives 2048,
// and 4096 or more gives 4096.
uint32_t shadow_map_side(uint32_t quality) {
  if (quality <= 1024) return 1024;
  return quality < 4096 ? 2048 : 4096;
}

// Half the sun map's side but at least 1024, so sun sides of 1024, 2048 and 4096 give 1024, 1024
// and 2048.
uint32_t lamp_map_side(uint32_t quality) { return std::max<uint32_t>(shadow_map_side(quality) / 2, 1024); }

// Bindings 0 to 9 must agree in number and kind with the entries `make_groups` supplies for
// `group`; change both together. The block is visible to the vertex stage as well, the lamp and
// cluster buffers to the fragment stage alone.
WGPUBindGroupLayout create_effects_layout(WGPUDevice device) {
  if (!device) return nullptr;
  const WGPUShaderStage both = WGPUShaderStage_Vertex | WGPUShaderStage_Fragment;
  return make_layout(
      device, "effects",
      {buffer_layout_entry(0, both, WGPUBufferBindingType_Uniform, effects_block_bytes),
       texture_layout_entry(1, WGPUTextureSampleType_Depth, WGPUTextureViewDimension_2DArray),
       sampler_layout_entry(2, WGPUSamplerBindingType_Comparison),
       texture_layout_entry(3, WGPUTextureSampleType_UnfilterableFloat, WGPUTextureViewDimension_2D),
       buffer_layout_entry(4, WGPUShaderStage_Fragment, WGPUBufferBindingType_ReadOnlyStorage,
                           lamp_record_bytes),
       buffer_layout_entry(5, WGPUShaderStage_Fragment, WGPUBufferBindingType_ReadOnlyStorage, 4),
       buffer_layout_entry(6, WGPUShaderStage_Fragment, WGPUBufferBindingType_ReadOnlyStorage, 4),
       texture_layout_entry(7, WGPUTextureSampleType_Depth, WGPUTextureViewDimension_2DArray),
       texture_layout_entry(8, WGPUTextureSampleType_Float, WGPUTextureViewDimension_2D),
       sampler_layout_entry(9, WGPUSamplerBindingType_Filtering)});
}

// Needs a non-null device, which `SceneEffects` checks first. The handle is kept without adding a
// reference, so the device must outlive this object. Layouts, buffers, samplers and targets come
// before `make_groups`, which reads them.
SceneEffects::Impl::Impl(WGPUDevice d) : device(d) {
  layout = create_effects_layout(device);
  make_compute_objects(*this);
  block_buffer = create_filled_buffer(device, WGPUBufferUsage_Uniform | WGPUBufferUsage_CopySrc,
                                      effects_block_bytes, "effects-block");
  lamp_buffer = create_filled_buffer(device, WGPUBufferUsage_Storage | WGPUBufferUsage_CopySrc,
                                     lamp_buffer_bytes, "effects-lamps");
  sphere_buffer =
      create_filled_buffer(device, WGPUBufferUsage_Storage, sphere_buffer_bytes, "effects-spheres");
  count_buffer = create_filled_buffer(device, WGPUBufferUsage_Storage | WGPUBufferUsage_CopySrc,
                                      count_buffer_bytes, "effects-cluster-counts");
  index_buffer = create_filled_buffer(device, WGPUBufferUsage_Storage | WGPUBufferUsage_CopySrc,
                                      index_buffer_bytes, "effects-cluster-lights");

  WGPUSamplerDescriptor compare = WGPU_SAMPLER_DESCRIPTOR_INIT;
  // Linear filtering on a comparison sampler blends the results of neighbouring depth tests, not
  // the depths themselves, which softens shadow edges. With LessEqual a test passes when the
  // reference depth is no farther than the stored one.
  compare.magFilter = WGPUFilterMode_Linear;
  compare.minFilter = WGPUFilterMode_Linear;
  compare.mipmapFilter = WGPUMipmapFilterMode_Nearest;
  compare.lodMaxClamp = 32;
  compare.compare = WGPUCompareFunction_LessEqual;
  shadow_sampler = wgpuDeviceCreateSampler(device, &compare);
  cloud_sampler = make_sampler(device, WGPUMipmapFilterMode_Nearest, 1, 1);
  // 255 in R8Unorm samples as 1.0, the value read everywhere while `cloud_view` is null.
  const uint8_t lit = 255;
  cloud_fallback = filled_texel(device, WGPUTextureFormat_R8Unorm, &lit, 1, "effects-cloud-fallback");

  // Even with the effects off each binding needs a view, so these calls create the smallest
  // targets before the groups are made.
  ensure_sun_shadow_map(false);
  ensure_lamp_shadow_map(false);
  ensure_ao_targets(false, 1, 1, false);
  make_groups();  // the buffer stays zero, every effect off, until the first frame
}

// After the wait, command buffers and bind groups go before the targets and buffers they refer to.
// `cloud_view` is left alone because it belongs to the sky.
SceneEffects::Impl::~Impl() {
  // Lavapipe may still be compiling or running this frame's kernels on its queue thread; releasing
  // their targets under it corrupts its heap.
  if (device) wgpuDevicePoll(device, true, nullptr);
  for (WGPUCommandBuffer b : slots)
    if (b) wgpuCommandBufferRelease(b);
  release_groups();
  for (EffectTarget* t :
       {&cloud_fallback, &sun_map, &lamp_map, &depth_target, &raw_ao, &blurred_ao, &ao_fallback})
    release_target(*t);
  release_handle(shadow_sampler, wgpuSamplerRelease);
  release_handle(cloud_sampler, wgpuSamplerRelease);
  for (WGPUBuffer* b : {&block_buffer, &lamp_buffer, &sphere_buffer, &count_buffer, &index_buffer})
    release_buffer(*b);
  for (WGPUComputePipeline* p : {&gtao_high, &blur_high, &gtao_low, &blur_low, &assign})
    release_handle(*p, wgpuComputePipelineRelease);
  for (WGPUBindGroupLayout* l : {&layout, &gtao_layout, &blur_layout, &assign_layout})
    release_handle(*l, wgpuBindGroupLayoutRelease);
}

void SceneEffects::Impl::release_groups() {
  for (WGPUBindGroup* g : {&group, &gtao_group, &blur_group, &assign_group})
    release_handle(*g, wgpuBindGroupRelease);
}

// Rebuilds the groups from the views current at the time of the call, so it must follow every
// ensure call of a frame. The old groups are released first, and handles given out by `bind_group`
// earlier go with them.
void SceneEffects::Impl::make_groups() {
  release_groups();
  const EffectTarget& ao = ao_targets ? blurred_ao : ao_fallback;
  const WGPUTextureView clouds = cloud_view ? cloud_view : cloud_fallback.view;
  group = make_bind_group(
      device, layout,
      {buffer_entry(0, block_buffer, effects_block_bytes), view_entry(1, sun_map.view),
       sampler_entry(2, shadow_sampler), view_entry(3, ao.view),
       buffer_entry(4, lamp_buffer, lamp_buffer_bytes), buffer_entry(5, count_buffer, count_buffer_bytes),
       buffer_entry(6, index_buffer, index_buffer_bytes), view_entry(7, lamp_map.view), view_entry(8, clouds),
       sampler_entry(9, cloud_sampler)});
  // The occlusion passes have nothing to read or write without their targets, so their groups
  // exist only when `ao_targets` is set. Both use `raw_ao` at binding 2, and the blur adds its own
  // output at binding 3.
  if (ao_targets) {
    gtao_group = make_bind_group(device, gtao_layout,
                                 {buffer_entry(0, block_buffer, effects_block_bytes),
                                  view_entry(1, depth_target.view), view_entry(2, raw_ao.view)});
    blur_group =
        make_bind_group(device, blur_layout,
                        {buffer_entry(0, block_buffer, effects_block_bytes), view_entry(1, depth_target.view),
                         view_entry(2, raw_ao.view), view_entry(3, blurred_ao.view)});
  }
  // Shares the count and index buffers with `group`: bindings 2 and 3 here are 5 and 6 there.
  assign_group = make_bind_group(
      device, assign_layout,
      {buffer_entry(0, block_buffer, effects_block_bytes),
       buffer_entry(1, sphere_buffer, sphere_buffer_bytes), buffer_entry(2, count_buffer, count_buffer_bytes),
       buffer_entry(3, index_buffer, index_buffer_bytes)});
  dirty = false;
}

// Copies the struct byte for byte, so the member order and padding of `EffectsBlock` are the
// layout the shaders see. `uploaded` keeps what was last sent, which `block_bytes` returns even if
// `block` has changed since.
void SceneEffects::Impl::upload_block() {
  std::memcpy(uploaded.data(), &block, effects_block_bytes);
  write_buffer(device, block_buffer, 0, uploaded.data(), effects_block_bytes);
}

// When on, the map has two to four cascade layers plus one if `shadow_cab` is set: quality 2048,
// three cascades and the cab give 2048 × 2048 × 4. The most is five, matching `sun_layers_most`. A
// drawn side is at least 1024, so turning shadows on or off always replaces the map.
void SceneEffects::Impl::ensure_sun_shadow_map(bool on) {
  const uint32_t side = on ? shadow_map_side(settings.shadow_quality) : 1;
  const uint32_t layers =
      on ? std::clamp<uint32_t>(settings.shadow_cascades, 2, 4) + (settings.shadow_cab ? 1 : 0) : 1;
  // Keeping a map of the right shape also keeps the depths already drawn in it.
  if (sun_map.texture && sun_map.width == side && sun_map.layers == layers) return;
  release_target(sun_map);
  sun_map = make_depth_array(device, side, layers, on, "effects-sun-shadows");
  // A new texture holds none of the old depths, and the changed number lets anything that
  // remembered the old map notice.
  ++generation;
  dirty = true;
}

void SceneEffects::Impl::ensure_lamp_shadow_map(bool on) {
  const uint32_t side = on ? lamp_map_side(settings.shadow_quality) : 1;
  const uint32_t layers = on ? effects_max_lamp_shadows : 1;
  if (lamp_map.texture && lamp_map.width == side && lamp_map.layers == layers) return;
  release_target(lamp_map);
  lamp_map = make_depth_array(device, side, layers, on, "effects-lamp-shadows");
  dirty = true;
}

// A null device leaves `impl_` empty, so the other members must test it before use. A moved-from
// object is in the same state.
SceneEffects::SceneEffects(WGPUDevice device) {
  if (device) impl_ = std::make_unique<Impl>(device);
}
// Defined here, where `Impl` is a complete type, because `unique_ptr` needs that to delete it.
SceneEffects::~SceneEffects() = default;
SceneEffects::SceneEffects(SceneEffects&&) noexcept = default;
SceneEffects& SceneEffects::operator=(SceneEffects&&) noexcept = default;

bool SceneEffects::is_ready() const {
  return impl_ && impl_->layout && impl_->gtao_high && impl_->blur_high && impl_->assign &&
         impl_->block_buffer && impl_->lamp_buffer && impl_->shadow_sampler && impl_->group;
}

// Only stores the values; map sizes, bind groups and the block follow at the next `begin_frame`.
void SceneEffects::set_settings(const EffectSettings& settings) {
  if (impl_) impl_->settings = settings;
}

// Still owned by this object and replaced when `begin_frame` rebuilds the groups, so fetch it
// again each frame.
WGPUBindGroup SceneEffects::bind_group() const { return impl_ ? impl_->group : nullptr; }

// The larger of the two active ranges: a sun distance of 60 with lamp shadows running gives 80,
// and without them 60.
float SceneEffects::shadow_reach() const {
  if (!impl_ || !impl_->effects_run) return 0;
  const float sun = impl_->cascades > 0 ? impl_->settings.shadow_distance : 0.0f;
  return std::max(sun, impl_->lamp_shadows_run ? 80.0f : 0.0f);
}

// Occlusion counts as well: `flags.y` is 1 or 2 while it runs.
bool SceneEffects::any_shadows() const {
  return impl_ && impl_->effects_run &&
         (impl_->cascades > 0 || impl_->block.flags.y != 0 || impl_->lamp_shadows_run);
}

// Lamp passes start at 6, so with three lamp shadows passes 6 to 8 read owners 0 to 2. Other
// passes return 0, which a caller can't tell from an owner of 0.
uint32_t SceneEffects::lamp_shadow_slot(unsigned pass_index) const {
  if (!impl_ || pass_index < first_lamp_pass || pass_index >= first_lamp_pass + impl_->lamp_shadows) return 0;
  return impl_->lamp_owners[pass_index - first_lamp_pass];
}

EffectsStatistics SceneEffects::statistics() const {
  EffectsStatistics s;
  if (!impl_) return s;
  const Impl& i = *impl_;
  s.cascades = i.cascades;
  for (uint32_t f = 0; f < i.cascades; ++f) s.cascades_drawn += i.drawn[f] ? 1 : 0;
  s.lamps = i.lamp_count;
  s.focus_map = i.focus_on ? 1 : 0;
  s.focus_texel = i.focus_on ? i.block.focus_params.y : 0;
  s.cascade_texel = i.cascades ? i.block.texel.x : 0;
  s.daylight = i.daylight;
  // `lamps.x` holds the share taken away by daylight, so 0.75 there is reported as a strength of
  // 0.25.
  s.lamp_strength = 1 - i.block.lamps.x;
  s.lamp_shadows = i.lamp_shadows;
  s.lamp_candidates = i.lamp_candidates;
  s.lamp_focus_radius = i.lamp_focus_radius;
  const uint32_t c = i.cascades;
  // Slots run cascades, focus map, eight lamp maps, camera. With three cascades that is 0 to 2, 3,
  // 4 to 11 and 12, thirteen in all. Timings of any other length don't fit the current cascade
  // count, so the times keep their defaults.
  if (i.slot_ms.size() == c + 10) {
    for (uint32_t f = 0; f < c && f < 4; ++f) s.cascade_ms[f] = i.slot_ms[f];
    s.focus_ms = i.slot_ms[c];
    for (uint32_t j = 0; j < effects_max_lamp_shadows; ++j) s.lamps_ms += i.slot_ms[c + 1 + j];
    s.camera_ms = i.slot_ms[c + 9];
  }
  return s;
}

const std::array<uint8_t, effects_block_bytes>& SceneEffects::block_bytes() const {
  // Static because the function returns a reference, which must stay valid after the call.
  static const std::array<uint8_t, effects_block_bytes> none{};
  return impl_ ? impl_->uploaded : none;
}
WGPUBuffer SceneEffects::effects_buffer() const { return impl_ ? impl_->block_buffer : nullptr; }
WGPUBuffer SceneEffects::lamp_buffer() const { return impl_ ? impl_->lamp_buffer : nullptr; }
WGPUBuffer SceneEffects::cluster_count_buffer() const { return impl_ ? impl_->count_buffer : nullptr; }
WGPUBuffer SceneEffects::cluster_index_buffer() const { return impl_ ? impl_->index_buffer : nullptr; }
WGPUTexture SceneEffects::sun_shadow_map() const { return impl_ ? impl_->sun_map.texture : nullptr; }
WGPUTexture SceneEffects::lamp_shadow_map() const { return impl_ ? impl_->lamp_map.texture : nullptr; }
WGPUTexture SceneEffects::occlusion_texture() const {
  if (!impl_) return nullptr;
  // The same choice as in `make_groups`, so this is the texture the effects group samples.
  return impl_->ao_targets ? impl_->blurred_ao.texture : impl_->ao_fallback.texture;
}
uint32_t SceneEffects::raw_occlusion_width() const {
  return impl_ && impl_->ao_targets ? impl_->raw_ao.width : 0;
}
std::array<glm::uvec2, 2> SceneEffects::occlusion_workgroups() const {
  if (!impl_ || !impl_->recorded_depth_pre_pass()) return {};
  // Qualified because the member's own name hides the free function.
  return tarvelo::renderer::occlusion_workgroups(*impl_);
}
// Zero means there is no `impl_`; the counter starts at 1 and the constructor's first map already
// raises it to 2.
uint64_t SceneEffects::sun_map_generation() const { return impl_ ? impl_->generation : 0; }
glm::mat4 SceneEffects::pass_matrix(uint32_t layer) const {
  return impl_ && layer < sun_layers_most ? impl_->pass_matrices[layer] : glm::mat4(1.0f);
}
bool SceneEffects::layer_drawn(uint32_t layer) const {
  return impl_ && layer < sun_layers_most && impl_->drawn[layer];
}
std::vector<bool> SceneEffects::recorded_slots() const {
  return impl_ ? impl_->last_slots : std::vector<bool>{};
}

}  // namespace tarvelo::renderer
