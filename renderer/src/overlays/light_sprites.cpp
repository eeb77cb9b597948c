// Light sprites on the GPU: the two pipelines (added, premultiplied), the sprite textures with
// their bind groups, and one instanced draw per run of sprites of one texture.

#include "tarvelo/renderer/overlays/light_sprites.h"

#include "device/gpu_buffers.h"
#include "device/gpu_layout_entries.h"
#include "device/small_pipelines.h"
#include "device/wgsl_module.h"
#include "light_sprite_shader.h"

#include "tarvelo/renderer/device/render_switches.h"

#include <glm/matrix.hpp>

#include <algorithm>

namespace tarvelo::renderer {

namespace {

// Holds a list of light sprites and draws it as instances, one texture after another. The
// constructor makes the layout, camera buffer, sampler, both pipelines and the first texture;
// add_texture appends more. upload sorts the sprites, cuts them into ranges of one texture and
// fills the vertex buffer; draw then writes the camera block and issues one call per range, so
// upload has to come first. The 112 bytes are a matrix of 64 and three vectors of 16.
constexpr uint64_t frame_bytes = 112;

struct SpriteFrame {
  glm::mat4 view_projection;
  glm::vec4 right, up, eye;
};
static_assert(sizeof(SpriteFrame) == frame_bytes);

struct SpriteTexture {
  OwnedTexture texture;
  WGPUTextureView view = nullptr;
  WGPUBindGroup group = nullptr;
};

}  // namespace

struct LightSprites::Impl {
  WGPUDevice device = nullptr;
  WGPUBindGroupLayout layout = nullptr;
  WGPURenderPipeline additive = nullptr;
  WGPURenderPipeline premultiplied = nullptr;
  WGPUBuffer frame = nullptr;
  WGPUSampler sampler = nullptr;
  std::vector<SpriteTexture> textures;
  WGPUBuffer vertices = nullptr;
  uint64_t vertex_bytes = 0;
  float fov_factor = 13.0f / 9.0f;
  std::vector<LightSprite> sprites;
  std::vector<LightSprite> sort_buffer;
  // Pairs of first sprite and count, in drawing order; together they cover sprites without gaps.
  std::vector<std::pair<uint32_t, uint32_t>> ranges;
  bool written = false;  // the last upload reached the GPU
};

LightSprites::LightSprites(WGPUDevice device, WGPUTextureFormat colour_format)
    : impl_(std::make_unique<Impl>()) {
  Impl& m = *impl_;
  m.device = device;
  if (!device) return;
  m.layout =
      make_layout(device, "light sprites",
                  {buffer_layout_entry(0, WGPUShaderStage_Vertex, WGPUBufferBindingType_Uniform, frame_bytes),
                   texture_layout_entry(1, WGPUTextureSampleType_Float, WGPUTextureViewDimension_2D),
                   sampler_layout_entry(2, WGPUSamplerBindingType_Filtering)});
  m.frame = create_filled_buffer(device, WGPUBufferUsage_Uniform, frame_bytes, "light sprites frame");

  m.sampler = make_sampler(device, WGPUMipmapFilterMode_Linear, 32.0f, 1);

  WGPUShaderModule module = create_wgsl_module(device, light_sprite_wgsl, "light sprites");
  WGPUPipelineLayout layout = m.layout ? make_pipeline_layout(device, {m.layout}) : nullptr;
  SmallPipeline p;
  p.label = "light sprites";
  p.module = module;
  p.layout = layout;
  p.stride = sizeof(LightSprite);
  // Each LightSprite advances per instance, so the six vertices of a draw differ only in their
  // vertex index.
  p.step = WGPUVertexStepMode_Instance;
  // Offsets follow the memory layout of LightSprite; bytes 36 to 39 feed no attribute. Moving a
  // field there means moving its offset here.
  p.attributes = {attribute(WGPUVertexFormat_Float32x3, 0, 0),  attribute(WGPUVertexFormat_Float32, 12, 1),
                  attribute(WGPUVertexFormat_Float32x4, 16, 2), attribute(WGPUVertexFormat_Unorm8x4, 32, 3),
                  attribute(WGPUVertexFormat_Float32, 40, 4),   attribute(WGPUVertexFormat_Float32x3, 44, 5),
                  attribute(WGPUVertexFormat_Float32x3, 56, 6), attribute(WGPUVertexFormat_Float32, 68, 7),
                  attribute(WGPUVertexFormat_Float32, 72, 8)};
  p.depth = depth_state(false, WGPUCompareFunction_GreaterEqual);
  p.samples = frame_sample_count();
  p.format = colour_format;
  // Neither changes the target's alpha.
  p.blend = blend_state(WGPUBlendFactor_One, WGPUBlendFactor_One, WGPUBlendFactor_Zero, WGPUBlendFactor_One);
  m.additive = create_small_pipeline(device, p);
  // Colour 0.3 with alpha 0.5 over 0.8 gives 0.3 + 0.8 * 0.5 = 0.7 here, where the additive
  // pipeline gives 1.1.
  p.blend = blend_state(WGPUBlendFactor_One, WGPUBlendFactor_OneMinusSrcAlpha, WGPUBlendFactor_Zero,
                        WGPUBlendFactor_One);
  m.premultiplied = create_small_pipeline(device, p);
  release_handle(module, wgpuShaderModuleRelease);
  release_handle(layout, wgpuPipelineLayoutRelease);

  // Comes last because add_texture needs the layout, frame buffer and sampler. This texture takes
  // number 0, which upload falls back to; glow has to live until the call returns, as the image
  // only points to it.
  const std::vector<uint8_t> glow = light_glow_pixels();
  add_texture({64, 64, &glow, nullptr});
}

LightSprites::~LightSprites() {
  Impl& m = *impl_;
  for (SpriteTexture& t : m.textures) {
    release_handle(t.group, wgpuBindGroupRelease);
    release_handle(t.view, wgpuTextureViewRelease);
  }
  m.textures.clear();
  release_handle(m.vertices, wgpuBufferRelease);
  release_handle(m.sampler, wgpuSamplerRelease);
  release_handle(m.frame, wgpuBufferRelease);
  release_handle(m.additive, wgpuRenderPipelineRelease);
  release_handle(m.premultiplied, wgpuRenderPipelineRelease);
  release_handle(m.layout, wgpuBindGroupLayoutRelease);
}

// Uploads the image and returns its index in textures. Every failure returns 0 as well, so a
// sprite given that result uses the first texture.
uint32_t LightSprites::add_texture(const Rgba8Image& image) {
  Impl& m = *impl_;
  if (!m.device || !m.layout || !m.frame || !m.sampler) return 0;
  TextureUpload upload = upload_texture_rgba8(m.device, image, "light sprite", texture_format_rgba8);
  if (!upload.texture.texture) return 0;
  SpriteTexture entry;
  entry.texture = std::move(upload.texture);
  entry.view = wgpuTextureCreateView(entry.texture.texture, nullptr);
  entry.group = make_bind_group(
      m.device, m.layout,
      {buffer_entry(0, m.frame, frame_bytes), view_entry(1, entry.view), sampler_entry(2, m.sampler)});
  if (!entry.group) {
    release_handle(entry.view, wgpuTextureViewRelease);
    return 0;
  }
  m.textures.push_back(std::move(entry));
  return uint32_t(m.textures.size() - 1);
}

// A texture is required because draw indexes the list without checking it.
bool LightSprites::is_ready() const {
  return impl_->additive && impl_->premultiplied && !impl_->textures.empty();
}

void LightSprites::set_fov_factor(float value) { impl_->fov_factor = value; }

uint32_t LightSprites::texture_count() const { return uint32_t(impl_->textures.size()); }

const std::vector<LightSprite>& LightSprites::sprites() const { return impl_->sprites; }

const std::vector<std::pair<uint32_t, uint32_t>>& LightSprites::draw_ranges() const { return impl_->ranges; }

void LightSprites::upload(std::vector<LightSprite> sprites) {
  Impl& m = *impl_;
  const uint32_t textures = uint32_t(m.textures.size());
  // Done before the sort, so that sprites with an unknown number join the range of texture 0 and
  // draw's index stays within the list.
  for (LightSprite& sprite : sprites)
    if (sprite.texture >= textures) sprite.texture = 0;
  sort_sprites_by_texture(sprites, m.sort_buffer);
  m.ranges.clear();
  // Sorted textures 0, 0, 2, 2, 2 give the ranges {0, 2} and {2, 3}: a new one starts where the
  // texture differs from that of the current range's first sprite.
  for (uint32_t i = 0; i < sprites.size(); ++i) {
    if (m.ranges.empty() || sprites[i].texture != sprites[m.ranges.back().first].texture)
      m.ranges.emplace_back(i, 0);
    ++m.ranges.back().second;
  }
  m.sprites = std::move(sprites);
  // Cleared before the early returns, so that draw skips a buffer that still holds older sprites
  // than the ranges describe.
  m.written = false;
  if (m.sprites.empty()) return;
  const uint64_t bytes = m.sprites.size() * sizeof(LightSprite);
  // A buffer that cannot grow draws nothing this frame.
  if (!ensure_vertex_buffer(m.device, m.vertices, m.vertex_bytes, bytes, bytes * 2, "light sprites")) return;
  m.written = write_buffer(m.device, m.vertices, 0, m.sprites.data(), bytes);
}

void LightSprites::draw(WGPURenderPassEncoder pass, const glm::mat4& projection, const glm::mat4& view,
                        float viewport_height, int mode) {
  Impl& m = *impl_;
  if (!is_ready() || m.sprites.empty() || !m.written) return;
  SpriteFrame frame;
  frame.view_projection = projection * view;
  // Height of one pixel at distance 1 from the eye: with projection[1][1] = 2 and 1000 pixels it
  // is 2 / 2000 = 0.001. The lower bounds keep the divisor above zero.
  const float pixel = 2.0f / (std::max(0.0001f, projection[1][1]) * std::max(1.0f, viewport_height));
  // glm indexes by column first, so these three are the view matrix's first row, the camera's
  // right axis in world space.
  frame.right = {view[0][0], view[1][0], view[2][0], pixel};
  frame.up = {view[0][1], view[1][1], view[2][1], 0.0f};
  frame.eye = glm::vec4(glm::vec3(glm::inverse(view)[3]), m.fov_factor);
  if (!write_buffer(m.device, m.frame, 0, &frame, frame_bytes)) return;
  wgpuRenderPassEncoderSetPipeline(pass, mode == sprite_mode_premultiplied ? m.premultiplied : m.additive);
  wgpuRenderPassEncoderSetVertexBuffer(pass, 0, m.vertices, 0, m.vertex_bytes);
  // The vertex buffer is bound once for all ranges; first goes in as the first instance, which
  // picks the range's sprites.
  for (const auto& [first, count] : m.ranges) {
    wgpuRenderPassEncoderSetBindGroup(pass, 0, m.textures[m.sprites[first].texture].group, 0, nullptr);
    wgpuRenderPassEncoderDraw(pass, 6, count, 0, first);
  }
}

}  // namespace tarvelo::renderer
