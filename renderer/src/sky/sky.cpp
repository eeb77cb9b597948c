/*
 * Records the sky's render passes from the blocks and decisions that SkyFrameState makes on the
 * CPU. In a frame, update comes first, then record_tables and record_clouds, and draw last, inside
 * a pass the caller has opened. Each pass writes its uniforms into its own slot of one buffer and
 * draws one triangle that reads the slot through a dynamic offset. The half-size clouds alternate
 * between two targets, so that one holds the previous frame while the other is drawn. A Sky
 * without an Impl, default-made or moved from, draws nothing and answers its queries with
 * fallbacks.
 */
#include "tarvelo/renderer/sky/sky.h"

#include "device/timed_pass.h"
#include "models/view_rotation.h"
#include "sky_impl.h"

#include "tarvelo/renderer/device/gpu_timer.h"
#include "tarvelo/renderer/device/render_switches.h"

#include <glm/common.hpp>
#include <glm/matrix.hpp>
#include <glm/vector_relational.hpp>

#include <cmath>

namespace tarvelo::renderer {

namespace {

// No vertex buffer is bound, so the shader must place the three vertices by index. The slot
// becomes a byte offset into the uniform buffer: slot 9 starts at byte 2304.
void draw_triangle(WGPURenderPassEncoder pass, WGPURenderPipeline pipeline, WGPUBindGroup group,
                   uint32_t slot) {
  const uint32_t offset = slot * sky_slot_bytes;
  wgpuRenderPassEncoderSetPipeline(pass, pipeline);
  wgpuRenderPassEncoderSetBindGroup(pass, 0, group, 1, &offset);
  wgpuRenderPassEncoderDraw(pass, 3, 1, 0, 0);
}

}  // namespace

// Queue writes land before the commands of a later submit run, so two passes of one submit that
// shared a slot would both see the last write; hence the separate slots. The shadow slot takes the
// block frozen when its map was begun, which keeps bands drawn in different frames in agreement. A
// SkyBlock over 256 bytes would run into the next slot.
void Sky::Impl::write_slot(uint32_t slot) const {
  const SkyBlock& block = slot == sky_shadow_slot ? state.shadow_block() : state.block();
  wgpuQueueWriteBuffer(queue, uniforms, uint64_t(slot) * sky_slot_bytes, &block, sizeof(SkyBlock));
}

// A quarter is a band of rows of the next map, drawn by the same triangle through a scissor, so its
// texels are those of the whole map; the fourth band completes it and it replaces the map in use.
void Sky::Impl::record_shadow(WGPUCommandEncoder encoder, const ShadowStep& step) {
  const bool whole = step.work == ShadowStep::Work::whole;
  write_slot(sky_shadow_slot);
  WGPURenderPassEncoder pass =
      begin_target_pass(encoder, whole ? shadow_view : shadow_next_view, {1, 0, 0, 1},
                        pass_kind::cloud_shadows, !whole && step.quarter > 0);
  if (!whole) {
    // With four quarters a band is 256 rows, so quarter 2 covers rows 512 to 767.
    const uint32_t rows = cloud_shadow_size / cloud_shadow_quarters;
    wgpuRenderPassEncoderSetScissorRect(pass, 0, step.quarter * rows, cloud_shadow_size, rows);
  }
  draw_triangle(pass, shadow_pipeline, cloud_groups[parity], sky_shadow_slot);
  end_pass(pass);
  // The copy has to follow end_pass, as WebGPU records no copies inside a render pass. Copying
  // rather than swapping leaves shadow_view, which cloud_shadow hands out, the same.
  if (!whole && step.quarter + 1 == cloud_shadow_quarters) {
    WGPUTexelCopyTextureInfo from = WGPU_TEXEL_COPY_TEXTURE_INFO_INIT;
    from.texture = shadow_next;
    WGPUTexelCopyTextureInfo to = WGPU_TEXEL_COPY_TEXTURE_INFO_INIT;
    to.texture = shadow_texture;
    const WGPUExtent3D size{cloud_shadow_size, cloud_shadow_size, 1};
    wgpuCommandEncoderCopyTextureToTexture(encoder, &from, &to, &size);
  }
  state.shadow_drawn();
}

Sky::Sky() = default;
Sky::Sky(WGPUDevice device, WGPUTextureFormat colour_format)
    : impl_(std::make_unique<Impl>(device, colour_format)) {}
Sky::~Sky() = default;
Sky::Sky(Sky&&) noexcept = default;
Sky& Sky::operator=(Sky&&) noexcept = default;

bool Sky::is_ready() const { return impl_ && impl_->ready(); }

// Runs even while the pipelines are not ready, so the fog colours keep following the sun.
void Sky::update(const SkyInput& input) {
  if (impl_) impl_->state.update(input, cloud_shadow_settings(), hdr_frame());
}

void Sky::record_clouds(WGPUCommandEncoder encoder, const glm::mat4& projection, const glm::mat4& view,
                        uint32_t width, uint32_t height) {
  if (!is_ready() || width == 0 || height == 0) return;
  Impl& s = *impl_;
  // Half size, rounded up: a width of 1921 gives 961, and a width of 1 still gives 1.
  const uint32_t w = (width + 1) / 2, h = (height + 1) / 2;
  if (w != s.cloud_w || h != s.cloud_h) {
    // If the new size fails, 1 by 1 targets are tried, then none are kept; either way this frame
    // has no cloud pass.
    if (!s.resize_clouds(w, h)) {
      if (!s.resize_clouds(1, 1)) s.release_clouds();
      return;
    }
  }
  const glm::mat4 vp = without_translation(projection, view);
  // The flip comes before both uses of parity below: the pass draws into cloud_views[parity] and
  // binds the other group, since a texture cannot be sampled while it is the attachment.
  s.parity ^= 1;
  // This sets the matrices and history weight in the block, so it must run before write_slot.
  s.last_weight = s.state.begin_cloud_pass(vp, s.new_target);
  s.new_target = false;
  s.write_slot(sky_cloud_slot);

  WGPURenderPassEncoder pass =
      begin_target_pass(encoder, s.cloud_views[s.parity], {0, 0, 0, 1}, pass_kind::clouds);
  draw_triangle(pass, s.clouds_pipeline, s.cloud_groups[s.parity ^ 1], sky_cloud_slot);
  end_pass(pass);

  const ShadowStep step = s.state.shadow_step(cloud_shadow_settings());
  if (s.shadow_pipeline && step.work != ShadowStep::Work::none) s.record_shadow(encoder, step);
  // Stores vp as the next frame's previous matrix and resets the history weight, so it must stay
  // after the cloud slot is written.
  s.state.end_cloud_pass(vp);
  s.clouds_fresh = true;
}

void Sky::draw(WGPURenderPassEncoder pass, const glm::mat4& projection, const glm::mat4& view,
               uint32_t face) {
  if (!is_ready() || face >= sky_faces) return;
  Impl& s = *impl_;
  // Only the main view has a cloud pass of its own; the probe's faces march their clouds.
  const bool fresh = face == 0 && s.clouds_fresh;
  SkyBlock& block = s.state.block();
  block.inverse_view_projection = glm::inverse(without_translation(projection, view));
  s.write_slot(face);
  // One cloud pass serves one main draw; a second draw of face 0 without a new pass marches its
  // clouds.
  if (face == 0) s.clouds_fresh = false;
  WGPURenderPipeline pipeline = fresh ? s.sky_pipeline : s.sky_marched();
  if (pipeline) draw_triangle(pass, pipeline, s.cloud_groups[s.parity], face);
}

// The table changes with the sun, the eye's height and the radiance scale alone. Moves smaller
// than a ten-thousandth of the sun's direction or half a metre of height change it by far less
// than a step of a displayed colour, so the frames between keep the one drawn.
bool Sky::Impl::table_due() {
  const SkyBlock& block = state.block();
  const glm::vec4 now{block.sun.x, block.sun.y, block.sun.z, block.eye.x};
  // The comparison is with the values last drawn, not with the last frame, so slow changes add up
  // until they pass the limit. The initial height of -1 makes the first call due.
  const bool same =
      table_for.w >= 0.0f &&
      glm::all(glm::lessThan(glm::abs(glm::vec3(now) - glm::vec3(table_for)), glm::vec3(1e-4f))) &&
      std::abs(now.w - table_for.w) < 0.5f && block.eye.w == table_scale;
  if (same) return false;
  // The new values are stored at once, so a caller that gets true has to draw the table.
  table_for = now;
  table_scale = block.eye.w;
  return true;
}

void Sky::record_tables(WGPUCommandEncoder encoder) {
  if (!is_ready() || !encoder) return;
  Impl& s = *impl_;
  if (!s.table_due()) return;
  s.write_slot(sky_table_slot);
  WGPURenderPassEncoder pass = begin_target_pass(encoder, s.views[3], {0, 0, 0, 1}, pass_kind::sky_table);
  draw_triangle(pass, s.table_pipeline, s.table_group, sky_table_slot);
  end_pass(pass);
}

CloudShadow Sky::cloud_shadow() const {
  if (!impl_) return {};
  return impl_->state.cloud_shadow(impl_->shadow_view, cloud_shadow_settings());
}

FogRing Sky::fog_ring() const { return impl_ ? impl_->state.fog_ring() : FogRing{}; }

glm::vec3 Sky::fog_colour() const { return impl_ ? impl_->state.fog_colour() : glm::vec3(0.6f); }

WGPUTexture Sky::atmosphere_table() const { return impl_ ? impl_->textures[3] : nullptr; }
WGPUTexture Sky::cloud_shadow_texture() const { return impl_ ? impl_->shadow_texture : nullptr; }
uint32_t Sky::cloud_width() const { return impl_ ? impl_->cloud_w : 0; }
uint32_t Sky::cloud_height() const { return impl_ ? impl_->cloud_h : 0; }
float Sky::last_cloud_weight() const { return impl_ ? impl_->last_weight : 0.0f; }

}  // namespace tarvelo::renderer
