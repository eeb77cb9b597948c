// Render models as made from assets on lavapipe: bounds, clamped index ranges, texture status,
// shared textures and their uploads, the byte totals, retirement and the statistics.

#include "gpu_errors.h"
#include "model_test_scene.h"

#include "tarvelo/renderer/models/model_renderer.h"
#include "tarvelo/renderer/models/prepared_frame.h"

#include <glm/gtc/matrix_transform.hpp>

#include <gtest/gtest.h>
#include <webgpu/wgpu.h>

namespace tarvelo::renderer {
namespace {

using testing::Camera;
using testing::FrameTarget;
using testing::make_asset;
using testing::Rgba;
using testing::ShapeBuilder;
using testing::solid_image;

// Builds small models from shapes made in code, creates render models on a real device, and checks
// what the renderer keeps, draws and frees. Most tests go from quad_shape through make_asset to
// create_render_model, then read the model's internals, the renderer's memory statistics or pixels
// from a FrameTarget. The byte counters are shared beyond one renderer, so tests compare them with
// a value taken beforehand. Retirement depends on order: commands are submitted, the device is
// polled until they finish, and only then can poll_device free anything. The clear colour has zero
// alpha, so an undrawn pixel reads {0, 0, 255, 0}, unlike the opaque ones drawn here.
constexpr WGPUColor clear{0, 0, 1, 0};

class RenderModels : public testing::RendererTest {
 protected:
  // One 4 by 4 quad centred on the origin, in node 0: four vertices, six indices, one draw and one
  // image at index 0. The counts and bounds expected below follow from these numbers.
  static ShapeBuilder quad_shape(const std::string& image = "t.ace") {
    ShapeBuilder b;
    b.facing_quad(b.state("TexDiff", b.image(image), -5), 0, -2, -2, 2, 2, 0);
    return b;
  }
};

TEST_F(RenderModels, BoundsOfAShapeAtOnePointAreAPoint) {
  ShapeBuilder b = quad_shape();
  // With no extent left, a radius or box computed from the vertices has to come out as exactly
  // zero size rather than some minimum.
  for (formats::ShapeVertex& v : b.shape.vertices) v.position = {1, 2, 3};
  const RenderModel model =
      create_render_model(*renderer_, make_asset("ROUTES/TEST/SHAPES/p.s", b.shape, {}));
  ASSERT_FALSE(model.empty());
  // The ten floats are the centre (0 to 2), the radius (3), the low corner (4 to 6) and the high
  // corner (7 to 9).
  EXPECT_EQ(model.bounds(), (std::array<float, 10>{1, 2, 3, 0, 1, 2, 3, 1, 2, 3}));
  EXPECT_EQ(RenderModel().bounds(), (std::array<float, 10>{}));
}

TEST_F(RenderModels, AnIndexRangeBeyondTheListIsClampedWhenTheModelIsMade) {
  // The quad's draw claims 600 indices of the 6 there are; a second one starts beyond the list.
  ShapeBuilder b = quad_shape();
  b.shape.draws[0].index_count = 600;
  // The start is clamped as well as the count: 40 becomes 6, the end of the list, which leaves 0
  // indices. The primitive stays in the list as an empty one.
  b.shape.draws.push_back({40, 6, 0, 0, 0});
  const RenderModel model = create_render_model(
      *renderer_, make_asset("ROUTES/TEST/SHAPES/long.s", b.shape, {solid_image(4, {200, 200, 200, 255})}));
  ASSERT_FALSE(model.empty());
  const auto& primitives = model.impl()->primitives;
  ASSERT_EQ(primitives.size(), 2u);
  EXPECT_EQ(primitives[0].index_count, 6u);
  // The centre comes from the six real indices only; corners at -2 and 2 average to 0.
  EXPECT_EQ(primitives[0].centre, glm::vec3(0, 0, 0));
  EXPECT_EQ(primitives[1].first_index, 6u);
  EXPECT_EQ(primitives[1].index_count, 0u);
  // Element 7 is the high x of the box, 2 for this quad, so the false count did not widen the
  // bounds.
  EXPECT_EQ(model.bounds()[7], 2.0f);

  FrameTarget target(gpu(), 32, 32);
  std::string error;
  // Drawing has to pass the API's validation too, since a range past the index buffer would be
  // reported there. An ASSERT inside the lambda leaves only the lambda, so the checks after it
  // still run.
  const std::string errors = testing::validation_errors(gpu(), [&] {
    for (int frame = 0; frame < 2; ++frame)
      ASSERT_TRUE(target.render(
          *renderer_, Camera{}, testing::plain_lighting(),
          [&](ModelRenderer& r) { r.submit(model, glm::mat4(1)); }, clear, error))
          << error;
  });
  EXPECT_EQ(errors, "");
  // The centre pixel lies on the quad, and the texel value 200 comes out at half under the
  // half-strength sun.
  EXPECT_EQ(target.pixel(16, 16), (Rgba{100, 100, 100, 255}));
}

TEST_F(RenderModels, ImagesWithoutAFileUseTheFallbackAndFailedOnesAreNotDrawn) {
  ShapeBuilder b;
  // The two quads leave a gap around x = 0, so each can be sampled on its own. At distance 10 with
  // fov 0.8 the view reaches about 4.2 to each side: pixel 20 of 64 sees x near -1.5, on this
  // quad, and pixel 44 sees x near 1.7, on the other.
  b.facing_quad(b.state("Tex", b.image("none.ace"), -5), 0, -3, -2, -0.5f, 2, 0);
  b.facing_quad(b.state("Tex", b.image("bad.ace"), -5), 0, 0.5f, -2, 3, 2, 0);
  StreamedModelAsset asset = make_asset("ROUTES/TEST/SHAPES/missing.s", b.shape, {});
  // A found path together with an error describes a file that exists but could not be decoded.
  // Image 0 keeps neither, which is the case of no file at all.
  asset.textures[1].found = core::VirtualPath::parse("ROUTES/TEST/TEXTURES/bad.ace");
  asset.textures[1].error = "not an ACE file";
  ::testing::internal::CaptureStdout();
  const RenderModel model = create_render_model(*renderer_, asset);
  // The failed file is reported once, while the model is made; the image without a file prints
  // nothing.
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "texture 'ROUTES/TEST/TEXTURES/bad.ace': not an ACE file\n");
  ASSERT_FALSE(model.empty());
  // Status 1 marks the image without a file and 2 the one that failed. Only the failed one loses
  // its primitive, hence one primitive for two states.
  EXPECT_EQ(model.impl()->texture_status, (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(model.impl()->primitives.size(), 1u);
  EXPECT_EQ(model.primitives().size(), 2u);  // the material infos keep every state

  FrameTarget target(gpu(), 64, 64);
  std::string error;
  ASSERT_TRUE(target.render(
      *renderer_, Camera{}, testing::plain_lighting(),
      [&](ModelRenderer& r) { r.submit(model, glm::mat4(1)); }, clear, error))
      << error;
  EXPECT_EQ(target.pixel(20, 32), (Rgba{0, 0, 0, 255}));  // "rts-unbound"
  // The failed quad would cover this pixel, so seeing the clear colour proves it was left out and
  // not drawn with the fallback.
  EXPECT_EQ(target.pixel(44, 32), (Rgba{0, 0, 255, 0}));
}

TEST_F(RenderModels, ModelsShareATextureUntilNoneHoldsIt) {
  const ShapeBuilder b = quad_shape("shared.ace");
  const auto image = solid_image(8, {10, 20, 30, 255});
  const uint64_t uploaded_before = gpu_texture_bytes();
  auto make = [&](const char* name) {
    return create_render_model(*renderer_, make_asset(name, b.shape, {image}));
  };
  {
    // Different shapes, but the same texture folder and image name, so both resolve to one texture
    // path.
    const RenderModel a = make("ROUTES/TEST/SHAPES/a.s"), c = make("ROUTES/TEST/SHAPES/c.s");
    ASSERT_FALSE(a.empty());
    ASSERT_NE(a.impl()->textures[0], nullptr);
    EXPECT_EQ(a.impl()->textures[0], c.impl()->textures[0]);
    const ModelRenderer::MemoryStatistics s = renderer_->memory_statistics();
    EXPECT_EQ(s.textures, 1u);
    // An 8 by 8 RGBA texture with its whole mip chain: 256 + 64 + 16 + 4 = 340 bytes, counted once
    // for both models.
    EXPECT_EQ(s.texture_bytes, 8u * 8 * 4 + 4 * 4 * 4 + 2 * 2 * 4 + 4);
    EXPECT_EQ(gpu_texture_bytes() - uploaded_before, s.texture_bytes);
  }
  // Both models went out of scope without being retired, and the cache alone does not keep the
  // texture alive.
  EXPECT_EQ(renderer_->memory_statistics().textures, 0u);
  EXPECT_EQ(gpu_texture_bytes(), uploaded_before);
  const RenderModel again = make("ROUTES/TEST/SHAPES/a.s");
  EXPECT_EQ(renderer_->memory_statistics().textures, 1u);
  EXPECT_GT(gpu_texture_bytes(), uploaded_before);  // uploaded anew
}

TEST_F(RenderModels, Bc1LevelsGoUpAsBc1OnlyWhereTheDeviceHasBcTextures) {
  formats::AceDecodeResult decoded;
  decoded.image = solid_image(8, {255, 255, 255, 255});
  // A BC1 block covers 4 by 4 texels in 8 bytes. The 8 by 8 level needs four blocks, and the 4, 2
  // and 1 levels take one whole block each.
  decoded.image->dxt1_levels = {std::vector<uint8_t>(4 * 8, 0xFF), std::vector<uint8_t>(8, 0xFF),
                                std::vector<uint8_t>(8, 0xFF), std::vector<uint8_t>(8, 0xFF)};
  const core::VirtualPath path = *core::VirtualPath::parse("ROUTES/TEST/TEXTURES/blocks.ace");

  ASSERT_TRUE(renderer_->bc_textures());
  std::shared_ptr<GpuTexture> bc = renderer_->cache_texture(path, decoded);
  ASSERT_NE(bc, nullptr);
  EXPECT_EQ(wgpuTextureGetFormat(bc->upload.texture.texture), WGPUTextureFormat_BC1RGBAUnorm);
  // 32 + 8 + 8 + 8 bytes, against 340 for the same image as RGBA.
  EXPECT_EQ(bc->bytes, 56u);

  // A second device with no optional features requested. It is declared before its renderer and so
  // is destroyed after it.
  GpuDevice plain = testing::device_with(gpu(), {});
  ASSERT_NE(plain.device, nullptr);
  ModelRenderer without_bc(plain.device, WGPUTextureFormat_RGBA8Unorm);
  ASSERT_TRUE(without_bc.is_ready());
  EXPECT_FALSE(without_bc.bc_textures());
  ::testing::internal::CaptureStdout();
  std::shared_ptr<GpuTexture> rgba = without_bc.cache_texture(path, decoded);
  // Falling back to the decoded RGBA pixels is a normal path, so it prints no message.
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  ASSERT_NE(rgba, nullptr);
  EXPECT_EQ(wgpuTextureGetFormat(rgba->upload.texture.texture), WGPUTextureFormat_RGBA8Unorm);
  EXPECT_EQ(rgba->bytes, 8u * 8 * 4 + 4 * 4 * 4 + 2 * 2 * 4 + 4);
}

TEST_F(RenderModels, TrainsBytesCountTwiceWhateverTheLetterCaseAndReturnToZero) {
  const uint64_t geometry = gpu_geometry_bytes(), trains_geometry = gpu_trains_geometry_bytes();
  const ShapeBuilder b = quad_shape();
  {
    const RenderModel loco =
        create_render_model(*renderer_, make_asset("TRAINS/TRAINSET/Loco/Loco.s", b.shape,
                                                   {solid_image(4, {1, 2, 3, 255})}, "TRAINS/TRAINSET/Loco"));
    const RenderModel shed = create_render_model(
        *renderer_, make_asset("ROUTES/TEST/SHAPES/shed.s", b.shape, {solid_image(4, {1, 2, 3, 255})}));
    ASSERT_FALSE(loco.empty());
    const uint64_t bytes = loco.impl()->geometry->bytes;
    // Four vertices of 40 bytes and six indices of 4 bytes: 160 + 24 = 184.
    EXPECT_EQ(bytes, 4u * 40 + 6 * 4);
    EXPECT_TRUE(loco.impl()->geometry->trains);
    // Trains bytes are part of the overall total and are also counted on their own: the total
    // grows by 368, the trains share by 184.
    EXPECT_EQ(gpu_geometry_bytes() - geometry, 2 * bytes);
    EXPECT_EQ(gpu_trains_geometry_bytes() - trains_geometry, bytes);
    const ModelRenderer::MemoryStatistics s = renderer_->memory_statistics();
    // The pixels are equal but the folders differ, and sharing goes by path, so there are two
    // textures.
    EXPECT_EQ(s.textures, 2u);
    EXPECT_EQ(s.trains_texture_bytes, loco.impl()->textures[0]->bytes);
    EXPECT_EQ(s.texture_bytes, 2 * s.trains_texture_bytes);
  }
  EXPECT_EQ(gpu_geometry_bytes(), geometry);
  EXPECT_EQ(gpu_trains_geometry_bytes(), trains_geometry);
  const ModelRenderer::MemoryStatistics s = renderer_->memory_statistics();
  EXPECT_EQ(s.texture_bytes, 0u);
  EXPECT_EQ(s.trains_texture_bytes, 0u);
}

TEST_F(RenderModels, ARetiredModelIsFreedAfterItsFrameAndItsLastHolder) {
  const ShapeBuilder b = quad_shape();
  RenderModel model = create_render_model(
      *renderer_, make_asset("ROUTES/TEST/SHAPES/old.s", b.shape, {solid_image(4, {1, 2, 3, 255})}));
  ASSERT_FALSE(model.empty());
  WGPUQueue queue = wgpuDeviceGetQueue(gpu().device);
  // The encoder is empty; what matters is that the renderer is told of the submission, which moves
  // its frame count on.
  auto submit_frame = [&] {
    WGPUCommandEncoder encoder = wgpuDeviceCreateCommandEncoder(gpu().device, nullptr);
    testing::submit_commands(gpu(), *renderer_, encoder);
  };
  for (int frame = 1; frame < 7; ++frame) submit_frame();  // frames 1 to 6 submitted
  // A copy shares the model's resources, so it stands for a scene that still refers to a retired
  // model.
  RenderModel scene_copy = model;
  const uint64_t geometry = gpu_geometry_bytes();
  // Six frames are submitted, so the model is queued for frame 7, the one that may still draw it.
  renderer_->retire(std::move(model));
  EXPECT_TRUE(model.empty());
  renderer_->retire(RenderModel());  // queues nothing
  EXPECT_EQ(renderer_->memory_statistics().retired_waiting, 1u);

  // Waits until the submitted work is done, so that the completion callbacks have run before the
  // count is read.
  wgpuDevicePoll(gpu().device, true, nullptr);
  EXPECT_EQ(renderer_->poll_device(), 0u);  // frame 7 is not submitted yet
  EXPECT_EQ(renderer_->memory_statistics().completed_frame, 6u);
  submit_frame();  // frame 7
  wgpuDevicePoll(gpu().device, true, nullptr);
  EXPECT_EQ(renderer_->poll_device(), 0u);  // the scene still holds it
  EXPECT_EQ(renderer_->memory_statistics().completed_frame, 7u);
  scene_copy = RenderModel();
  // Dropping the scene's copy frees nothing by itself: the retirement queue still holds the model
  // until the next poll.
  EXPECT_EQ(gpu_geometry_bytes(), geometry);
  EXPECT_EQ(renderer_->poll_device(), 1u);
  EXPECT_LT(gpu_geometry_bytes(), geometry);
  EXPECT_EQ(renderer_->memory_statistics().retired_waiting, 0u);

  // replace_retiring queues the old model and moves the new one in.
  RenderModel slot = create_render_model(
      *renderer_, make_asset("ROUTES/TEST/SHAPES/a.s", b.shape, {solid_image(4, {1, 2, 3, 255})}));
  RenderModel next = create_render_model(
      *renderer_, make_asset("ROUTES/TEST/SHAPES/b.s", b.shape, {solid_image(4, {1, 2, 3, 255})}));
  // The slot is usable at once with the new model, while the old one waits in the queue like any
  // retired model.
  renderer_->replace_retiring(slot, std::move(next));
  EXPECT_EQ(slot.name().text, "ROUTES/TEST/SHAPES/b.s");
  EXPECT_EQ(renderer_->memory_statistics().retired_waiting, 1u);
  wgpuQueueRelease(queue);
}

TEST_F(RenderModels, DestroyingTheRendererRightAfterASubmissionWaitsForItsCallbacks) {
  for (int frame = 0; frame < 4; ++frame) {
    WGPUCommandEncoder encoder = wgpuDeviceCreateCommandEncoder(gpu().device, nullptr);
    testing::submit_commands(gpu(), *renderer_, encoder);
  }
  // Nothing has been polled since the four submissions, so the destructor itself has to see their
  // callbacks through.
  renderer_.reset();
  // Any callback left would run now, into a renderer that is gone.
  wgpuDevicePoll(gpu().device, true, nullptr);
  wgpuInstanceProcessEvents(gpu().instance);
}

// A default-made renderer has no device. Each call must still be harmless and give a neutral
// answer, so this test needs no fixture.
TEST(RenderModelsWithoutARenderer, EverythingIsNeutral) {
  ModelRenderer none;
  EXPECT_EQ(none.memory_statistics(), ModelRenderer::MemoryStatistics{});
  EXPECT_EQ(none.statistics_text(25), "");
  EXPECT_TRUE(none.cull_back_faces());
  EXPECT_EQ(none.shading_path(), 0);
  EXPECT_FALSE(none.merge_identical());
  EXPECT_FALSE(none.multi_draw_active());
  EXPECT_EQ(none.poll_device(), 0u);
  EXPECT_EQ(none.prepared_frame(), nullptr);
  none.track_submission(nullptr);
  ShapeBuilder b;
  b.facing_quad(b.state("Tex", -1, -5), 0, -1, -1, 1, 1, 0);
  const RenderModel model = create_render_model(none, make_asset("ROUTES/TEST/SHAPES/a.s", b.shape, {}));
  EXPECT_TRUE(model.empty());
  none.begin_frame({});
  none.submit(model, glm::mat4(1));
  none.prepare();
  std::vector<std::string> calls;
  // The pass is null and nothing is drawn, yet both callbacks run, in their usual order, so
  // whatever a caller draws from them does not depend on the models.
  none.draw(
      nullptr, [&] { calls.push_back("after opaque"); }, [&] { calls.push_back("late"); });
  EXPECT_EQ(calls, (std::vector<std::string>{"after opaque", "late"}));
}

}  // namespace
}  // namespace tarvelo::renderer
