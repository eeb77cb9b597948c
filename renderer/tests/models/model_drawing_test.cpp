// Hand-built shapes through the whole road: created, submitted, prepared and drawn on lavapipe,
// with the light materials, alpha testing, night models, decals, the experimental path's sky
// light and the depth passes.

#include "gpu_errors.h"
#include "model_test_scene.h"

#include "tarvelo/renderer/models/model_renderer.h"
#include "tarvelo/renderer/models/prepared_frame.h"

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <gtest/gtest.h>

#include <cmath>

namespace tarvelo::renderer {
namespace {

using testing::Camera;
using testing::FrameTarget;
using testing::make_asset;
using testing::Rgba;
using testing::ShapeBuilder;
using testing::solid_image;

// Alpha 0 marks pixels that nothing was drawn on; the tests use it to check for empty places.
constexpr WGPUColor clear{0, 0, 1, 0};
constexpr uint32_t side = 64;

class ModelDrawing : public testing::RendererTest {
 protected:
  // The images are matched by position to the numbers that b.image() handed out, so their order
  // must follow those calls. Tests with more than one shape pass different names.
  RenderModel make(const ShapeBuilder& b, const std::vector<std::optional<formats::AceImage>>& images,
                   const std::string& name = "ROUTES/TEST/SHAPES/test.s") {
    return create_render_model(*renderer_, make_asset(name, b.shape, images));
  }

