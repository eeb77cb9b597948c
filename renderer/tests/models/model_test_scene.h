#pragma once
// What the model renderer's tests draw with: shapes built in code, assets holding their decoded
// textures, a camera of our own, and a frame target (colour, depth, samples) to draw into and
// read back.

#include "gpu_errors.h"
#include "offscreen_target.h"

#include "tarvelo/renderer/device/gpu_device.h"
#include "tarvelo/renderer/models/model_renderer.h"
#include "tarvelo/renderer/terrain/streamed_model_asset.h"

#include <tarvelo/formats/shapes/shape_model.h>
#include <tarvelo/formats/textures/ace_reader.h>

#include <gtest/gtest.h>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tarvelo::renderer::testing {

inline constexpr uint32_t white = 0xFFFFFFFF;

// Shapes of quads and boxes; every node, image and state is added explicitly.
class ShapeBuilder {
 public:
  ShapeBuilder();  // node 0 "MAIN" at the origin
  int node(const glm::vec3& offset, int parent, const std::string& name = "PART");
  int image(const std::string& name);
  // A primitive state over a new texture of the image (-1: none) and a new vertex state.
  int state(const std::string& shader, int image, int light_material, bool alpha_test = false,
            uint32_t z_buffer_mode = 1);
  // Corners clockwise as seen from the front; every vertex gets the normal and the colours.
  void quad(int state, int node, const std::array<glm::vec3, 4>& corners, const glm::vec3& normal,
            uint32_t colour1 = white, uint32_t level = 0);
  void box(int state, int node, const glm::vec3& low, const glm::vec3& high, uint32_t level = 0);
  // A quad in the plane z = z facing -z (towards a camera in front of it), spanning x and y.
  void facing_quad(int state, int node, float x0, float y0, float x1, float y1, float z,
                   const glm::vec3& normal = {0, 0, -1}, uint32_t colour1 = white, uint32_t level = 0);

  formats::ShapeModel shape;
};

formats::AceImage solid_image(uint32_t size, std::array<uint8_t, 4> rgba);
// Columns below `split` get the first colour, the others the second.
formats::AceImage split_image(uint32_t size, uint32_t split, std::array<uint8_t, 4> left,
                              std::array<uint8_t, 4> right);

// An asset as the loader would give it, each image with its decoded texture at the path
// `texture_folder`/<image name> (nullopt: the image has no texture file).
StreamedModelAsset make_asset(const std::string& path, formats::ShapeModel shape,
                              const std::vector<std::optional<formats::AceImage>>& images,
                              const std::string& texture_folder = "ROUTES/TEST/TEXTURES");

// Mirrors x, so that the world keeps RTS's left-handed axes; reversed depth.
struct Camera {
  glm::vec3 eye{0, 0, -10};
  glm::vec3 target{0, 0, 0};
  float fov_y = 0.8f;
  float near_plane = 1.0f;
  float far_plane = 1000.0f;
  float aspect = 1.0f;

  glm::mat4 view() const;
  glm::mat4 projection() const;
  glm::mat4 view_projection() const { return projection() * view(); }
  // Pixel coordinates (x right, y down) of a world point on a target of that size.
  glm::vec2 to_pixel(const glm::vec3& world, uint32_t width, uint32_t height) const;
  // The depth the pipelines store for a world point (reversed: near 1, far 0).
  float depth_of(const glm::vec3& world) const;
  // The world point where the ray through a pixel centre meets the plane through p with normal n.
  glm::vec3 on_plane(float px, float py, uint32_t width, uint32_t height, const glm::vec3& p,
                     const glm::vec3& n) const;
};

// Full sun of half strength from above and behind the camera, a dim ambient, no fog.
FrameLighting plain_lighting();

class FrameTarget {
 public:
  FrameTarget(const GpuDevice& gpu, uint32_t width, uint32_t height, uint32_t samples = 1);
  ~FrameTarget();
  FrameTarget(const FrameTarget&) = delete;
  FrameTarget& operator=(const FrameTarget&) = delete;

  // One frame: begin_frame, submit, the main pass (cleared to `clear`) with draw and its two
  // callbacks, then the colour read back.
  bool render(ModelRenderer& renderer, const Camera& camera, const FrameLighting& lighting,
              const std::function<void(ModelRenderer&)>& submit, WGPUColor clear, std::string& error,
              const std::function<void()>& after_opaque = {}, const std::function<void()>& late = {});
  // One depth pass into a single-sample depth target (cleared to `clear`), then its depth read back.
  bool render_depth(ModelRenderer& renderer, uint32_t pass, const glm::mat4& view_projection,
                    DepthPassKind kind, int32_t excluded_owner, float clear, std::string& error);

  Rgba pixel(uint32_t x, uint32_t y) const;
  float depth(uint32_t x, uint32_t y) const;
  const std::vector<uint8_t>& pixels() const { return pixels_; }
  uint32_t width() const { return width_; }
  uint32_t height() const { return height_; }

 private:
  const GpuDevice& gpu_;
  uint32_t width_, height_;
  WGPUTexture colour_ = nullptr;        // single sample, read back
  WGPUTexture multisampled_ = nullptr;  // resolved into colour_ when samples > 1
  WGPUTexture depth_ = nullptr;
  WGPUTexture depth_only_ = nullptr;  // the depth passes' target, read back
  std::vector<uint8_t> pixels_;
  std::vector<uint8_t> depths_;
};

// A renderer of RGBA8 colour on the tests' device, new for each test.
class RendererTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(gpu().device, nullptr) << gpu().error;
    renderer_ = std::make_unique<ModelRenderer>(gpu().device, WGPUTextureFormat_RGBA8Unorm);
    ASSERT_TRUE(renderer_->is_ready());
  }
  static GpuDevice& gpu() { return test_gpu(); }
  ModelRenderer& renderer() { return *renderer_; }

  std::unique_ptr<ModelRenderer> renderer_;
};

// Submits the encoder's commands and tells the renderer about the submission.
void submit_commands(const GpuDevice& gpu, ModelRenderer& renderer, WGPUCommandEncoder encoder);

}  // namespace tarvelo::renderer::testing
