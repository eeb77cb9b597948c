// What submission and preparation make of a frame: distance levels, kept models, pose Locals,
// the draw list with its instance ids, blended order, late entries and callbacks, the shadow
// groups, the instance chunks on the pool, the statistics text and the device's storage limits.

#include "gpu_errors.h"
#include "model_test_scene.h"

#include "tarvelo/renderer/device/task_pool.h"
#include "tarvelo/renderer/models/instance_pose.h"
#include "tarvelo/renderer/models/model_renderer.h"
#include "tarvelo/renderer/models/prepared_frame.h"

#include <glm/gtc/matrix_transform.hpp>

#include <gtest/gtest.h>

#include <cstring>

namespace tarvelo::renderer {
namespace {

using testing::Camera;
using testing::FrameTarget;
using testing::make_asset;
using testing::ShapeBuilder;
using testing::solid_image;
using testing::test_gpu;

// The clear colour has alpha 0, so an untouched pixel cannot pass for the opaque green that the
// small-device test expects at the centre.
constexpr WGPUColor clear{0, 0, 1, 0};

glm::mat4 at(float x, float y, float z) { return glm::translate(glm::mat4(1), glm::vec3(x, y, z)); }

// A limit still belongs to the level it starts or ends as tested here: 300 gives level 1, while
// 100.01 has just left level 0. Past the last limit the last level stays, so 1000.5 gives 2 and
// 5000 against the single limit 50 gives 0. An empty list also gives 0.
TEST(ModelFramePure, DistanceLevels) {
  const std::vector<float> three{100, 300, 1000};
  struct Case {
    std::vector<float> limits;
    float distance;
    uint32_t level;
  };
  for (const Case& c : {Case{three, 300, 1}, Case{three, 1000.5f, 2}, Case{three, 0, 0},
                        Case{three, 100.01f, 1}, Case{{50}, 5000, 0}, Case{{}, 10, 0}})
    EXPECT_EQ(distance_level(c.limits, c.distance), c.level) << c.distance;
}

TEST(ModelFramePure, PoseLocalsComputeEachNodeOnceEvenInACycle) {
  // Node 1 hangs below 0; 2 and 3 are each other's parents; 4's parent does not exist.
  const std::vector<glm::mat4> own{at(1, 0, 0), at(0, 2, 0), at(0, 0, 3), at(0, 0, 5), at(7, 0, 0)};
  // The entry already present must survive, which moves node i to locals[i + 1] and makes six
  // entries out of five nodes.
  std::vector<GpuLocal> locals{GpuLocal{}};  // what earlier instances left
  append_pose_locals(own, {-1, 0, 3, 2, 9}, locals);
  ASSERT_EQ(locals.size(), 6u);
  EXPECT_EQ(locals[1].matrix, own[0]);
  EXPECT_EQ(locals[2].matrix, own[0] * own[1]);
  // Node 2 names 3 as its parent and 3 names 2. The expected values are those of resolving 2
  // first: 3 is taken as a root, and 2 is then built on it.
  EXPECT_EQ(locals[3].matrix, own[3] * own[2]);  // the cycle is cut above 3
  EXPECT_EQ(locals[4].matrix, own[3]);
  // Parent 9 lies outside the five nodes, so node 4 counts as a root and keeps its own matrix.
  EXPECT_EQ(locals[5].matrix, own[4]);
  EXPECT_EQ(locals[2].normal, normal_matrix(own[0] * own[1]));
}

class ModelFrames : public testing::RendererTest {
 protected:
  // Dereferences without a check, so a test calls this only after prepare() or a whole
  // target.render().
  const PreparedFrame& frame() const { return *renderer_->prepared_frame(); }

  // Builds one quad for level 0 and one for each further entry of levels: {100, 300, 1000} makes
  // three, while an empty list or a single limit makes one. The image's alpha of 128 gives a
  // blended shader something to blend.
  RenderModel quad_model(const std::string& name, const std::string& shader = "TexDiff",
                         bool alpha_test = false, std::vector<float> levels = {}) {
    ShapeBuilder b;
    const int state = b.state(shader, b.image("t.ace"), -5, alpha_test);
    b.facing_quad(state, 0, -1, -1, 1, 1, 0);
    for (uint32_t level = 1; level < levels.size(); ++level)
      b.facing_quad(state, 0, -1, -1, 1, 1, 0, {0, 0, -1}, testing::white, level);
    // The move has to follow the loop above, which still reads levels.size().
    b.shape.lod_distances = std::move(levels);
    return create_render_model(*renderer_, make_asset(name, b.shape, {solid_image(4, {255, 255, 255, 128})}));
  }