  // Draws with the renderer's settings; fails the test on a GPU validation error.
  void render(FrameTarget& target, const FrameLighting& lighting,
              const std::function<void(ModelRenderer&)>& submit, const Camera& camera = Camera{}) {
    std::string error;
    // The drawing runs inside the error capture, so a frame that render() reports as done still
    // fails the test if the GPU layer rejected a call in it.
    const std::string errors = testing::validation_errors(gpu(), [&] {
      EXPECT_TRUE(target.render(*renderer_, camera, lighting, submit, clear, error)) << error;
    });
    EXPECT_EQ(errors, "");
  }
};

int channel(float display) { return int(std::lround(std::clamp(display, 0.0f, 1.0f) * 255)); }

TEST_F(ModelDrawing, LightMaterialsOfTheRtsPath) {
  // Quads facing the camera, the sun straight from above: only Circumference (lit as facing up)
  // catches it; FullBright shows its first vertex colour times the texel.
  FrameLighting lighting = testing::plain_lighting();
  // The quads' normal is (0, 0, -1), at right angles to this light, so a material that uses the
  // real normal gets only the ambient part.
  lighting.sun_direction = {0, -1, 0};
  const std::array<uint8_t, 4> texel{200, 100, 50, 255};
  struct Case {
    int light_material;
    uint32_t colour1;
    Rgba expected;
  };
  const uint32_t colour1 = 0xFFC08040;  // bytes 0x40, 0x80, 0xC0: red, green, blue
  // The expected values, worked out: -8 multiplies the texel by the vertex colour, 200 * 64/255 =
  // 50, 100 * 128/255 = 50 and 50 * 192/255 = 38. -9 takes the sun's half, 100, 50, 25. -5 is left
  // with the ambient fifth, 40, 20, 10.
  for (const Case& c : {Case{-8, colour1, {50, 50, 38, 255}}, Case{-9, testing::white, {100, 50, 25, 255}},
                        Case{-5, testing::white, {40, 20, 10, 255}}}) {
    ShapeBuilder b;
    b.facing_quad(b.state("TexDiff", b.image("t.ace"), c.light_material), 0, -2, -2, 2, 2, 0, {0, 0, -1},
                  c.colour1);
    const RenderModel model = make(b, {solid_image(4, texel)});
    FrameTarget target(gpu(), side, side);
    render(target, lighting, [&](ModelRenderer& r) { r.submit(model, glm::mat4(1)); });
    const Rgba seen = target.pixel(side / 2, side / 2);
    EXPECT_NEAR(seen.r, c.expected.r, 1) << "light material " << c.light_material << ": " << seen;
    EXPECT_NEAR(seen.g, c.expected.g, 1) << "light material " << c.light_material << ": " << seen;
    EXPECT_NEAR(seen.b, c.expected.b, 1) << "light material " << c.light_material << ": " << seen;
  }
}

TEST_F(ModelDrawing, AlphaTestedTexelsOfAlphaZeroAreDiscarded) {
  // A red quad behind an alpha-tested blending shader whose left half has alpha 0.
  ShapeBuilder b;
  // The red quad lies at z = 1 and the tested one at z = 0, nearer to the camera. If the cut-out
  // texels were kept and wrote depth or colour, the red would not show cleanly through the left
  // half.
  b.facing_quad(b.state("Tex", b.image("red.ace"), -5), 0, -3, -3, 3, 3, 1);
  b.facing_quad(b.state("BlendATex", b.image("half.ace"), -5, /*alpha_test=*/true), 0, -2, -2, 2, 2, 0);
  const RenderModel model = make(
      b, {solid_image(4, {255, 0, 0, 255}), testing::split_image(8, 4, {0, 255, 0, 0}, {0, 255, 0, 255})});
  // Both shading paths have to discard, and the path stays set on the renderer, so it is chosen
  // anew in each round with a fresh target.
  for (int path : {0, 1}) {
    renderer().set_shading_path(path);
    FrameTarget target(gpu(), side, side);
    render(target, testing::plain_lighting(), [&](ModelRenderer& r) { r.submit(model, glm::mat4(1)); });
    // Six pixels to either side of the middle lands well inside each half, away from the seam
    // where filtering could mix the two.
    const Rgba behind = target.pixel(side / 2 - 6, side / 2), front = target.pixel(side / 2 + 6, side / 2);
    EXPECT_GT(behind.r, 200) << "path " << path << ": " << behind;
    EXPECT_LT(behind.g, 10) << "path " << path << ": " << behind;
    EXPECT_GT(front.g, 200) << "path " << path << ": " << front;
    EXPECT_LT(front.r, 10) << "path " << path << ": " << front;
  }
}

TEST_F(ModelDrawing, NightModelsAreSelfLitAndFullbrightDayKeepsFullBright) {
  // Left a lit quad, right a FullBright one of a dark first colour, both white texels.
  ShapeBuilder b;
  const int image = b.image("white.ace");
  b.facing_quad(b.state("TexDiff", image, -5), 0, -3, -2, -0.5f, 2, 0);
  // The first colour is 0x40 = 64 in each channel, so FullBright shows white as 64. That differs
  // from both the lit 128 and the self-lit 255, and the three ways of drawing can be told apart.
  b.facing_quad(b.state("TexDiff", image, -8), 0, 0.5f, -2, 3, 2, 0, {0, 0, -1}, 0xFF404040);
  struct Case {
    const char* what;
    bool night;
    bool fullbright_day;
    int left, right;
  };
  // By day the left quad gets the sun's half and the right its vertex colour. A night model shows
  // the bare texel on both. With fullbright-day the right quad keeps its 64 while the left stays
  // self-lit.
  for (const Case& c : {Case{"day", false, false, 128, 64}, Case{"night", true, false, 255, 255},
                        Case{"night, fullbright-day", true, true, 255, 64}}) {
    StreamedModelAsset asset =
        make_asset("ROUTES/TEST/SHAPES/night.s", b.shape, {solid_image(4, {255, 255, 255, 255})});
    if (c.night) {
      // The night settings belong to the asset, so they must be in place before
      // create_render_model reads it. That is why each case builds its own asset and model.
      asset.alternative_texture = 0x100;
      asset.variant_folders = {"NIGHT"};
    }
    if (c.fullbright_day) asset.night_folders = {"fullbright-day"};
    const RenderModel model = create_render_model(renderer(), asset);
    ASSERT_FALSE(model.empty());
    FrameTarget target(gpu(), side, side);
    render(target, testing::plain_lighting(), [&](ModelRenderer& r) { r.submit(model, glm::mat4(1)); });
    EXPECT_NEAR(target.pixel(side / 2 - 12, side / 2).r, c.left, 1) << c.what;
    EXPECT_NEAR(target.pixel(side / 2 + 12, side / 2).r, c.right, 1) << c.what;
  }
}

TEST_F(ModelDrawing, ExperimentalPathTakesTheSkyFromAboveMoreThanFromBelow) {
  // At full sun that grazes the surfaces, only the sky light remains: 35 % of the sky's linear
  // colour on a surface facing up, 19.25 % on one facing down.
  renderer().set_shading_path(1);
  FrameLighting lighting;
  lighting.sun_diffuse = {1, 1, 1, 1};
  lighting.sun_ambient = {0.8f, 0.8f, 0.8f, 1};
  // The light runs along x while the normals point up and down, so the dot product is 0 for both
  // quads and the sun adds nothing.
  lighting.sun_direction = {1, 0, 0};
  ShapeBuilder b;
  const int state = b.state("TexDiff", b.image("white.ace"), -5);
  // Both quads face the camera; only their normals differ, so any difference in the picture comes
  // from the lighting.
  b.facing_quad(state, 0, -3, -2, -0.5f, 2, 0, {0, 1, 0});
  b.facing_quad(state, 0, 0.5f, -2, 3, 2, 0, {0, -1, 0});
  const RenderModel model = make(b, {solid_image(4, {255, 255, 255, 255})});
  FrameTarget target(gpu(), side, side);
  render(target, lighting, [&](ModelRenderer& r) { r.submit(model, glm::mat4(1)); });
  // The sky's 0.8 is made linear, scaled and turned back into a display value: 0.8 ^ 2.2 is about
  // 0.612, times 0.35 is 0.214, which displays as 0.496 or 127. Facing down, the same steps give
  // about 96.
  const float sky = std::pow(0.8f, 2.2f);
  EXPECT_NEAR(target.pixel(side / 2 - 12, side / 2).g, channel(std::pow(sky * 0.35f, 1 / 2.2f)), 2);
  EXPECT_NEAR(target.pixel(side / 2 + 12, side / 2).g, channel(std::pow(sky * 0.1925f, 1 / 2.2f)), 2);
}

TEST_F(ModelDrawing, ADecalStaysInFrontOfACoplanarSurface) {
  // The decal is submitted first; unmarked, the later ground covers it at equal depth.
  ShapeBuilder ground, decal;
  ground.facing_quad(ground.state("Tex", ground.image("red.ace"), -5), 0, -3, -3, 3, 3, 0);
  decal.facing_quad(decal.state("Tex", decal.image("green.ace"), -5), 0, -1, -1, 1, 1, 0);
  const RenderModel red = make(ground, {solid_image(4, {255, 0, 0, 255})}, "ROUTES/TEST/SHAPES/ground.s");
  const RenderModel green = make(decal, {solid_image(4, {0, 255, 0, 255})}, "ROUTES/TEST/SHAPES/decal.s");
  for (bool marked : {false, true}) {
    FrameTarget target(gpu(), side, side);
    render(target, testing::plain_lighting(), [&](ModelRenderer& r) {
      r.submit(green, glm::mat4(1));
      // Applies to the instance submitted just before, the decal. It has to stay between the two
      // submits; after the second it would mark the ground.
      r.set_object_flags(0, marked);
      r.submit(red, glm::mat4(1));
    });
    const Rgba seen = target.pixel(side / 2, side / 2);
    // Exactly one of the two colours may show, and marking the decal must swap them.
    EXPECT_EQ(seen.g > 200, marked) << seen;
    EXPECT_EQ(seen.r > 200, !marked) << seen;
  }
}

TEST_F(ModelDrawing, MergingAndMultiDrawChangeTheCallsButNotThePixels) {
  // Five primitives of one state, three instances: merged, five entries of three instances each,
  // one run that multi-draw issues as one call.
  ShapeBuilder b;
  const int state = b.state("TexDiff", b.image("t.ace"), -5);
  // Each quad is 0.6 wide and they start 1 apart, so none overlap, nor do the rows submitted at
  // -2, 0 and 2. The picture therefore can't depend on the order in which the draws are issued.
  for (int i = 0; i < 5; ++i) b.facing_quad(state, 0, -2.4f + float(i), -0.4f, -1.8f + float(i), 0.4f, 0);
  const RenderModel model = make(b, {solid_image(4, {90, 180, 60, 255})});
  // Without multi-draw the expected count of one command can't be reached, so the test stops here
  // with a clear reason.
  ASSERT_TRUE(renderer().multi_draw_supported());
  struct Case {
    bool merge, multi;
    uint64_t entries, commands;
  };
  std::vector<uint8_t> first;
  // Merging decides the entries: 5 when the three instances share each draw, 5 * 3 = 15 when they
  // don't. Multi-draw decides the commands: one for the whole run, or one per entry.
  for (const Case& c : {Case{true, true, 5, 1}, Case{true, false, 5, 5}, Case{false, true, 15, 1},
                        Case{false, false, 15, 15}}) {
    renderer().set_merge_identical(c.merge);
    renderer().set_multi_draw(c.multi);
    FrameTarget target(gpu(), side, side);
    render(target, testing::plain_lighting(), [&](ModelRenderer& r) {
      for (float y : {-2.0f, 0.0f, 2.0f}) r.submit(model, glm::translate(glm::mat4(1), glm::vec3(0, y, 0)));
    });
    // Read after the frame was drawn, since these numbers come from preparing and drawing it.
    const ModelRenderer::MemoryStatistics s = renderer().memory_statistics();
    EXPECT_EQ(s.draw_entries, c.entries) << c.merge << c.multi;
    EXPECT_EQ(s.commands_issued, c.commands) << c.merge << c.multi;
    // The first case gives the reference picture; the later ones must equal it byte for byte, with
    // no tolerance.
    if (first.empty())
      first = target.pixels();
    else
      EXPECT_EQ(target.pixels(), first) << c.merge << c.multi;
  }
  // Four empty pictures would also be equal, so this makes sure that the quads were really drawn.
  EXPECT_NE(std::count(first.begin(), first.end(), uint8_t(90)), 0);  // green 180 in the sun of 0.5
}

TEST_F(ModelDrawing, AnimatedPosedSelfLitAndRetexturedParts) {
  // A quad on the root and one on node 1, which its animation moves 2 m along x by frame 10.
  ShapeBuilder b;
  const int part = b.node({0, 0, 0}, 0);
  const int state = b.state("TexDiff", b.image("white.ace"), -5);
  b.facing_quad(state, 0, -0.5f, 1.5f, 0.5f, 2.5f, 0);
  b.facing_quad(state, part, -0.5f, -0.5f, 0.5f, 0.5f, 0);
  formats::ShapeAnimation animation;
  animation.frame_count = 10;
  animation.frame_rate = 30;
  // Two keys for the part: x = 0 at frame 0 and x = 2 at frame 10. The node number must be the one
  // b.node() returned, as the second quad hangs on it.
  animation.nodes.push_back({"PART", part, {{0, 0, 0, 0}, {10, 2, 0, 0}}, {}});
  b.shape.animations.push_back(animation);
  const RenderModel model = make(b, {solid_image(4, {255, 255, 255, 255})});
  ASSERT_FALSE(model.empty());
  EXPECT_EQ(model.animation_info(), (std::pair<uint32_t, uint32_t>{10, 30}));

  const Camera camera;
  // Finds the pixel through the same camera that drew the frame, so the checks below can name
  // places in the world. The point must fall inside the picture.
  auto pixel_at = [&](const FrameTarget& target, glm::vec3 world) {
    const glm::vec2 p = camera.to_pixel(world, side, side);
    return target.pixel(uint32_t(p.x), uint32_t(p.y));
  };
  // One target serves all three frames; each render clears it, so nothing of an earlier pose is
  // left over.
  FrameTarget target(gpu(), side, side);
  render(target, testing::plain_lighting(),
         [&](ModelRenderer& r) { r.submit_animated(model, glm::mat4(1), 10); });
  // At frame 10 the part has arrived at x = 2, lit to 128, and its old place is empty. A part
  // drawn twice or left unmoved would fail one of the two checks.
  EXPECT_EQ(pixel_at(target, {2, 0, 0}).r, 128);
  EXPECT_EQ(pixel_at(target, {0, 0, 0}).a, 0);
  EXPECT_NE(renderer().statistics_text(0).find("; 2 node matrices of animated instances"), std::string::npos);

  // Posed: the part lifted by its override matrix and drawn self-lit; the root stays lit.
  const PartOverride lifted{part, glm::translate(glm::mat4(1), glm::vec3(0, -1.5f, 0)), -1.0f, true, false};
  render(target, testing::plain_lighting(),
         [&](ModelRenderer& r) { r.submit_posed(model, glm::mat4(1), std::span(&lifted, 1)); });
  EXPECT_EQ(pixel_at(target, {0, -1.5f, 0}).r, 255);
  EXPECT_EQ(pixel_at(target, {0, 2, 0}).r, 128);
  EXPECT_NE(model.impl()->self_lit_draws, nullptr);

  // A texture override replaces image 0 for this instance only, and the model keeps it.
  formats::AceDecodeResult red;
  red.image = solid_image(4, {255, 0, 0, 255});
  const std::shared_ptr<GpuTexture> repaint =
      renderer().cache_texture(*core::VirtualPath::parse("TRAINS/TRAINSET/X/red.ace"), red);
  ASSERT_NE(repaint, nullptr);
  const TextureOverride override_texture{0, repaint};
  render(target, testing::plain_lighting(), [&](ModelRenderer& r) {
    r.submit_with_parts(model, glm::mat4(1), {}, std::span(&override_texture, 1), 0);
    // A second, plain instance of the same model in the same frame: it must stay grey, or the
    // override has leaked from one instance to the other.
    r.submit(model, glm::translate(glm::mat4(1), glm::vec3(-2, 0, 0)));
  });
  // The sun's half on red gives 128, 0, 0 at the repainted instance; the plain one, two units to
  // the left, shows 128 in all three colours.
  EXPECT_EQ(pixel_at(target, {0, 2, 0}), (Rgba{128, 0, 0, 255}));
  EXPECT_EQ(pixel_at(target, {-2, 2, 0}), (Rgba{128, 128, 128, 255}));
  EXPECT_EQ(model.impl()->kept_override_textures.size(), 1u);
}

// Builds one model for the depth tests and leaves it to them to open a frame with begin() and then
// run the passes they need. What a pass drew is read from the prepared frame afterwards.
class DepthPasses : public ModelDrawing {
 protected:
  void SetUp() override {
    ModelDrawing::SetUp();
    renderer().set_shading_path(1);  // only the experimental path draws models into depth passes
    ShapeBuilder b;
    // The quad is tilted: z runs from -1 at the left edge to 1 at the right. The depth thus
    // changes across the picture, and a constant or mirrored depth can't pass.
    b.quad(b.state("TexDiff", b.image("t.ace"), -5), 0,
           {glm::vec3(-2, 2, -1), glm::vec3(2, 2, 1), glm::vec3(2, -2, 1), glm::vec3(-2, -2, -1)},
           glm::normalize(glm::vec3(-1, 0, -2)));
    model_ = make(b, {solid_image(4, {255, 255, 255, 255})});
    ASSERT_FALSE(model_.empty());
  }

