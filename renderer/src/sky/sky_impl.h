#pragma once
// The sky's GPU objects and frame state, shared by its construction and its passes.

#include "tarvelo/renderer/sky/sky.h"

#include <array>

namespace tarvelo::renderer {

inline constexpr uint32_t sky_slot_bytes = 256;
inline constexpr uint32_t sky_table_slot = 7;
inline constexpr uint32_t sky_cloud_slot = 8;
inline constexpr uint32_t sky_shadow_slot = 9;  // the block the shadow map being drawn was begun with
inline constexpr uint32_t sky_slots = 10;
inline constexpr uint32_t cloud_shadow_size = 1024;

struct Sky::Impl {
  WGPUDevice device = nullptr;
  WGPUQueue queue = nullptr;
  WGPUBindGroupLayout table_layout = nullptr, sky_layout = nullptr;
  WGPURenderPipeline table_pipeline = nullptr, sky_pipeline = nullptr, clouds_pipeline = nullptr,
                     shadow_pipeline = nullptr;
  // The sky that marches its own clouds, made when first a view without a cloud pass needs it.
  WGPURenderPipeline marched_pipeline = nullptr;
  WGPUShaderModule module = nullptr;
  WGPUTextureFormat colour_format = WGPUTextureFormat_Undefined;
  WGPUTexture shadow_texture = nullptr;
  WGPUTextureView shadow_view = nullptr;
  // The next map, drawn into a quarter a frame while shadow_texture stays in use, then copied to it.
  WGPUTexture shadow_next = nullptr;
  WGPUTextureView shadow_next_view = nullptr;
  WGPUBuffer uniforms = nullptr;
  // shapes, detail, cover, atmosphere table
  std::array<WGPUTexture, 4> textures{};
  std::array<WGPUTextureView, 4> views{};
  WGPUSampler noise_sampler = nullptr, table_sampler = nullptr, clamp_sampler = nullptr;
  WGPUBindGroup table_group = nullptr;
  std::array<WGPUTexture, 2> cloud_targets{};
  std::array<WGPUTextureView, 2> cloud_views{};
  std::array<WGPUBindGroup, 2> cloud_groups{};
  uint32_t cloud_w = 0, cloud_h = 0;
  uint32_t parity = 0;
  bool clouds_fresh = false;
  bool new_target = true;
  float last_weight = 0.0f;
  // What the atmosphere table was last drawn for: sun, eye height, radiance scale. Unset at first.
  glm::vec4 table_for{0.0f, 0.0f, 0.0f, -1.0f};
  float table_scale = 0.0f;
  SkyFrameState state;

  Impl(WGPUDevice device, WGPUTextureFormat colour_format);
  ~Impl();
  bool ready() const {
    return table_pipeline && sky_pipeline && clouds_pipeline && cloud_groups[0] && cloud_groups[1] &&
           table_group && uniforms;
  }
  void release_clouds();
  WGPUBindGroup make_group(WGPUTextureView clouds) const;
  WGPURenderPipeline sky_marched();
  bool resize_clouds(uint32_t width, uint32_t height);
  void write_slot(uint32_t slot) const;
  void record_shadow(WGPUCommandEncoder encoder, const ShadowStep& step);
  bool table_due();
};

}  // namespace tarvelo::renderer
