#pragma once
// The displays of a cab: flat surfaces whose pictures are built every frame from images and
// coloured, textured triangles. Drawn either straight into the main pass (direct), or first
// rendered per surface into a mip-mapped image of about 5 pixels a millimetre in linear,
// premultiplied light and then laid into the main pass as one quad (sharp).

#include "tarvelo/renderer/device/gpu_texture.h"

#include <webgpu/webgpu.h>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace tarvelo::renderer {

// 32 bytes, the vertex format of both ways.
struct ScreenVertex {
  glm::vec3 position{0.0f};  // world (direct way)
  glm::vec2 uv{0.0f};
  std::array<uint8_t, 4> colour{255, 255, 255, 255};  // tint, sRGB-encoded
  glm::vec2 local{0.0f};                              // on the surface, 0 to 1 across and down (sharp way)
};
static_assert(sizeof(ScreenVertex) == 32);

struct ScreenDraw {
  uint32_t image = 0;  // 0: none
  uint8_t blend = 0;   // blended rather than opaque
  uint32_t first_vertex = 0;
  uint32_t vertex_count = 0;
  uint32_t surface = 0;
};

struct ScreenSurface {
  glm::vec3 top_left{0.0f};
  glm::vec3 top_right{0.0f};
  glm::vec3 bottom_right{0.0f};
  glm::vec2 size{0.0f};  // metres
};

// The part of a surface a target covers, in local units: min x, min y, max x, max y.
using ScreenArea = glm::vec4;

// The `screen_supersampling` setting: the sharp way when on (the start value).
void set_screen_supersampling(bool on);
bool screen_supersampling();

// Levels of the premultiplied chain down to 1 × 1, level 0 first, each sRGB-encoded; empty when
// the pixel bytes do not number width × height × 4.
std::vector<std::vector<uint8_t>> premultiplied_chain(uint32_t width, uint32_t height,
                                                      const std::vector<uint8_t>& pixels);
// The unit square widened to the surface's draws' local positions, cut at −0.5 and 1.5.
ScreenArea screen_area(const std::vector<ScreenVertex>& vertices, const std::vector<ScreenDraw>& draws,
                       uint32_t surface);
// Target pixels along one side: 64 at least, even, 2048 at most.
uint32_t screen_target_side(float extent, float metres);

class CabScreens {
 public:
  CabScreens(WGPUDevice device, WGPUTextureFormat colour_format);
  ~CabScreens();
  CabScreens(const CabScreens&) = delete;
  CabScreens& operator=(const CabScreens&) = delete;

  // The image's index (1 or more), or 0 when nothing was added.
  uint32_t set_image(const Rgba8Image& image, bool premultiply);
  void set_screens(std::vector<ScreenVertex> vertices, std::vector<ScreenDraw> draws,
                   std::vector<ScreenSurface> surfaces);
  // The sharp way's work before the main pass.
  void record(WGPUCommandEncoder encoder);
  bool is_ready() const;
  void draw(WGPURenderPassEncoder pass, const glm::mat4& view_projection, const glm::vec3& eye);

  // What the tests look at.
  const std::vector<ScreenDraw>& draws() const;
  struct TargetInfo {
    WGPUTexture texture = nullptr;
    uint32_t width = 0, height = 0, levels = 0;
    ScreenArea area{0.0f};
    bool rendered = false;
  };
  TargetInfo target(uint32_t surface) const;
  WGPUTexture image_texture(uint32_t image) const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace tarvelo::renderer
