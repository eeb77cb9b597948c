#pragma once
// Many small textured quads for lights and particles: glows of lamps, rain and snow flakes,
// smoke. Each faces the camera or lies in the plane of two axes, keeps a least size in pixels,
// and is added to the picture (lights) or laid over it with premultiplied alpha (particles).
// Texture 0 is a built-in circular glow.

#include "tarvelo/renderer/device/gpu_texture.h"

#include <webgpu/webgpu.h>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <array>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace tarvelo::renderer {

// 76 bytes, the same as the per-instance vertex record on the GPU.
struct LightSprite {
  glm::vec3 centre{0.0f};
  float radius = 1.0f;                        // metres
  glm::vec4 uv_rect{0.0f, 0.0f, 1.0f, 1.0f};  // x, z: u left and right; y: v at the top; w: v at the bottom
  std::array<uint8_t, 4> colour{255, 255, 255, 255};
  uint32_t texture = 0;
  float far_scale = 0.0f;
  glm::vec3 axis_x{0.0f};  // shorter than about 0.7: the sprite faces the camera
  glm::vec3 axis_y{0.0f};
  float min_pixels = 0.0f;
  float spread_light = 0.0f;  // 0 to 1
};
static_assert(sizeof(LightSprite) == 76);

inline constexpr int sprite_mode_premultiplied = 1;

// The built-in glow, 64 × 64 RGBA: a solid core out to radius 0.35 fading to a faint halo.
std::vector<uint8_t> light_glow_pixels();

// Stable by texture index: insertion up to 32 sprites; above, counted into place when every index
// is below 1024, else merge sort. The temporary buffer is the caller's, so that it
// can be kept from frame to frame; the two vectors may swap their buffers.
void sort_sprites_by_texture(std::vector<LightSprite>& sprites, std::vector<LightSprite>& temporary);

class LightSprites {
 public:
  LightSprites(WGPUDevice device, WGPUTextureFormat colour_format);
  ~LightSprites();
  LightSprites(const LightSprites&) = delete;
  LightSprites& operator=(const LightSprites&) = delete;

  // The index of the new texture; 0 when the upload failed (nothing added then).
  uint32_t add_texture(const Rgba8Image& image);
  bool is_ready() const;
  void set_fov_factor(float value);  // the field of view over 45 degrees; 13/9 until set
  // Takes the frame's sprites, puts them in texture order and writes them to the GPU.
  void upload(std::vector<LightSprite> sprites);
  // Mode 1 lays the sprites over with premultiplied alpha; any other adds them.
  void draw(WGPURenderPassEncoder pass, const glm::mat4& projection, const glm::mat4& view,
            float viewport_height, int mode);

  uint32_t texture_count() const;
  const std::vector<LightSprite>& sprites() const;                        // of the last upload, sorted
  const std::vector<std::pair<uint32_t, uint32_t>>& draw_ranges() const;  // first sprite, count

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace tarvelo::renderer
