// The cab screens' objects, their images, the frame's lists and the drawing into the main pass,
// the sharp way as one quad per rendered surface, the direct way draw by draw.

#include "cab_screens_impl.h"

#include "cab_screen_shaders.h"
#include "device/gpu_buffers.h"
#include "device/gpu_layout_entries.h"
#include "device/small_pipelines.h"
#include "device/wgsl_module.h"

#include "tarvelo/renderer/device/render_switches.h"

#include <string>

namespace tarvelo::renderer {

namespace {

// Joins the pieces into one source, so that they share one scope and can use each other's
// functions.
WGPUShaderModule module_of(WGPUDevice device, std::initializer_list<const char*> parts, const char* label) {
  std::string source;
  for (const char* part : parts) source += part;
  return create_wgsl_module(device, source, label);
}

// A point of the surface at local (s, t).
glm::vec3 on_surface(const ScreenSurface& s, float x, float y) {
  // x runs along the top edge and y down the right one, taking the surface as a parallelogram.
  // Values outside 0 to 1 extend past its edges, which overhanging content relies on.
  return s.top_left + x * (s.top_right - s.top_left) + y * (s.bottom_right - s.top_right);
}

struct CompositeVertex {
  glm::vec3 position;
  glm::vec2 uv;
};
// The composite pipeline uses this size as its stride and reads uv at offset 12, so padding would
// shift the vertices.
static_assert(sizeof(CompositeVertex) == 20);

}  // namespace

// All or nothing: one object that could not be made turns off set_image, record and draw alike.
bool CabScreens::Impl::ready() const {
  return screen_layout && screen_blended && screen_opaque && frame && s1 && surface_layout && image_layout &&
         frame_layout && content_blended && content_opaque && downsample && composite && s2 && s3 && s4 &&
         frame_group;
}

// Creates the layouts, samplers and six pipelines for both ways up front, so that the
// supersampling switch can change at run time. Nothing is reported from here; callers learn of a
// failure through is_ready.
CabScreens::CabScreens(WGPUDevice device, WGPUTextureFormat colour_format) : impl_(std::make_unique<Impl>()) {
  Impl& m = *impl_;
  m.device = device;
  // Takes index 0, so that set_image can return 0 for failure and set_screens can drop draws that
  // name it.
  m.images.emplace_back();  // 0: no image
  if (!device) return;
  m.screen_layout = make_layout(
      device, "cab screen",
      {buffer_layout_entry(0, WGPUShaderStage_Vertex, WGPUBufferBindingType_Uniform, screen_frame_bytes),
       texture_layout_entry(1, WGPUTextureSampleType_Float, WGPUTextureViewDimension_2D),
       sampler_layout_entry(2, WGPUSamplerBindingType_Filtering)});
  m.surface_layout =
      make_layout(device, "cab screen surface",
                  {buffer_layout_entry(0, WGPUShaderStage_Vertex, WGPUBufferBindingType_Uniform, 16)});
  // Shared by the content, downsample and composite pipelines, which all bind one texture and one
  // sampler in this shape.
  m.image_layout =
      make_layout(device, "cab screen image",
                  {texture_layout_entry(0, WGPUTextureSampleType_Float, WGPUTextureViewDimension_2D),
                   sampler_layout_entry(1, WGPUSamplerBindingType_Filtering)});
  m.frame_layout = make_layout(
      device, "cab screen frame",
      {buffer_layout_entry(0, WGPUShaderStage_Vertex, WGPUBufferBindingType_Uniform, screen_frame_bytes)});
  m.frame = create_filled_buffer(device, WGPUBufferUsage_Uniform, screen_frame_bytes, "cab screen frame");
  m.frame_group =
      m.frame ? make_bind_group(device, m.frame_layout, {buffer_entry(0, m.frame, screen_frame_bytes)})
              : nullptr;
  // s1 goes into the direct groups of the images and s2 into their sharp groups; s3 reads the
  // level above while a target's chain is built, and s4 samples the finished chain in the
  // composite.
  m.s1 = make_sampler(device, WGPUMipmapFilterMode_Linear, 32.0f, 16);
  m.s2 = make_sampler(device, WGPUMipmapFilterMode_Linear, 32.0f, 1);
  m.s3 = make_sampler(device, WGPUMipmapFilterMode_Nearest, 0.0f, 1);
  m.s4 = make_sampler(device, WGPUMipmapFilterMode_Linear, 32.0f, 16);

  // Only the screen and composite pipelines draw into the main pass, so only they take its sample
  // count and the depth state. The targets have one sample and no depth.
  const uint32_t samples = frame_sample_count();
  // Two states for two forms of colour. Half-transparent white is (1, 1, 1, 0.5) straight and
  // (0.5, 0.5, 0.5, 0.5) premultiplied; with the matching state both add 0.5 to the frame.
  const WGPUBlendState alpha = blend_state(WGPUBlendFactor_SrcAlpha, WGPUBlendFactor_OneMinusSrcAlpha,
                                           WGPUBlendFactor_One, WGPUBlendFactor_OneMinusSrcAlpha);
  const WGPUBlendState premultiplied = blend_state(WGPUBlendFactor_One, WGPUBlendFactor_OneMinusSrcAlpha,
                                                   WGPUBlendFactor_One, WGPUBlendFactor_OneMinusSrcAlpha);
  // Greater depth counts as nearer here, which is why the shader's lift toward the eye lets a
  // screen pass against its panel.
  const WGPUDepthStencilState depth = depth_state(false, WGPUCompareFunction_GreaterEqual);

  // The direct way.
  WGPUShaderModule screen =
      module_of(device, {cab_screen_frame_wgsl, cab_screen_srgb_wgsl, cab_screen_wgsl}, "cab screen");
  WGPUPipelineLayout layout = m.screen_layout ? make_pipeline_layout(device, {m.screen_layout}) : nullptr;
  SmallPipeline p;
  p.label = "cab screen";
  p.module = screen;
  p.layout = layout;
  p.stride = sizeof(ScreenVertex);
  // Offsets into ScreenVertex: position at 0, uv at 12, colour at 20. The local coordinates at 24
  // are used only by the content pipelines.
  p.attributes = {attribute(WGPUVertexFormat_Float32x3, 0, 0), attribute(WGPUVertexFormat_Float32x2, 12, 1),
                  attribute(WGPUVertexFormat_Unorm8x4, 20, 2)};
  p.depth = depth;
  p.samples = samples;
  p.format = colour_format;
  p.fragment_entry = "fs_blend";
  p.blend = alpha;
  m.screen_blended = create_small_pipeline(device, p);
  p.fragment_entry = "fs_opaque";
  // The opaque variant overwrites the frame; the other settings carry over from the blended one.
  p.blend.reset();
  m.screen_opaque = create_small_pipeline(device, p);
  // A pipeline keeps what it needs alive itself, so the layout and the module can go once both
  // variants exist.
  release_handle(layout, wgpuPipelineLayoutRelease);
  release_handle(screen, wgpuShaderModuleRelease);

  // The surface content, in linear premultiplied light.
  WGPUShaderModule content =
      module_of(device, {cab_screen_srgb_wgsl, cab_screen_content_wgsl}, "cab screen content");
  layout = m.surface_layout && m.image_layout
               ? make_pipeline_layout(device, {m.surface_layout, m.image_layout})
               : nullptr;
  // Starting afresh drops the depth state, sample count and attributes of the screen pipelines,
  // which do not fit the targets.
  p = SmallPipeline{};
  p.label = "cab screen content";
  p.module = content;
  p.layout = layout;
  p.vertex_entry = "vs_content";
  p.stride = sizeof(ScreenVertex);
  // Location 0 is left out: the content is laid flat by its local coordinates, and the position in
  // the world matters only in the composite.
  p.attributes = {attribute(WGPUVertexFormat_Float32x2, 12, 1), attribute(WGPUVertexFormat_Unorm8x4, 20, 2),
                  attribute(WGPUVertexFormat_Float32x2, 24, 3)};
  // Must equal the format that target_for gives the texture.
  p.format = WGPUTextureFormat_RGBA8UnormSrgb;
  // Kept for the opaque entry as well: its alpha is 1, so the factor for what lies beneath becomes
  // 0 and it overwrites.
  p.blend = premultiplied;
  p.fragment_entry = "fs_content_blend";
  m.content_blended = create_small_pipeline(device, p);
  p.fragment_entry = "fs_content_opaque";
  m.content_opaque = create_small_pipeline(device, p);
  release_handle(layout, wgpuPipelineLayoutRelease);
  release_handle(content, wgpuShaderModuleRelease);

  // The mip chain of a target.
  WGPUShaderModule down = module_of(device, {cab_screen_downsample_wgsl}, "cab screen downsample");
  layout = m.image_layout ? make_pipeline_layout(device, {m.image_layout}) : nullptr;
  p = SmallPipeline{};
  p.label = "cab screen downsample";
  p.module = down;
  p.layout = layout;
  p.vertex_entry = "vs_full";
  p.fragment_entry = "fs_down";
  p.format = WGPUTextureFormat_RGBA8UnormSrgb;
  m.downsample = create_small_pipeline(device, p);
  release_handle(layout, wgpuPipelineLayoutRelease);
  release_handle(down, wgpuShaderModuleRelease);

  // A surface's image into the main pass.
  WGPUShaderModule composite =
      module_of(device, {cab_screen_frame_wgsl, cab_screen_srgb_wgsl, cab_screen_composite_wgsl},
                "cab screen composite");
  layout = m.frame_layout && m.image_layout ? make_pipeline_layout(device, {m.frame_layout, m.image_layout})
                                            : nullptr;
  p = SmallPipeline{};
  p.label = "cab screen composite";
  p.module = composite;
  p.layout = layout;
  p.vertex_entry = "vs_composite";
  p.fragment_entry = "fs_composite";
  p.stride = sizeof(CompositeVertex);
  p.attributes = {attribute(WGPUVertexFormat_Float32x3, 0, 0), attribute(WGPUVertexFormat_Float32x2, 12, 1)};
  p.depth = depth;
  p.samples = samples;
  p.format = colour_format;
  // The straight state, since fs_composite has divided the alpha out.
  p.blend = alpha;
  m.composite = create_small_pipeline(device, p);
  release_handle(layout, wgpuPipelineLayoutRelease);
  release_handle(composite, wgpuShaderModuleRelease);
}

// Handles are released from users to used: groups and views before the buffers, samplers and
// layouts they were made from. The device is not released here.
CabScreens::~CabScreens() {
  Impl& m = *impl_;
  for (ScreenTarget& t : m.targets) t.release();
  for (ScreenImage& image : m.images) {
    release_handle(image.direct_group, wgpuBindGroupRelease);
    release_handle(image.sharp_group, wgpuBindGroupRelease);
    release_handle(image.view, wgpuTextureViewRelease);
  }
  // Drops the entries, and with them their textures, after the groups and views on those textures
  // are gone.
  m.images.clear();
  release_handle(m.composite_buffer, wgpuBufferRelease);
  release_handle(m.content_buffer, wgpuBufferRelease);
  release_handle(m.frame_group, wgpuBindGroupRelease);
  release_handle(m.frame, wgpuBufferRelease);
  for (WGPUSampler* s : {&m.s1, &m.s2, &m.s3, &m.s4}) release_handle(*s, wgpuSamplerRelease);
  for (WGPURenderPipeline* p : {&m.screen_blended, &m.screen_opaque, &m.content_blended, &m.content_opaque,
                                &m.downsample, &m.composite})
    release_handle(*p, wgpuRenderPipelineRelease);
  for (WGPUBindGroupLayout* l : {&m.screen_layout, &m.surface_layout, &m.image_layout, &m.frame_layout})
    release_handle(*l, wgpuBindGroupLayoutRelease);
}

bool CabScreens::is_ready() const { return impl_->ready(); }

// Returns the image's index for use in ScreenDraw, or 0 on failure. Images are only ever appended,
// so an index stays valid for the object's lifetime, and setting a changed image yields a new
// index.
uint32_t CabScreens::set_image(const Rgba8Image& image, bool premultiply) {
  Impl& m = *impl_;
  if (!m.ready()) return 0;
  TextureUpload upload;
  if (premultiply) {
    if (!image.pixels) return 0;
    const std::vector<std::vector<uint8_t>> chain =
        premultiplied_chain(image.width, image.height, *image.pixels);
    if (chain.empty()) return 0;
    // The upload takes level 0 and the smaller levels separately. Both are passed by pointer, so
    // chain and rest must live until the call returns.
    const std::vector<std::vector<uint8_t>> rest(chain.begin() + 1, chain.end());
    // The sRGB format makes sampling return linear values, as fs_content_blend expects. The plain
    // format below leaves the bytes undecoded for the shaders that multiply them as stored.
    upload = upload_texture_rgba8(m.device, {image.width, image.height, &chain[0], &rest},
                                  "cab screen (premultiplied)", texture_format_rgba8_srgb,
                                  WGPUTextureUsage_CopySrc);
  } else {
    upload =
        upload_texture_rgba8(m.device, image, "cab screen", texture_format_rgba8, WGPUTextureUsage_CopySrc);
  }
  if (!upload.texture.texture) return 0;
  ScreenImage entry;
  entry.texture = std::move(upload.texture);
  entry.view = wgpuTextureCreateView(entry.texture.texture, nullptr);
  // Both groups are made now, so that switching between the two ways needs no new upload. The
  // direct one also holds the frame buffer, because the direct shader has everything in group 0.
  entry.direct_group = make_bind_group(
      m.device, m.screen_layout,
      {buffer_entry(0, m.frame, screen_frame_bytes), view_entry(1, entry.view), sampler_entry(2, m.s1)});
  entry.sharp_group =
      make_bind_group(m.device, m.image_layout, {view_entry(0, entry.view), sampler_entry(1, m.s2)});
  // The entry is not in the list yet, so the destructor would not reach these handles.
  if (!entry.direct_group || !entry.sharp_group) {
    release_handle(entry.direct_group, wgpuBindGroupRelease);
    release_handle(entry.sharp_group, wgpuBindGroupRelease);
    release_handle(entry.view, wgpuTextureViewRelease);
    return 0;
  }
  m.images.push_back(std::move(entry));
  return uint32_t(m.images.size() - 1);
}

// Replaces the lists for the coming frame. Images must be set before the draws that name them, as
// a draw with an unknown index is dropped here and not looked at again.
void CabScreens::set_screens(std::vector<ScreenVertex> vertices, std::vector<ScreenDraw> draws,
                             std::vector<ScreenSurface> surfaces) {
  Impl& m = *impl_;
  // What was recorded belongs to the old surfaces and must not be composited onto the new ones;
  // until record runs again, draw takes the direct way.
  m.recorded = false;
  // In 64 bits, since first + count can wrap in 32; a draw naming a missing surface goes too.
  std::erase_if(draws, [&](const ScreenDraw& d) {
    return d.image == 0 || d.image >= m.images.size() || d.vertex_count == 0 ||
           uint64_t(d.first_vertex) + d.vertex_count > vertices.size() || d.surface >= surfaces.size();
  });
  // Moved only after the filter above, which still needs the sizes of vertices and surfaces.
  m.vertices = std::move(vertices);
  m.draws = std::move(draws);
  m.surfaces = std::move(surfaces);
  if (m.draws.empty()) return;
  // One buffer serves both ways: the direct pipelines read the position from it, the content
  // pipelines the local coordinates.
  const uint64_t bytes = m.vertices.size() * sizeof(ScreenVertex);
  // A buffer that cannot grow draws nothing this frame.
  if (!ensure_vertex_buffer(m.device, m.content_buffer, m.content_size, bytes, bytes * 2, "cab screens") ||
      !write_buffer(m.device, m.content_buffer, 0, m.vertices.data(), bytes))
    m.draws.clear();
}

// The list after filtering, so it can be shorter than the one passed to set_screens.
const std::vector<ScreenDraw>& CabScreens::draws() const { return impl_->draws; }

// A surface that never had a target gives an empty result. The texture remains owned by the target
// and is released when the target changes size.
CabScreens::TargetInfo CabScreens::target(uint32_t surface) const {
  if (surface >= impl_->targets.size()) return {};
  const ScreenTarget& t = impl_->targets[surface];
  return {t.texture, t.width, t.height, t.levels, t.area, t.rendered};
}

WGPUTexture CabScreens::image_texture(uint32_t image) const {
  return image < impl_->images.size() ? impl_->images[image].texture.texture : nullptr;
}

// Draws inside the caller's pass, whose sample count and colour format must be those the pipelines
// were built with. After a successful record it composites one quad per rendered surface;
// otherwise it draws the screen triangles directly.
void CabScreens::draw(WGPURenderPassEncoder pass, const glm::mat4& view_projection, const glm::vec3& eye) {
  Impl& m = *impl_;
  if (!m.ready() || m.draws.empty() || !m.content_buffer) return;
  struct {
    glm::mat4 view_projection;
    glm::vec4 eye;
  } frame{view_projection, glm::vec4(eye, 0.0f)};
  // Ties the struct to the buffer and layout size; its members must stay in the order of Frame in
  // the shader.
  static_assert(sizeof(frame) == screen_frame_bytes);
  if (!write_buffer(m.device, m.frame, 0, &frame, screen_frame_bytes)) return;

  if (m.recorded && screen_supersampling()) {
    std::vector<CompositeVertex> quads;
    std::vector<uint32_t> groups;
    // Both bounds are needed: targets never shrinks, so it can be longer than the current
    // surfaces, and it is shorter when the last surfaces have had no draws.
    for (uint32_t i = 0; i < m.surfaces.size() && i < m.targets.size(); ++i) {
      const ScreenTarget& t = m.targets[i];
      if (!t.rendered) continue;
      const ScreenSurface& s = m.surfaces[i];
      const ScreenArea a = t.area;
      // The corners are those of the area, not of the surface, while uv runs over the whole
      // target. With area (0, 0, 1.2, 1) the right corners lie a fifth of the width beyond the
      // surface, so the content keeps its scale.
      const CompositeVertex c[4] = {{on_surface(s, a.x, a.y), {0, 0}},
                                    {on_surface(s, a.x, a.w), {0, 1}},
                                    {on_surface(s, a.z, a.w), {1, 1}},
                                    {on_surface(s, a.z, a.y), {1, 0}}};
      quads.insert(quads.end(), {c[0], c[1], c[2], c[0], c[2], c[3]});
      // Remembers which target the k-th quad belongs to, since skipped surfaces leave gaps. If
      // surfaces 0 and 2 were rendered, groups is {0, 2} and the quad starting at vertex 6 binds
      // target 2.
      groups.push_back(i);
    }
    // Nothing was rendered although record ran; the direct way is not used in its place.
    if (quads.empty()) return;
    const uint64_t bytes = quads.size() * sizeof(CompositeVertex);
    if (!ensure_vertex_buffer(m.device, m.composite_buffer, m.composite_size, bytes, bytes * 2,
                              "cab screen composite") ||
        !write_buffer(m.device, m.composite_buffer, 0, quads.data(), bytes))
      return;
    wgpuRenderPassEncoderSetPipeline(pass, m.composite);
    wgpuRenderPassEncoderSetVertexBuffer(pass, 0, m.composite_buffer, 0, bytes);
    wgpuRenderPassEncoderSetBindGroup(pass, 0, m.frame_group, 0, nullptr);
    for (uint32_t k = 0; k < groups.size(); ++k) {
      wgpuRenderPassEncoderSetBindGroup(pass, 1, m.targets[groups[k]].composite_group, 0, nullptr);
      wgpuRenderPassEncoderDraw(pass, 6, 1, 6 * k, 0);
    }
    return;
  }

  wgpuRenderPassEncoderSetVertexBuffer(pass, 0, m.content_buffer, 0, m.content_size);
  WGPURenderPipeline current = nullptr;
  // The order of the list is kept for blending. Draws have been checked against images and
  // vertices in set_screens, so the indices are used here without another test.
  for (const ScreenDraw& draw : m.draws) {
    WGPURenderPipeline wanted = draw.blend ? m.screen_blended : m.screen_opaque;
    if (wanted != current) wgpuRenderPassEncoderSetPipeline(pass, current = wanted);
    wgpuRenderPassEncoderSetBindGroup(pass, 0, m.images[draw.image].direct_group, 0, nullptr);
    wgpuRenderPassEncoderDraw(pass, draw.vertex_count, 1, draw.first_vertex, 0);
  }
}

}  // namespace tarvelo::renderer