  void begin(const Camera& camera = Camera{}) {
    // The frame receives the address of lighting_, not of a temporary, so the lighting is still
    // there when prepare() runs later in the test.
    renderer_->begin_frame({camera.view_projection(), camera.eye, &lighting_});
  }

  FrameLighting lighting_ = testing::plain_lighting();
};

TEST_F(ModelFrames, InstancesTakeTheLevelOfTheirDistance) {
  const RenderModel model = quad_model("ROUTES/TEST/SHAPES/levels.s", "TexDiff", false, {100, 300, 1000});
  ASSERT_EQ(model.impl()->level_lists.size(), 3u);
  begin();  // the eye at (0, 0, -10)
  // Seen from z = -10 the distances are 0, 300, 1000.5 and 5010, hence levels 0, 1, 2 and 2; the
  // last one is beyond every limit and is still submitted at the coarsest level.
  for (float z : {-10.0f, 290.0f, 990.5f, 5000.0f}) renderer().submit(model, at(0, 0, z));
  renderer().prepare();
  std::vector<uint32_t> levels;
  for (const FrameCandidate& c : frame().candidates) levels.push_back(c.primitive->level);
  EXPECT_EQ(levels, (std::vector<uint32_t>{0, 1, 2, 2}));
}

TEST_F(ModelFrames, ConsecutiveInstancesOfAModelKeepItOnce) {
  const RenderModel a = quad_model("ROUTES/TEST/SHAPES/a.s"), b = quad_model("ROUTES/TEST/SHAPES/b.s");
  begin();
  for (int i = 0; i < 3; ++i) renderer().submit(a, glm::mat4(1));
  // One reference is the test's own model and one is the frame's, although the model was submitted
  // three times.
  EXPECT_EQ(a.impl().use_count(), 2);
  begin();
  for (const RenderModel* m : {&a, &b, &a}) renderer().submit(*m, glm::mat4(1));
  // Only neighbours in the submission order share a reference. With b in between, a is kept twice,
  // which makes 1 + 2 = 3.
  EXPECT_EQ(a.impl().use_count(), 3);
  begin();
  // Beginning a frame drops the models kept by the one before, so only the test's own reference is
  // left.
  EXPECT_EQ(a.impl().use_count(), 1);
}

TEST_F(ModelFrames, IdenticalPrimitivesMergeWithTheirIdsInSubmissionOrder) {
  const RenderModel model = quad_model("ROUTES/TEST/SHAPES/three.s");
  begin();
  for (float x : {-2.0f, 0.0f, 2.0f}) renderer().submit(model, at(x, 0, 0));
  // With no matrices in the pose, this instance can join the draw of the plain ones, and its
  // locals index below is -1.
  renderer().submit_posed(model, at(0, 2, 0), {});  // an empty pose: no Locals
  renderer().prepare();
  ASSERT_EQ(frame().draw_list.size(), 1u);
  EXPECT_EQ(frame().draw_list[0].instance_count, 4u);
  // The first number of each pair is the index into gpu_instances, here running in submission
  // order.
  EXPECT_EQ(frame().camera_ids, (std::vector<glm::uvec2>{{0, 0}, {1, 0}, {2, 0}, {3, 0}}));
  EXPECT_EQ(frame().gpu_instances[3].locals, -1);
  // A second prepare in the frame changes nothing.
  renderer().submit(model, at(4, 0, 0));
  renderer().prepare();
  // The fifth submission came after the frame was prepared, so both the draw list and the
  // statistics stay at four.
  EXPECT_EQ(frame().draw_list[0].instance_count, 4u);
  EXPECT_EQ(renderer().memory_statistics().instances, 4u);
}

TEST_F(ModelFrames, BlendedDrawsGoFarthestFirstAndKeepSubmissionOrderOnTies) {
  renderer().set_shading_path(1);
  const RenderModel glass = quad_model("ROUTES/TEST/SHAPES/glass.s", "BlendATex");
  const Camera camera;
  begin(camera);
  renderer().submit(glass, at(0, 0, -8));   // squared distance 4
  renderer().submit(glass, at(3, 0, -10));  // 9
  renderer().submit(glass, at(0, 0, -7));   // 9
  renderer().prepare();
  // Consecutive singles of one primitive extend one entry; its ids keep the sorted order.
  std::vector<uint32_t> order;
  // Reads the ids through the entries' ranges, so the check holds however many entries the sorted
  // instances were gathered into.
  for (const DrawListEntry& e : frame().draw_list) {
    EXPECT_TRUE(e.blended && e.after_opaque);
    for (uint32_t i = 0; i < e.instance_count; ++i)
      order.push_back(frame().camera_ids[e.first_instance + i].x);
  }
  // Instances 1 and 2 tie at 9 and keep their submission order; instance 0 at 4 is nearest and
  // comes last.
  EXPECT_EQ(order, (std::vector<uint32_t>{1, 2, 0}));
}

TEST_F(ModelFrames, LateEntriesAreNeverMergedAndComeAfterTheLateCallback) {
  // Without multi-draw each draw list entry costs one command, which lets the callbacks below tell
  // their place in the frame by the command count.
  renderer().set_multi_draw(false);
  const RenderModel model = quad_model("ROUTES/TEST/SHAPES/cab.s"),
                    other = quad_model("ROUTES/TEST/SHAPES/o.s");
  FrameTarget target(gpu(), 32, 32);
  std::vector<std::string> calls;
  auto note = [&](const char* what) {
    // The returned callback runs after note() has returned, so it takes its own copy of what; the
    // test's locals outlive it and are held by reference.
    return [&, what] {
      calls.push_back(std::string(what) + " after " +
                      std::to_string(renderer().memory_statistics().commands_issued));
    };
  };
  std::string error;
  ASSERT_TRUE(target.render(
      renderer(), Camera{}, lighting_,
      [&](ModelRenderer& r) {
        r.submit(model, glm::mat4(1));
        for (const RenderModel* m : {&model, &other, &model})
          r.submit_with_parts(*m, at(0, 0, -1), {}, {}, 1);
      },
      clear, error, note("after-opaque"), note("late")))
      << error;
  // Grouped, the two late instances of one model would share an entry; they keep their order.
  ASSERT_EQ(frame().draw_list.size(), 4u);
  // Entry 0 is the one ordinary submission; the three late ones follow in the order model, other,
  // model.
  for (size_t i = 1; i < 4; ++i)
    EXPECT_TRUE(frame().draw_list[i].late && frame().draw_list[i].instance_count == 1);
  EXPECT_EQ(frame().draw_list[3].model, model.impl().get());
  // Both callbacks see just the opaque command. The three late draws come afterwards and bring the
  // total to 4.
  EXPECT_EQ(calls, (std::vector<std::string>{"after-opaque after 1", "late after 1"}));
  EXPECT_EQ(renderer().memory_statistics().commands_issued, 4u);

  // An empty frame still calls both, once each and in order.
  calls.clear();
  ASSERT_TRUE(
      target.render(renderer(), Camera{}, lighting_, {}, clear, error, note("after-opaque"), note("late")))
      << error;
  // The count of 0 also shows that issued commands are counted per frame and not carried over from
  // the previous one.
  EXPECT_EQ(calls, (std::vector<std::string>{"after-opaque after 0", "late after 0"}));
}

TEST_F(ModelFrames, ShadowGroupsAreBuiltInTheExperimentalPathOnly) {
  const RenderModel model = quad_model("ROUTES/TEST/SHAPES/mast.s");
  for (int path : {0, 1}) {
    renderer().set_shading_path(path);
    begin();
    renderer().submit(model, glm::mat4(1));
    // A marked instance casts a shadow without being drawn for the camera, so it enters the shadow
    // groups but not the candidates.
    renderer().submit_marked(model, at(2, 0, 0));
    renderer().prepare();
    EXPECT_EQ(frame().candidates.size(), 1u) << path;  // the shadow-only one is never in the camera's passes
    if (path == 0) {
      EXPECT_TRUE(frame().shadow_groups.empty());
      continue;
    }
    // Both instances use the same model, yet the shadow-only flag keeps them in separate groups.
    ASSERT_EQ(frame().shadow_groups.size(), 2u);
    EXPECT_FALSE(frame().shadow_groups[0].shadow_only);
    EXPECT_TRUE(frame().shadow_groups[1].shadow_only);
    EXPECT_EQ(frame().shadow_instances, (std::vector<uint32_t>{0, 1}));
    EXPECT_EQ(frame().shadow_id_count, 2u);
  }
}

TEST_F(ModelFrames, GpuInstancesAreWrittenInChunksOfAThousandAndTwentyFourOnThePool) {
  const RenderModel model = quad_model("ROUTES/TEST/SHAPES/many.s");
  TaskPool pool(2);
  std::vector<GpuInstance> inline_written;
  for (TaskPool* used : {static_cast<TaskPool*>(nullptr), &pool}) {
    renderer().set_task_pool(used);
    // 1024 instances fill exactly one chunk and are written inline, which counts as 0 chunks. One
    // more makes 1024 + 1, two chunks, but only when there is a pool.
    for (auto [count, chunks] : {std::pair{1024, 0u}, {1025, used ? 2u : 0u}}) {
      begin();
      // Each index gets its own position, so a chunk written to the wrong place would show:
      // instance 1024 stands at (24, 25, 0).
      for (int i = 0; i < count; ++i) renderer().submit(model, at(float(i % 40), float(i / 40), 0));
      renderer().prepare();
      EXPECT_EQ(frame().instance_chunks, chunks) << count;
      ASSERT_EQ(frame().gpu_instances.size(), size_t(count));
    }
    if (!used) {
      // The inner loop ends with the count of 1025, so this keeps the larger frame, the one that
      // the pool splits.
      inline_written = frame().gpu_instances;
    } else {
      EXPECT_EQ(std::memcmp(inline_written.data(), frame().gpu_instances.data(), 1025 * sizeof(GpuInstance)),
                0);
    }
  }
  // The pool is local to this test, so the renderer must let go of the pointer before the pool is
  // destroyed.
  renderer().set_task_pool(nullptr);
}

TEST_F(ModelFrames, StatisticsTextSummarisesTheDrawList) {
  const RenderModel model = quad_model("ROUTES/TEST/SHAPES/stats.s");
  FrameTarget target(gpu(), 32, 32);
  std::string error;
  ASSERT_TRUE(target.render(
      renderer(), Camera{}, lighting_,
      [&](ModelRenderer& r) {
        for (float x : {-2.0f, 0.0f, 2.0f}) r.submit(model, at(x, 0, 0));
      },
      clear, error))
      << error;
  // Three instances of one model merge into one call, so no call counts as being of one instance.
  const std::string summary =
      "draw calls: 1 from 1 models, 0 of one instance; 1 commands issued (multi-draw on)\n"
      "  switches: 1 pipelines, 1 models, 1 bindings; 1 if a binding were per model and texture; 0 "
      "translucent "
      "calls; 0 node matrices of animated instances (0 KB a frame)\n"
      "  nearest level: 1 parts in these models, 1 materials\n";
  EXPECT_EQ(renderer().statistics_text(0), summary);
  // The argument limits the lines per model that follow the summary; 0 above leaves them out
  // altogether.
  EXPECT_EQ(renderer().statistics_text(25),
            summary +
                "  1 calls, 3 instances, 0 single, 0 translucent; nearest level 1 parts, 1 materials: "
                "ROUTES/TEST/SHAPES/stats.s\n");
  const ModelRenderer::MemoryStatistics s = renderer().memory_statistics();
  EXPECT_EQ(s.instances, 3u);
  EXPECT_EQ(s.candidates, 3u);
  EXPECT_EQ(s.draw_entries, 1u);
}

TEST(ModelFramesOnASmallDevice, StorageBeyondTheDeviceLimitPrintsOnceAndTheFrameStillDraws) {
  // A storage binding of 256 instances: the frame's 300 need more.
  GpuDevice small =
      testing::device_with(test_gpu(), {WGPUFeatureName_IndirectFirstInstance}, 256 * sizeof(GpuInstance));
  ASSERT_NE(small.device, nullptr);
  ModelRenderer renderer(small.device, WGPUTextureFormat_RGBA8Unorm);
  ASSERT_TRUE(renderer.is_ready());
  ShapeBuilder b;
  b.facing_quad(b.state("Tex", b.image("t.ace"), -5), 0, -1, -1, 1, 1, 0);
  const RenderModel model = create_render_model(
      renderer, make_asset("ROUTES/TEST/SHAPES/small.s", b.shape, {solid_image(4, {0, 255, 0, 255})}));
  ASSERT_FALSE(model.empty());
  FrameTarget target(small, 32, 32);
  std::string error, printed;
  const std::string errors = testing::validation_errors(small, [&] {
    // Two frames go over the limit, but printed gathers the output of both and must hold the
    // message once.
    for (int frame = 0; frame < 2; ++frame) {
      ::testing::internal::CaptureStdout();
      ASSERT_TRUE(target.render(
          renderer, Camera{}, testing::plain_lighting(),
          [&](ModelRenderer& r) {
            for (int i = 0; i < 300; ++i) r.submit(model, glm::mat4(1));
          },
          clear, error))
          << error;
      printed += ::testing::internal::GetCapturedStdout();
    }
  });
  // Cutting the frame down to the limit must leave nothing for the device to reject.
  EXPECT_EQ(errors, "");
  EXPECT_EQ(
      printed,
      "model renderer: a frame of 300 instances, 0 instance ids and 0 node matrices needs more than the "
      "device's storage buffer limit of 36864 bytes; what does not fit is not drawn\n");
  // All instances stand at the same place, so the 256 that fit still cover the centre pixel.
  EXPECT_EQ(target.pixel(16, 16), (testing::Rgba{0, 255, 0, 255}));
  EXPECT_EQ(renderer.memory_statistics().instances, 256u);
}

}  // namespace
}  // namespace tarvelo::renderer
