#pragma once
// The cab screens' GPU objects, shared by the construction and drawing half and the sharp way's
// recording half.

#include "tarvelo/renderer/overlays/cab_screens.h"

#include <vector>

namespace tarvelo::renderer {

struct ScreenImage {
  OwnedTexture texture;
  WGPUTextureView view = nullptr;
  WGPUBindGroup direct_group = nullptr;  // group 0 of the screen pipelines
  WGPUBindGroup sharp_group = nullptr;   // group 1 of the content pipelines
};

struct ScreenTarget {
  WGPUTexture texture = nullptr;
  uint32_t width = 0, height = 0, levels = 0;
  std::vector<WGPUTextureView> level_views;
  std::vector<WGPUBindGroup> down_groups;  // null for level 0
  WGPUTextureView all_levels = nullptr;
  WGPUBindGroup composite_group = nullptr;
  WGPUBuffer area_buffer = nullptr;
  WGPUBindGroup area_group = nullptr;
  ScreenArea area{0.0f};
  bool rendered = false;

  void release();
};

inline constexpr uint64_t screen_frame_bytes = 80;

struct CabScreens::Impl {
  WGPUDevice device = nullptr;
  WGPUBindGroupLayout screen_layout = nullptr;
  WGPURenderPipeline screen_blended = nullptr;
  WGPURenderPipeline screen_opaque = nullptr;
  WGPUBuffer frame = nullptr;
  WGPUSampler s1 = nullptr;
  WGPUBindGroupLayout surface_layout = nullptr;
  WGPUBindGroupLayout image_layout = nullptr;
  WGPUBindGroupLayout frame_layout = nullptr;
  WGPURenderPipeline content_blended = nullptr;
  WGPURenderPipeline content_opaque = nullptr;
  WGPURenderPipeline downsample = nullptr;
  WGPURenderPipeline composite = nullptr;
  WGPUSampler s2 = nullptr;
  WGPUSampler s3 = nullptr;
  WGPUSampler s4 = nullptr;
  WGPUBindGroup frame_group = nullptr;
  WGPUBuffer composite_buffer = nullptr;
  uint64_t composite_size = 0;
  std::vector<ScreenTarget> targets;
  std::vector<ScreenImage> images;
  WGPUBuffer content_buffer = nullptr;
  uint64_t content_size = 0;
  std::vector<ScreenVertex> vertices;
  std::vector<ScreenDraw> draws;
  std::vector<ScreenSurface> surfaces;
  bool recorded = false;

  bool ready() const;
  // The surface's target at that pixel size, made anew when its size changed; null texture on failure.
  ScreenTarget* target_for(uint32_t surface, uint32_t width, uint32_t height);
  void render_surface(WGPUCommandEncoder encoder, uint32_t surface, ScreenTarget& target);
};

}  // namespace tarvelo::renderer
