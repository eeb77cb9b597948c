// Hand-built shapes through the whole road: created, submitted, prepared and drawn on lavapipe.

#include "gpu_errors.h"
#include "model_test_scene.h"

#include "tarvelo/renderer/model_renderer.h"
#include "tarvelo/renderer/prepared_frame.h"

#include <gtest/gtest.h>

namespace tarvelo::renderer {
namespace {

using testing::Camera;
using testing::FrameTarget;
using testing::Rgba;
using testing::ShapeBuilder;
using testing::test_gpu;

// Checks one pixel inside the quad and one outside it. Under the plain lighting the texture comes
// out at half strength, 200, 100, 50 becoming 100, 50, 25, with alpha still 255.
TEST(ModelDrawing, ATexturedQuadIsLitByTheSun) {
  GpuDevice& gpu = test_gpu();
  ASSERT_NE(gpu.device, nullptr) << gpu.error;
  ModelRenderer renderer(gpu.device, WGPUTextureFormat_RGBA8Unorm);
  ASSERT_TRUE(renderer.is_ready());
  ShapeBuilder b;
  const int state = b.state("TexDiff", b.image("a.ace"), -5);
  b.facing_quad(state, 0, -2, -2, 2, 2, 0);
  const RenderModel model = create_render_model(
      renderer,
      testing::make_asset("ROUTES/TEST/SHAPES/a.s", b.shape, {testing::solid_image(4, {200, 100, 50, 255})}));
  ASSERT_FALSE(model.empty());
  FrameTarget target(gpu, 64, 64);
  std::string error;
  const FrameLighting lighting = testing::plain_lighting();
  // The ASSERT inside returns from the lambda alone, so the checks below still run after a failed
  // render.
  const std::string errors = testing::validation_errors(gpu, [&] {
    ASSERT_TRUE(target.render(
        renderer, Camera{}, lighting, [&](ModelRenderer& r) { r.submit(model, glm::mat4(1)); }, {0, 0, 1, 0},
        error))
        << error;
  });
  EXPECT_EQ(errors, "");
  EXPECT_EQ(target.pixel(32, 32), (Rgba{100, 50, 25, 255}));
  // The corner keeps the clear colour 0, 0, 1, 0, stored as 0, 0, 255, 0, which shows that the
  // quad does not fill the target.
  EXPECT_EQ(target.pixel(1, 1), (Rgba{0, 0, 255, 0}));
}

}  // namespace
}  // namespace tarvelo::renderer
