#pragma once
// Coloured lines for the scenes' tools and overlays: screen-facing quads of a width in pixels,
// and plain one-pixel line lists tested against the scene's depth or drawn on top of it.

#include <webgpu/webgpu.h>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace tarvelo::renderer {

struct WorldLine {
  glm::vec3 from{0.0f};
  glm::vec3 to{0.0f};
  std::array<uint8_t, 4> colour{255, 255, 255, 255};  // RGBA
  float width = 1.0f;                                 // pixels
};

// 16 bytes on the GPU; two consecutive vertices make one line.
struct OverlayVertex {
  glm::vec3 position{0.0f};
  std::array<uint8_t, 4> colour{255, 255, 255, 255};
};
static_assert(sizeof(OverlayVertex) == 16);

// At most this many vertices a frame (100000 lines); the lines beyond are not drawn.
inline constexpr uint64_t max_line_vertices = 600000;

class LineRenderer {
 public:
  LineRenderer(WGPUDevice device, WGPUTextureFormat colour_format);
  ~LineRenderer();
  LineRenderer(const LineRenderer&) = delete;
  LineRenderer& operator=(const LineRenderer&) = delete;

  bool is_ready() const;
  void draw(WGPURenderPassEncoder pass, const std::vector<WorldLine>& lines, const glm::mat4& view_projection,
            float viewport_width, float viewport_height);
  // The vertices of the last draw: clip position and colour.
  struct Vertex {
    glm::vec4 clip;
    std::array<uint8_t, 4> colour;
  };
  const std::vector<Vertex>& vertices() const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

// The quads of the lines in clip space, near-clipped at w = 0.02 (no GPU).
void build_line_vertices(const std::vector<WorldLine>& lines, const glm::mat4& view_projection,
                         float viewport_width, float viewport_height, std::vector<LineRenderer::Vertex>& out);

class OverlayLines {
 public:
  OverlayLines(WGPUDevice device, WGPUTextureFormat colour_format);
  ~OverlayLines();
  OverlayLines(const OverlayLines&) = delete;
  OverlayLines& operator=(const OverlayLines&) = delete;

  bool is_ready() const;
  void set_lines(const std::vector<OverlayVertex>& vertices);
  void set_lines_on_top(const std::vector<OverlayVertex>& vertices);
  void draw(WGPURenderPassEncoder pass, const glm::mat4& view_projection);

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace tarvelo::renderer
