/*
 * Builds small model shapes in memory and draws them into an offscreen target whose pixels and
 * depths can be read back. ShapeBuilder gathers nodes, images and states, whose returned indices
 * link them to later draws, and make_asset pairs the finished shape with its images. Camera
 * supplies the matrices and maps between world points and pixels. FrameTarget runs a frame through
 * a ModelRenderer, copies the result to the CPU and keeps it until the next run, so pixel() and
 * depth() need a successful render() or render_depth() first.
 */
#include "model_test_scene.h"

#include "gpu_errors.h"

#include "tarvelo/renderer/device/texture_readback.h"

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/matrix.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tarvelo::renderer::testing {

namespace {

formats::ShapeMatrix matrix_at(const glm::vec3& offset, const std::string& name) {
  formats::ShapeMatrix m;
  m.transform[0] = m.transform[4] = m.transform[8] = 1.0f;
  m.transform[9] = offset.x;
  m.transform[10] = offset.y;
  m.transform[11] = offset.z;
  m.name = name;
  return m;
}

// Box faces as corner numbers (bit 0: x, bit 1: y, bit 2: z), wound outwards, with their normals.
constexpr std::array<std::pair<std::array<int, 4>, std::array<float, 3>>, 6> box_faces{{
    {{0, 2, 3, 1}, {0, 0, -1}},
    {{4, 5, 7, 6}, {0, 0, 1}},
    {{0, 1, 5, 4}, {0, -1, 0}},
    {{2, 6, 7, 3}, {0, 1, 0}},
    {{0, 4, 6, 2}, {-1, 0, 0}},
    {{1, 3, 7, 5}, {1, 0, 0}},
}};

WGPUTexture make_texture(WGPUDevice device, uint32_t width, uint32_t height, WGPUTextureFormat format,
                         uint32_t samples, WGPUTextureUsage usage) {
  WGPUTextureDescriptor desc = WGPU_TEXTURE_DESCRIPTOR_INIT;
  desc.usage = usage;
  desc.size = {width, height, 1};
  desc.format = format;
  desc.sampleCount = samples;
  return wgpuDeviceCreateTexture(device, &desc);
}

// Null is accepted because multisampled_ exists only for more than one sample. Destroying gives up
// the texture's memory without waiting for other references, while releasing drops just this
// handle.
void release(WGPUTexture& texture) {
  if (!texture) return;
  wgpuTextureDestroy(texture);
  wgpuTextureRelease(texture);
  texture = nullptr;
}

}  // namespace

ShapeBuilder::ShapeBuilder() {
  // Node 0 is the root with parent -1, so node() hands out indices from 1. matrices and hierarchy
  // must grow together, since one index serves both.
  shape.matrices.push_back(matrix_at({0, 0, 0}, "MAIN"));
  shape.hierarchy.push_back(-1);
  shape.texture_filter_names.push_back("MipLinear");
}

int ShapeBuilder::node(const glm::vec3& offset, int parent, const std::string& name) {
  shape.matrices.push_back(matrix_at(offset, name));
  shape.hierarchy.push_back(parent);
  return int(shape.matrices.size()) - 1;
}

int ShapeBuilder::image(const std::string& name) {
  shape.images.push_back(name);
  return int(shape.images.size()) - 1;
}

int ShapeBuilder::state(const std::string& shader, int image, int light_material, bool alpha_test,
                        uint32_t z_buffer_mode) {
  formats::ShapePrimState s;
  auto known = std::find(shape.shader_names.begin(), shape.shader_names.end(), shader);
  // Taken before the push_back, which may invalidate the iterator. For a new name it equals the
  // old size, which is exactly where the name is then stored; a known name reuses its entry.
  s.shader = uint32_t(known - shape.shader_names.begin());
  if (known == shape.shader_names.end()) shape.shader_names.push_back(shader);
  if (image >= 0) {
    shape.textures.push_back({uint32_t(image), 0, 0.0f});
    s.first_texture = uint32_t(shape.textures.size() - 1);
    s.texture_count = 1;
  }
  shape.vtx_states.push_back({0, 0, light_material, 0});
  s.vtx_state = int32_t(shape.vtx_states.size() - 1);
  s.alpha_test_mode = alpha_test ? 1 : 0;
  s.z_buffer_mode = z_buffer_mode;
  shape.prim_states.push_back(s);
  return int(shape.prim_states.size()) - 1;
}

void ShapeBuilder::quad(int state, int node, const std::array<glm::vec3, 4>& corners, const glm::vec3& normal,
                        uint32_t colour1, uint32_t level) {
  const uint32_t base = uint32_t(shape.vertices.size());
  const std::array<formats::ShapeUv, 4> uvs{{{0, 0}, {1, 0}, {1, 1}, {0, 1}}};
  for (int i = 0; i < 4; ++i) {
    formats::ShapeVertex v;
    v.position = {corners[size_t(i)].x, corners[size_t(i)].y, corners[size_t(i)].z};
    v.uv = uvs[size_t(i)];
    v.normal = {normal.x, normal.y, normal.z};
    v.colour1 = colour1;
    v.colour2 = 0xFF000000u;
    shape.vertices.push_back(v);
  }
  const uint32_t first = uint32_t(shape.indices.size());
  for (uint32_t k : {0u, 1u, 2u, 0u, 2u, 3u}) shape.indices.push_back(base + k);
  shape.draws.push_back({first, 6, uint32_t(state), node, uint8_t(level)});
}

void ShapeBuilder::box(int state, int node, const glm::vec3& low, const glm::vec3& high, uint32_t level) {
  // Faces share no vertices because each needs its own normal and texture corners, so a box adds
  // 24 vertices and 36 indices but only one draw.
  const uint32_t first = uint32_t(shape.indices.size());
  for (const auto& [corners, normal] : box_faces) {
    const uint32_t base = uint32_t(shape.vertices.size());
    const std::array<formats::ShapeUv, 4> uvs{{{0, 1}, {1, 1}, {1, 0}, {0, 0}}};
    for (int k = 0; k < 4; ++k) {
      // Corner 6 is 110 in binary: low x, high y, high z.
      const int c = corners[size_t(k)];
      formats::ShapeVertex v;
      v.position = {c & 1 ? high.x : low.x, c & 2 ? high.y : low.y, c & 4 ? high.z : low.z};
      v.uv = uvs[size_t(k)];
      v.normal = {normal[0], normal[1], normal[2]};
      v.colour1 = white;
      shape.vertices.push_back(v);
    }
    for (uint32_t k : {0u, 1u, 2u, 0u, 2u, 3u}) shape.indices.push_back(base + k);
  }
  shape.draws.push_back({first, 36, uint32_t(state), node, uint8_t(level)});
}

void ShapeBuilder::facing_quad(int state, int node, float x0, float y0, float x1, float y1, float z,
                               const glm::vec3& normal, uint32_t colour1, uint32_t level) {
  quad(state, node, {glm::vec3(x0, y1, z), glm::vec3(x1, y1, z), glm::vec3(x1, y0, z), glm::vec3(x0, y0, z)},
       normal, colour1, level);
}

formats::AceImage solid_image(uint32_t size, std::array<uint8_t, 4> rgba) {
  return split_image(size, size, rgba, rgba);
}

formats::AceImage split_image(uint32_t size, uint32_t split, std::array<uint8_t, 4> left,
                              std::array<uint8_t, 4> right) {
  formats::AceImage image;
  image.width = image.height = size;
  for (uint32_t y = 0; y < size; ++y)
    for (uint32_t x = 0; x < size; ++x) {
      const auto& c = x < split ? left : right;
      image.pixels.insert(image.pixels.end(), c.begin(), c.end());
    }
  image.mips = formats::build_mip_chain(size, size, image.pixels);
  return image;
}

StreamedModelAsset make_asset(const std::string& path, formats::ShapeModel shape,
                              const std::vector<std::optional<formats::AceImage>>& images,
                              const std::string& texture_folder) {
  StreamedModelAsset asset;
  asset.path = *core::VirtualPath::parse(path);
  const core::VirtualPath folder = *core::VirtualPath::parse(texture_folder);
  for (size_t i = 0; i < shape.images.size(); ++i) {
    ResolvedTexture texture;
    texture.name = shape.images[i];
    // Images are matched to the shape's names by position. A missing or empty one leaves found and
    // image unset, but the entry is still added so that texture indices keep matching
    // shape.images.
    if (i < images.size() && images[i]) {
      texture.found = folder.join(shape.images[i]);
      texture.image = std::make_shared<formats::AceImage>(*images[i]);
    }
    asset.textures.push_back(std::move(texture));
  }
  asset.shape = std::move(shape);
  return asset;
}

glm::mat4 Camera::view() const {
  // Mirrors x in the eye, the target and the incoming points alike, so distances hold while
  // handedness changes. Looking along +z from the origin, world +x lands on the right; with
  // lookAtRH alone it would land on the left.
  const glm::mat4 mirror = glm::scale(glm::mat4(1.0f), glm::vec3(-1, 1, 1));
  const glm::vec3 flip(-1, 1, 1);
  return glm::lookAtRH(eye * flip, target * flip, glm::vec3(0, 1, 0)) * mirror;
}

glm::mat4 Camera::projection() const {
  const float f = 1.0f / std::tan(fov_y / 2);
  glm::mat4 p(0.0f);
  p[0][0] = f / aspect;
  p[1][1] = f;
  // Depth is reversed: the near plane maps to 1 and the far plane to 0. With planes at 1 and 3, a
  // point at distance 2 has clip z 0.5 and w 2, so its depth is 0.25.
  p[2][2] = near_plane / (far_plane - near_plane);
  p[2][3] = -1.0f;
  p[3][2] = near_plane * far_plane / (far_plane - near_plane);
  return p;
}

glm::vec2 Camera::to_pixel(const glm::vec3& world, uint32_t width, uint32_t height) const {
  const glm::vec4 clip = view_projection() * glm::vec4(world, 1.0f);
  const glm::vec2 ndc = glm::vec2(clip) / clip.w;
  return {(ndc.x + 1) * 0.5f * float(width), (1 - ndc.y) * 0.5f * float(height)};
}

float Camera::depth_of(const glm::vec3& world) const {
  const glm::vec4 clip = view_projection() * glm::vec4(world, 1.0f);
  return clip.z / clip.w;
}

glm::vec3 Camera::on_plane(float px, float py, uint32_t width, uint32_t height, const glm::vec3& p,
                           const glm::vec3& n) const {
  const glm::mat4 inverse = glm::inverse(view_projection());
  const float x = px / float(width) * 2 - 1, y = 1 - py / float(height) * 2;
  // Any two depths on the pixel's line of sight define the ray; 1 is the near plane and 0.5 lies
  // beyond it. The ray must not run parallel to the plane, or the division below has no finite
  // answer. Pixel centres are at half coordinates, so pass x + 0.5 for column x.
  const glm::vec4 a = inverse * glm::vec4(x, y, 1.0f, 1.0f), b = inverse * glm::vec4(x, y, 0.5f, 1.0f);
  const glm::vec3 from = glm::vec3(a) / a.w, to = glm::vec3(b) / b.w;
  const float t = glm::dot(p - from, n) / glm::dot(to - from, n);
  return from + (to - from) * t;
}

FrameLighting plain_lighting() {
  FrameLighting l;
  l.sun_diffuse = {0.5f, 0.5f, 0.5f, 1.0f};
  l.sun_ambient = {0.2f, 0.2f, 0.2f, 1.0f};
  l.sun_direction = glm::normalize(glm::vec3(0.0f, -0.6f, 1.0f));
  return l;
}

FrameTarget::FrameTarget(const GpuDevice& gpu, uint32_t width, uint32_t height, uint32_t samples)
    : gpu_(gpu), width_(width), height_(height) {
  // colour_ is single-sampled whatever the sample count, because it is the texture copied back to
  // the CPU and a multisampled one cannot be copied to a buffer.
  colour_ = make_texture(gpu.device, width, height, WGPUTextureFormat_RGBA8Unorm, 1,
                         WGPUTextureUsage_RenderAttachment | WGPUTextureUsage_CopySrc);
  if (samples > 1)
    multisampled_ = make_texture(gpu.device, width, height, WGPUTextureFormat_RGBA8Unorm, samples,
                                 WGPUTextureUsage_RenderAttachment);
  // Has to match the sample count of the colour attachment it is used with. depth_only_ is
  // separate because it must be single-sampled to be read back.
  depth_ = make_texture(gpu.device, width, height, WGPUTextureFormat_Depth32Float, samples,
                        WGPUTextureUsage_RenderAttachment);
  depth_only_ = make_texture(gpu.device, width, height, WGPUTextureFormat_Depth32Float, 1,
                             WGPUTextureUsage_RenderAttachment | WGPUTextureUsage_CopySrc);
}

FrameTarget::~FrameTarget() {
  release(depth_only_);
  release(depth_);
  release(multisampled_);
  release(colour_);
}

// Takes over the encoder: it is finished and released here, so the caller must have ended its
// passes and must not use it again.
void submit_commands(const GpuDevice& gpu, ModelRenderer& renderer, WGPUCommandEncoder encoder) {
  WGPUCommandBuffer commands = wgpuCommandEncoderFinish(encoder, nullptr);
  WGPUQueue queue = wgpuDeviceGetQueue(gpu.device);
  wgpuQueueSubmit(queue, 1, &commands);
  renderer.track_submission(queue);
  wgpuQueueRelease(queue);
  wgpuCommandBufferRelease(commands);
  wgpuCommandEncoderRelease(encoder);
}

bool FrameTarget::render(ModelRenderer& renderer, const Camera& camera, const FrameLighting& lighting,
                         const std::function<void(ModelRenderer&)>& submit, WGPUColor clear,
                         std::string& error, const std::function<void()>& after_opaque,
                         const std::function<void()>& late) {
  // The aspect comes from the target, in a copy. A caller that checks positions with to_pixel() or
  // on_plane() must set the same aspect in its own camera, or its pixels will not line up with the
  // image.
  Camera framed = camera;
  framed.aspect = float(width_) / float(height_);
  // The order matters: the frame is opened first, submit then queues the models, and prepare()
  // runs before the pass that draws them is begun.
  renderer.begin_frame({framed.view_projection(), framed.eye, &lighting});
  if (submit) submit(renderer);
  renderer.prepare();

  WGPUTextureView colour = wgpuTextureCreateView(colour_, nullptr);
  WGPUTextureView multisampled = multisampled_ ? wgpuTextureCreateView(multisampled_, nullptr) : nullptr;
  WGPUTextureView depth = wgpuTextureCreateView(depth_, nullptr);
  WGPUCommandEncoder encoder = wgpuDeviceCreateCommandEncoder(gpu_.device, nullptr);
  // With multisampling the pass draws into multisampled_ and resolves into colour_, so the
  // readback below is the same in both cases. Depth is cleared to 0 because that is the far plane
  // in the reversed projection.
  WGPURenderPassEncoder pass = begin_cleared_pass(encoder, multisampled ? multisampled : colour,
                                                  multisampled ? colour : nullptr, clear, depth, 0.0f);
  renderer.draw(pass, after_opaque, late);
  wgpuRenderPassEncoderEnd(pass);
  wgpuRenderPassEncoderRelease(pass);
  submit_commands(gpu_, renderer, encoder);
  wgpuTextureViewRelease(depth);
  if (multisampled) wgpuTextureViewRelease(multisampled);
  wgpuTextureViewRelease(colour);

  // Replaces the previous frame's pixels. An empty result is the sign of failure, with error
  // passed along for the reason.
  pixels_ = read_texture_rgba8(gpu_, colour_, width_, height_, error);
  renderer.poll_device();
  return !pixels_.empty();
}

// Calls neither begin_frame() nor prepare(), so the renderer must already hold the frame to draw.
// The clear value has to suit the given matrix: 0 for reversed depth, 1 for the usual direction.
// pixels_ is left alone, so pixel() still answers for the last render().
bool FrameTarget::render_depth(ModelRenderer& renderer, uint32_t pass_index, const glm::mat4& view_projection,
                               DepthPassKind kind, int32_t excluded_owner, float clear, std::string& error) {
  WGPUTextureView depth = wgpuTextureCreateView(depth_only_, nullptr);
  WGPUCommandEncoder encoder = wgpuDeviceCreateCommandEncoder(gpu_.device, nullptr);
  WGPURenderPassEncoder pass = begin_cleared_pass(encoder, nullptr, nullptr, {}, depth, clear);
  renderer.draw_depth(pass, pass_index, view_projection, kind, excluded_owner);
  wgpuRenderPassEncoderEnd(pass);
  wgpuRenderPassEncoderRelease(pass);
  submit_commands(gpu_, renderer, encoder);
  wgpuTextureViewRelease(depth);
  depths_ = read_texture_level(gpu_, depth_only_, 0, error);
  renderer.poll_device();
  return !depths_.empty();
}

Rgba FrameTarget::pixel(uint32_t x, uint32_t y) const {
  const size_t at = (size_t(y) * width_ + x) * 4;
  // Before a successful render, or past the end of the image, the answer is all zeros. The check
  // covers the whole buffer rather than the row, so x must stay below width_: at width 64, (64, 0)
  // addresses the same pixel as (0, 1).
  if (at + 4 > pixels_.size()) return {0, 0, 0, 0};
  return {pixels_[at], pixels_[at + 1], pixels_[at + 2], pixels_[at + 3]};
}

float FrameTarget::depth(uint32_t x, uint32_t y) const {
  const size_t at = (size_t(y) * width_ + x) * 4;
  // Rendered depths lie between 0 and 1, so -1 marks a texel that could not be read. The bytes are
  // copied because the buffer holds raw bytes rather than floats.
  float value = -1.0f;
  if (at + 4 <= depths_.size()) std::memcpy(&value, &depths_[at], 4);
  return value;
}

}  // namespace tarvelo::renderer::testing
