// Building the sky's textures, samplers, layouts and pipelines.

#include "device/gpu_buffers.h"
#include "device/gpu_layout_entries.h"
#include "device/parallel_pipelines.h"
#include "device/wgsl_module.h"
#include "models/pipeline_parts.h"
#include "sky_impl.h"
#include "sky_shader.h"

#include "tarvelo/renderer/device/render_switches.h"
#include "tarvelo/renderer/sky/cloud_noise.h"
#include "tarvelo/renderer/sky/sky_atmosphere.h"

#include <exception>
#include <functional>
#include <utility>
#include <vector>

namespace tarvelo::renderer {

namespace {

WGPUTexture make_texture(WGPUDevice device, const char* label, WGPUTextureDimension dimension,
                         WGPUExtent3D size, WGPUTextureFormat format, WGPUTextureUsage usage) {
  WGPUTextureDescriptor desc = WGPU_TEXTURE_DESCRIPTOR_INIT;
  desc.label = {label, WGPU_STRLEN};
  desc.dimension = dimension;
  desc.size = size;
  desc.format = format;
  desc.usage = usage;
  return wgpuDeviceCreateTexture(device, &desc);
}

// Fills the whole texture from tightly packed rows, so `bytes` has to hold width * height * depth
// * texel_bytes. Queue writes, unlike buffer copies, do not need rows aligned to 256 bytes.
void upload(WGPUQueue queue, WGPUTexture texture, const std::vector<uint8_t>& bytes, WGPUExtent3D size,
            uint32_t texel_bytes = 1) {
  WGPUTexelCopyTextureInfo target = WGPU_TEXEL_COPY_TEXTURE_INFO_INIT;
  target.texture = texture;
  WGPUTexelCopyBufferLayout layout = WGPU_TEXEL_COPY_BUFFER_LAYOUT_INIT;
  layout.bytesPerRow = size.width * texel_bytes;
  layout.rowsPerImage = size.height;
  wgpuQueueWriteTexture(queue, &target, bytes.data(), bytes.size(), &layout, &size);
}

// U is set apart from V and W so that the table sampler can wrap around horizontally and still
// clamp vertically.
WGPUSampler make_sampler(WGPUDevice device, WGPUAddressMode u, WGPUAddressMode vw) {
  WGPUSamplerDescriptor desc = WGPU_SAMPLER_DESCRIPTOR_INIT;
  desc.addressModeU = u;
  desc.addressModeV = vw;
  desc.addressModeW = vw;
  desc.magFilter = WGPUFilterMode_Linear;
  desc.minFilter = WGPUFilterMode_Linear;
  desc.mipmapFilter = WGPUMipmapFilterMode_Nearest;
  desc.lodMinClamp = 0.0f;
  desc.lodMaxClamp = 1.0f;
  return wgpuDeviceCreateSampler(device, &desc);
}

// The pointers are borrowed and only have to live until make_pipeline returns. A null blend
// overwrites the target, a null depth means a pass without a depth attachment, and a null constant
// keeps the shader's own defaults.
struct PipelineSpec {
  const char* vertex;
  const char* fragment;
  WGPUBindGroupLayout layout;
  WGPUTextureFormat format;
  const WGPUBlendState* blend = nullptr;
  const WGPUDepthStencilState* depth = nullptr;
  uint32_t samples = 1;
  const WGPUConstantEntry* constant = nullptr;
};

// Declares no vertex buffers, so the vertex entry points have to produce their positions without
// any input. Returns null when the layout or the pipeline cannot be made.
WGPURenderPipeline make_pipeline(WGPUDevice device, WGPUShaderModule module, const PipelineSpec& spec) {
  WGPUPipelineLayout layout = make_pipeline_layout(device, {spec.layout});
  if (!layout) return nullptr;
  WGPUColorTargetState target = WGPU_COLOR_TARGET_STATE_INIT;
  target.format = spec.format;
  target.blend = spec.blend;
  WGPUFragmentState fragment = WGPU_FRAGMENT_STATE_INIT;
  fragment.module = module;
  fragment.entryPoint = pipeline_text(spec.fragment);
  fragment.targetCount = 1;
  fragment.targets = &target;
  fragment.constantCount = spec.constant ? 1 : 0;
  fragment.constants = spec.constant;
  WGPURenderPipelineDescriptor desc = WGPU_RENDER_PIPELINE_DESCRIPTOR_INIT;
  desc.layout = layout;
  desc.vertex.module = module;
  desc.vertex.entryPoint = pipeline_text(spec.vertex);
  desc.primitive.topology = WGPUPrimitiveTopology_TriangleList;
  desc.primitive.cullMode = WGPUCullMode_None;
  desc.depthStencil = spec.depth;
  desc.multisample.count = spec.samples;
  desc.fragment = &fragment;
  WGPURenderPipeline pipeline = wgpuDeviceCreateRenderPipeline(device, &desc);
  // The pipeline keeps what it needs from the layout, so this reference can go at once.
  wgpuPipelineLayoutRelease(layout);
  return pipeline;
}

// Gives source colour + target colour * source alpha, so alpha says how much of what lies behind
// still shows. A source of 0.3 with alpha 0.25 over 0.8 gives 0.3 + 0.2 = 0.5. The target's own
// alpha is kept.
WGPUBlendState keep_behind_blend() {
  WGPUBlendState blend = WGPU_BLEND_STATE_INIT;
  blend.color = {WGPUBlendOperation_Add, WGPUBlendFactor_One, WGPUBlendFactor_SrcAlpha};
  blend.alpha = {WGPUBlendOperation_Add, WGPUBlendFactor_Zero, WGPUBlendFactor_One};
  return blend;
}

}  // namespace

// Returns early when a needed step fails and leaves the remaining members null; the destructor
// copes with any such state. The noise is computed before any GPU object is made, so an exception
// there leaves nothing to release.
Sky::Impl::Impl(WGPUDevice d, WGPUTextureFormat format) : device(d), colour_format(format) {
  if (!device) return;
  std::vector<uint8_t> shapes, detail, cover;
  try {
    // The clouds read each slice's four texels around a point at once (see the shader).
    shapes = neighbours_packed(cloud_shape_volume(), cloud_shape_size, cloud_shape_size);
    detail = neighbours_packed(cloud_detail_volume(), cloud_detail_size, cloud_detail_size);
    cover = neighbours_packed(cloud_cover_map(), cloud_cover_size, 1);
  } catch (const std::exception&) {
    return;  // a failed noise task leaves the sky not ready
  }
  const WGPUTextureUsage noise_usage = WGPUTextureUsage_CopyDst | WGPUTextureUsage_TextureBinding;
  const WGPUExtent3D shape_size{cloud_shape_size, cloud_shape_size, cloud_shape_size};
  const WGPUExtent3D detail_size{cloud_detail_size, cloud_detail_size, cloud_detail_size};
  const WGPUExtent3D cover_size{cloud_cover_size, cloud_cover_size, 1};
  textures[0] = make_texture(device, "sky-cloud-shapes", WGPUTextureDimension_3D, shape_size,
                             WGPUTextureFormat_RGBA8Unorm, noise_usage);
  textures[1] = make_texture(device, "sky-cloud-detail", WGPUTextureDimension_3D, detail_size,
                             WGPUTextureFormat_RGBA8Unorm, noise_usage);
  textures[2] = make_texture(device, "sky-cloud-cover", WGPUTextureDimension_2D, cover_size,
                             WGPUTextureFormat_RGBA8Unorm, noise_usage);
  // Gets no upload: the table pipeline renders into it, which is why it is a render attachment and
  // not a copy target.
  textures[3] = make_texture(
      device, "sky-atmosphere", WGPUTextureDimension_2D, {sky_table_width, sky_table_height, 1},
      WGPUTextureFormat_RGBA16Float,
      WGPUTextureUsage_TextureBinding | WGPUTextureUsage_RenderAttachment | WGPUTextureUsage_CopySrc);
  // Each texture is used without a test below, so one that is missing ends the setup here.
  for (WGPUTexture t : textures)
    if (!t) return;
  queue = wgpuDeviceGetQueue(device);
  // Four bytes per texel, because the packed neighbours fill the four channels of an RGBA8
  // texture.
  upload(queue, textures[0], shapes, shape_size, 4);
  upload(queue, textures[1], detail, detail_size, 4);
  upload(queue, textures[2], cover, cover_size, 4);
  for (size_t i = 0; i < textures.size(); ++i) views[i] = wgpuTextureCreateView(textures[i], nullptr);
  noise_sampler = make_sampler(device, WGPUAddressMode_Repeat, WGPUAddressMode_Repeat);
  table_sampler = make_sampler(device, WGPUAddressMode_Repeat, WGPUAddressMode_ClampToEdge);
  clamp_sampler = make_sampler(device, WGPUAddressMode_ClampToEdge, WGPUAddressMode_ClampToEdge);
  // One buffer holds all slots, and a dynamic offset picks the slot for a draw.
  uniforms = create_filled_buffer(device, WGPUBufferUsage_Uniform, sky_slot_bytes * sky_slots, "sky");

  const WGPUBindGroupLayoutEntry uniform_entry =
      buffer_layout_entry(0, WGPUShaderStage_Fragment, WGPUBufferBindingType_Uniform, sky_slot_bytes, true);
  // The table pass gets a layout of its own because sky_layout binds the table texture for
  // sampling, and WebGPU does not allow a texture to be sampled in the pass that renders into it.
  table_layout = make_layout(device, "sky-table", {uniform_entry});
  sky_layout = make_layout(
      device, "sky",
      {uniform_entry, texture_layout_entry(1, WGPUTextureSampleType_Float, WGPUTextureViewDimension_3D),
       texture_layout_entry(2, WGPUTextureSampleType_Float, WGPUTextureViewDimension_3D),
       texture_layout_entry(3, WGPUTextureSampleType_Float, WGPUTextureViewDimension_2D),
       sampler_layout_entry(4, WGPUSamplerBindingType_Filtering),
       texture_layout_entry(5, WGPUTextureSampleType_Float, WGPUTextureViewDimension_2D),
       sampler_layout_entry(6, WGPUSamplerBindingType_Filtering),
       texture_layout_entry(7, WGPUTextureSampleType_Float, WGPUTextureViewDimension_2D),
       sampler_layout_entry(8, WGPUSamplerBindingType_Filtering)});
  if (table_layout && uniforms) {
    const WGPUBindGroupEntry entry = buffer_entry(0, uniforms, sky_slot_bytes);
    WGPUBindGroupDescriptor desc = WGPU_BIND_GROUP_DESCRIPTOR_INIT;
    desc.layout = table_layout;
    desc.entryCount = 1;
    desc.entries = &entry;
    table_group = wgpuDeviceCreateBindGroup(device, &desc);
  }
  // Starts with 1 by 1 targets so that cloud groups exist before a real size is set. A failed
  // attempt can leave some objects behind, which release_clouds drops.
  if (!resize_clouds(1, 1)) release_clouds();

  module = create_wgsl_module(device, sky_wgsl(), "sky");
  if (!module) return;
  const WGPUBlendState keep_behind = keep_behind_blend();
  // The table and the clouds replace what their target held. Said as a blend, as a software
  // rasteriser otherwise builds each of their shaders twice (a second copy for whole blocks
  // without blending), and the clouds' is among the largest it builds: the result is the same.
  // Not for the shadow: blending its one-byte texels costs that rasteriser more than it saves.
  WGPUBlendState replace = WGPU_BLEND_STATE_INIT;
  replace.color = {WGPUBlendOperation_Add, WGPUBlendFactor_One, WGPUBlendFactor_Zero};
  replace.alpha = {WGPUBlendOperation_Add, WGPUBlendFactor_One, WGPUBlendFactor_Zero};
  // Lets a sky pixel through only where the stored depth equals the one that vs_sky puts out, so
  // pixels already covered by something nearer are left alone.
  const WGPUDepthStencilState far_only = depth_state(false, WGPUCompareFunction_Equal);
  // An override constant is fixed when the pipeline is created, so a change of hdr_frame() needs a
  // new pipeline.
  const WGPUConstantEntry hdr = constant("hdr_output", hdr_frame());
  const uint32_t samples = frame_sample_count();
  // The jobs capture by reference, so the blend, depth and constant locals have to stay alive
  // until compile_pipelines returns. Their order decides which member takes which result below.
  std::vector<std::function<WGPURenderPipeline()>> makes{
      [&] {
        return make_pipeline(device, module,
                             {"vs_table", "fs_table", table_layout, WGPUTextureFormat_RGBA16Float, &replace});
      },
      [&] {
        return make_pipeline(
            device, module,
            {"vs_sky", "fs_sky", sky_layout, colour_format, &keep_behind, &far_only, samples, &hdr});
      },
      [&] {
        return make_pipeline(device, module,
                             {"vs_sky", "fs_clouds", sky_layout, WGPUTextureFormat_RGBA16Float, &replace});
      }};
  shadow_texture = make_texture(device, "sky-cloud-shadow", WGPUTextureDimension_2D,
                                {cloud_shadow_size, cloud_shadow_size, 1}, WGPUTextureFormat_R8Unorm,
                                WGPUTextureUsage_CopyDst | WGPUTextureUsage_CopySrc |
                                    WGPUTextureUsage_TextureBinding | WGPUTextureUsage_RenderAttachment);
  // The shadow is optional: when one of its textures or views fails, only its pipeline is left out
  // and the rest of the sky is still built.
  if (shadow_texture) {
    // 255 in R8Unorm reads as 1.0, so the map has a defined, uniform value before anything is
    // rendered for it.
    upload(queue, shadow_texture, std::vector<uint8_t>(size_t(cloud_shadow_size) * cloud_shadow_size, 255),
           {cloud_shadow_size, cloud_shadow_size, 1});
    shadow_view = wgpuTextureCreateView(shadow_texture, nullptr);
    // Without TextureBinding it can be rendered into and copied from, but not sampled;
    // shadow_texture stays bindable meanwhile.
    shadow_next = make_texture(device, "sky-cloud-shadow-next", WGPUTextureDimension_2D,
                               {cloud_shadow_size, cloud_shadow_size, 1}, WGPUTextureFormat_R8Unorm,
                               WGPUTextureUsage_RenderAttachment | WGPUTextureUsage_CopySrc);
    if (shadow_next) shadow_next_view = wgpuTextureCreateView(shadow_next, nullptr);
  }
  if (shadow_view && shadow_next_view) {
    // Has to stay the last job, because the size test below takes a fourth result to be the
    // shadow's.
    makes.push_back([&] {
      return make_pipeline(device, module,
                           {"vs_table", "fs_cloud_shadow", sky_layout, WGPUTextureFormat_R8Unorm});
    });
  }
  const std::vector<WGPURenderPipeline> made = compile_pipelines(makes);
  table_pipeline = made[0];
  sky_pipeline = made[1];
  clouds_pipeline = made[2];
  if (made.size() > 3) shadow_pipeline = made[3];
}

// Binds everything the sky stages sample; only the cloud view differs between groups. Group j
// samples cloud target j, so a pass that renders into one target has to use the group of the
// other.
WGPUBindGroup Sky::Impl::make_group(WGPUTextureView clouds) const {
  std::array<WGPUBindGroupEntry, 9> entries{};
  for (uint32_t b = 0; b < entries.size(); ++b) {
    // The defaults of an entry are not all zero (its size means the whole buffer), so the zeroed
    // array is overwritten with them first.
    entries[b] = WGPU_BIND_GROUP_ENTRY_INIT;
    entries[b].binding = b;
  }
  // Covers a single slot; the dynamic offset moves this window through the buffer.
  entries[0] = buffer_entry(0, uniforms, sky_slot_bytes);
  entries[1].textureView = views[0];
  entries[2].textureView = views[1];
  entries[3].textureView = views[2];
  entries[4].sampler = noise_sampler;
  entries[5].textureView = views[3];
  entries[6].sampler = table_sampler;
  entries[7].textureView = clouds;
  entries[8].sampler = clamp_sampler;
  WGPUBindGroupDescriptor desc = WGPU_BIND_GROUP_DESCRIPTOR_INIT;
  desc.layout = sky_layout;
  desc.entryCount = entries.size();
  desc.entries = entries.data();
  return wgpuDeviceCreateBindGroup(device, &desc);
}

// Built on the first call and kept after that, so only that call pays for the compilation. State
// and layout match sky_pipeline, with another fragment entry point. Without a module it returns
// null; after a failed creation the next call tries again.
WGPURenderPipeline Sky::Impl::sky_marched() {
  if (marched_pipeline || !module) return marched_pipeline;
  const WGPUBlendState keep_behind = keep_behind_blend();
  const WGPUDepthStencilState far_only = depth_state(false, WGPUCompareFunction_Equal);
  const WGPUConstantEntry hdr = constant("hdr_output", hdr_frame());
  marched_pipeline = make_pipeline(device, module,
                                   {"vs_sky", "fs_sky_marched", sky_layout, colour_format, &keep_behind,
                                    &far_only, frame_sample_count(), &hdr});
  return marched_pipeline;
}

// Leaves null in each handle it releases, so it can run repeatedly, as it does when a resize is
// followed by destruction. A size of 0 stands for having no targets.
void Sky::Impl::release_clouds() {
  for (WGPUBindGroup& g : cloud_groups)
    if (g) wgpuBindGroupRelease(std::exchange(g, nullptr));
  for (WGPUTextureView& v : cloud_views)
    if (v) wgpuTextureViewRelease(std::exchange(v, nullptr));
  for (WGPUTexture& t : cloud_targets)
    if (t) wgpuTextureRelease(std::exchange(t, nullptr));
  cloud_w = cloud_h = 0;
}

// Drops the old targets before making the new ones, so a failure leaves no usable clouds and a
// size of 0. What was made up to that point stays until the next release_clouds. Both dimensions
// have to be at least 1, as WebGPU refuses empty textures.
bool Sky::Impl::resize_clouds(uint32_t width, uint32_t height) {
  release_clouds();
  if (!sky_layout || !uniforms) return false;
  for (int j = 0; j < 2; ++j) {
    cloud_targets[j] = make_texture(device, "sky-clouds", WGPUTextureDimension_2D, {width, height, 1},
                                    WGPUTextureFormat_RGBA16Float,
                                    WGPUTextureUsage_TextureBinding | WGPUTextureUsage_RenderAttachment);
    if (!cloud_targets[j]) return false;
    cloud_views[j] = wgpuTextureCreateView(cloud_targets[j], nullptr);
  }
  for (int j = 0; j < 2; ++j) {
    cloud_groups[j] = make_group(cloud_views[j]);
    if (!cloud_groups[j]) return false;
  }
  // Set only after everything has succeeded, so a nonzero size means that both targets and both
  // groups exist.
  cloud_w = width;
  cloud_h = height;
  // Both textures are new, so they hold nothing from earlier frames.
  new_target = true;
  return true;
}

// Each handle is tested because the constructor can return at several points. The device is not
// released, since no reference to it was taken.
Sky::Impl::~Impl() {
  release_clouds();
  if (marched_pipeline) wgpuRenderPipelineRelease(marched_pipeline);
  if (module) wgpuShaderModuleRelease(module);
  if (table_group) wgpuBindGroupRelease(table_group);
  if (shadow_next_view) wgpuTextureViewRelease(shadow_next_view);
  if (shadow_next) wgpuTextureRelease(shadow_next);
  if (shadow_view) wgpuTextureViewRelease(shadow_view);
  if (shadow_texture) wgpuTextureRelease(shadow_texture);
  if (shadow_pipeline) wgpuRenderPipelineRelease(shadow_pipeline);
  for (WGPUTextureView v : views)
    if (v) wgpuTextureViewRelease(v);
  for (WGPUTexture t : textures)
    if (t) wgpuTextureRelease(t);
  for (WGPUSampler s : {noise_sampler, table_sampler, clamp_sampler})
    if (s) wgpuSamplerRelease(s);
  if (uniforms) wgpuBufferRelease(uniforms);
  for (WGPURenderPipeline p : {table_pipeline, sky_pipeline, clouds_pipeline})
    if (p) wgpuRenderPipelineRelease(p);
  for (WGPUBindGroupLayout l : {table_layout, sky_layout})
    if (l) wgpuBindGroupLayoutRelease(l);
  if (queue) wgpuQueueRelease(queue);
}

}  // namespace tarvelo::renderer