  void begin(const std::function<void(ModelRenderer&)>& submit) {
    // The frame takes the lighting by address, so it is a member of the fixture and outlives each
    // pass that the test runs.
    renderer().begin_frame({camera_.view_projection(), camera_.eye, &lighting_});
    submit(renderer());
  }

  // Adds up the instances over all draws of a pass, because one pass may split them into several
  // draws. Meaningful only after that pass has run in the current frame.
  uint32_t drawn_in(uint32_t pass) const {
    uint32_t count = 0;
    for (const DepthDraw& d : renderer_->prepared_frame()->depth_draws[pass]) count += d.count;
    return count;
  }

  Camera camera_;
  FrameLighting lighting_ = testing::plain_lighting();
  RenderModel model_;
};

TEST_F(DepthPasses, ThePrePassStoresTheReversedDepthOfTheFace) {
  begin([&](ModelRenderer& r) { r.submit(model_, glm::mat4(1)); });
  FrameTarget target(gpu(), side, side);
  std::string error;
  ASSERT_TRUE(target.render_depth(renderer(), 4, camera_.view_projection(), DepthPassKind::camera_pre_pass, 0,
                                  0.0f, error))
      << error;
  // The two vectors are edges of the quad, and their cross product is the normal of its plane, (8,
  // 0, -16) before scaling. The quad's centre is the origin, so that point and the normal fix the
  // plane.
  const glm::vec3 n = glm::normalize(glm::cross(glm::vec3(4, 0, 2), glm::vec3(0, -4, 0)));
  for (auto [x, y] : {std::pair{32u, 32u}, {24u, 40u}, {40u, 26u}}) {
    // The expected depth is worked out without the renderer: the pixel's centre is cast onto the
    // plane and the camera gives the depth of that point.
    const glm::vec3 at = camera_.on_plane(float(x) + 0.5f, float(y) + 0.5f, side, side, {0, 0, 0}, n);
    EXPECT_NEAR(target.depth(x, y), camera_.depth_of(at), 1e-5) << x << ", " << y;
  }
  // A corner pixel beside the quad keeps the clear value. In reversed depth 0 is the farthest, so
  // any surface drawn there would have raised it.
  EXPECT_EQ(target.depth(1, 1), 0.0f);
}

TEST_F(DepthPasses, PassFourteenDoesNothingNotEvenPrepare) {
  begin([&](ModelRenderer& r) { r.submit(model_, glm::mat4(1)); });
  FrameTarget target(gpu(), side, side);
  std::string error;
  ASSERT_TRUE(target.render_depth(renderer(), 14, camera_.view_projection(), DepthPassKind::shadow_map, 0,
                                  1.0f, error))
      << error;
  // No instance was prepared and the map still holds its clear value of 1, so the pass returned
  // before doing any work.
  EXPECT_EQ(renderer().memory_statistics().instances, 0u);
  EXPECT_TRUE(renderer().prepared_frame()->shadow_groups.empty());
  EXPECT_EQ(target.depth(side / 2, side / 2), 1.0f);
  // The same frame again with pass 13: now the instance is prepared and drawn. This shows that the
  // zero above came from the pass number and not from an empty frame.
  ASSERT_TRUE(target.render_depth(renderer(), 13, camera_.view_projection(), DepthPassKind::shadow_map, 0,
                                  1.0f, error))
      << error;
  EXPECT_EQ(renderer().memory_statistics().instances, 1u);
  EXPECT_EQ(drawn_in(13), 1u);
}

TEST_F(DepthPasses, OwnersAndPortalsChooseWhatEachPassDraws) {
  // Owner 12 is the lamp's own object; portal code 9 is the car beyond a doorway.
  begin([&](ModelRenderer& r) {
    // The calls after a submit change the instance just submitted, so their order decides the
    // case: the first instance gets owner 12, the second owner 5 and the third portal code 9.
    r.submit(model_, glm::mat4(1));
    r.set_last_instance_object(12);
    r.submit(model_, glm::translate(glm::mat4(1), glm::vec3(0.5f, 0, 0)));
    r.set_last_instance_object(5);
    r.submit(model_, glm::translate(glm::mat4(1), glm::vec3(-0.5f, 0, 0)));
    r.set_portal(9);
  });
  FrameTarget target(gpu(), side, side);
  std::string error;
  const std::string errors = testing::validation_errors(gpu(), [&] {
    // Three passes over the same frame: a shadow map that leaves out owner 12, one that leaves out
    // no owner, and the camera's pre-pass. An ASSERT that fails in here leaves only the lambda,
    // but it still marks the test as failed.
    ASSERT_TRUE(target.render_depth(renderer(), 6, camera_.view_projection(), DepthPassKind::shadow_map, 12,
                                    1.0f, error))
        << error;
    ASSERT_TRUE(target.render_depth(renderer(), 0, camera_.view_projection(), DepthPassKind::shadow_map, 0,
                                    1.0f, error))
        << error;
    ASSERT_TRUE(target.render_depth(renderer(), 4, camera_.view_projection(), DepthPassKind::camera_pre_pass,
                                    0, 0.0f, error))
        << error;
  });
  EXPECT_EQ(errors, "");
  const PreparedFrame& f = *renderer().prepared_frame();
  EXPECT_EQ(drawn_in(6), 1u);  // owner 12 left out, the portal instance casts no sun shadow
  // With no owner to leave out, the first two instances are drawn; the portal instance is still
  // missing.
  EXPECT_EQ(drawn_in(0), 2u);
  // Checked with ASSERT because the lines below index both draws. The pre-pass keeps all three
  // instances but puts the portal one into a draw of its own, marked by portal_round.
  ASSERT_EQ(f.depth_draws[4].size(), 2u);
  EXPECT_FALSE(f.depth_draws[4][0].portal_round);
  EXPECT_EQ(f.depth_draws[4][0].count, 2u);
  EXPECT_TRUE(f.depth_draws[4][1].portal_round);
  EXPECT_EQ(f.depth_draws[4][1].count, 1u);
  // Each pass writes its ids into its own region after the camera's.
  EXPECT_EQ(f.depth_draws[4][0].first, 4 * f.shadow_id_count + f.camera_ids.size());
}

}  // namespace
}  // namespace tarvelo::renderer
