// Which world objects a frame draws: distance, frustum and shadow reach, and the same answer
// from the renderer's pool as from one thread.

#include <gtest/gtest.h>

#include <random>

#include <glm/gtc/matrix_transform.hpp>

#include "tarvelo/core/virtual_path.h"
#include "tarvelo/renderer/device/task_pool.h"
#include "tarvelo/renderer/models/render_model.h"
#include "tarvelo/renderer/terrain/route_streamer.h"
#include "tarvelo/viewer/scenes/scene/scene_object_classifier.h"
#include "tarvelo/viewer/shell/views/viewer_camera.h"

namespace tarvelo::viewer {
namespace {

using renderer::LoadedObject;
using renderer::RenderModel;

// Models with a bounding sphere and nothing on the GPU, found by path.
struct FakeModels {
  // The finder returns pointers to these two members, so tests can compare a result by address.
  // The finder also captures this object, which must therefore outlive every finder made from it.
  RenderModel small = sphere(2.0f), big = sphere(40.0f);
  static RenderModel sphere(float radius) {
    auto impl = std::make_shared<RenderModel::Impl>();
    impl->bounds = {0.0f, 0.0f, 0.0f, radius};
    return RenderModel(impl);
  }
  // A null result stands for a model that is not loaded; any name but the two known ones gives it.
  FindModel find() const {
    return [this](const core::VirtualPath& path) -> const RenderModel* {
      if (path.text == "small.s") return &small;
      if (path.text == "big.s") return &big;
      return nullptr;
    };
  }
};

// The transform is a pure translation, so the model's sphere keeps its radius and is centred on
// the given position.
LoadedObject object_at(const char* model, glm::vec3 position) {
  LoadedObject o;
  o.model_path = *core::VirtualPath::parse(model);
  o.transform = glm::translate(glm::mat4(1.0f), position);
  return o;
}

// A camera at the origin looking along -z, 60 degrees wide.
ClassifyView view_ahead(float shadow_reach = 0.0f) {
  ViewerCamera camera;
  camera.flying = true;
  camera.yaw = 0.0f;
  camera.pitch = 0.0f;
  ClassifyView v;
  v.eye = camera.eye();
  // The far plane lies at 5000 m, well past the 1800 m draw distance, so an object refused at 1803
  // m is refused by the distance and not by the frustum.
  v.planes =
      renderer::frustum_planes(reverse_depth_projection(1.0f, 1.0f, 0.1f, 5000.0f) * camera.view_matrix());
  v.shadow_reach = shadow_reach;
  return v;
}

// Runs the classifier once on construction and keeps all it wrote. Entries and cache need one slot
// per object beforehand, since results are stored at the object's own index; the null cache slots
// make the first run look up its models.
struct Classified {
  std::vector<ObjectDrawEntry> entries;
  std::vector<const RenderModel*> cache;
  std::size_t tasks = 0;
  Classified(const std::vector<LoadedObject>& objects, const ClassifyView& view, const FindModel& find,
             renderer::TaskPool* pool = nullptr)
      : entries(objects.size()), cache(objects.size()) {
    tasks = classify_all_objects(objects, view, find, entries, cache, pool);
  }
};

// The small sphere has a radius of 2 m, so its limit is 1802 m: 1799 passes and 1803 does not.
// Behind the camera, 30 m is inside the 100 m shadow reach and 300 m is not. The big sphere, 40 m
// in radius and centred 30 m behind, extends 10 m in front of the eye and is drawn.
TEST(SceneObjectClassifier, DistanceFrustumAndShadowReach) {
  const FakeModels models;
  const std::vector<LoadedObject> objects = {
      object_at("small.s", {0, 0, -1799}),  // within 1800 m plus its radius
      object_at("small.s", {0, 0, -1803}),  // beyond
      object_at("small.s", {0, 0, 30}),     // behind, within the shadow reach
      object_at("small.s", {0, 0, 300}),    // behind, beyond it
      object_at("missing.s", {0, 0, -10}),  // not loaded
      object_at("big.s", {0, 0, 30}),       // behind, but its sphere reaches into the view
  };
  const Classified run(objects, view_ahead(100.0f), models.find());
  const std::vector<DrawMode> expected = {DrawMode::drawn, DrawMode::none, DrawMode::shadow_only,
                                          DrawMode::none,  DrawMode::none, DrawMode::drawn};
  for (std::size_t i = 0; i < objects.size(); ++i) EXPECT_EQ(run.entries[i].mode, expected[i]) << i;
  EXPECT_EQ(run.entries[0].model, &models.small);
  EXPECT_EQ(run.cache[4], nullptr);
  // The shadow caster behind the camera is submitted but not counted as drawn.
  EXPECT_EQ(drawn_object_count(run.entries), 2u);

  ClassifyView no_culling = view_ahead();
  // Turning culling off lifts the distance limit along with the frustum test, so even the object
  // at 1803 m is drawn. The one without a model still has nothing to draw, which leaves 5 of 6.
  no_culling.culling = false;
  const Classified all(objects, no_culling, models.find());
  for (std::size_t i = 0; i < objects.size(); ++i)
    EXPECT_EQ(all.entries[i].mode, i == 4 ? DrawMode::none : DrawMode::drawn) << i;
  EXPECT_EQ(drawn_object_count(all.entries), 5u);
}

// The cache is tied to a generation number and a length. While both stay the same, the models
// found earlier are reused; when either changes, the refresh returns true and the slots are null
// again.
TEST(SceneObjectClassifier, AFoundModelIsKeptUntilTheListChanges) {
  const FakeModels models;
  const std::vector<LoadedObject> objects = {object_at("small.s", {0, 0, -10})};
  std::vector<ObjectDrawEntry> entries(1);
  std::vector<const RenderModel*> cache;
  // Starts at a value different from the 7 passed next, so the first refresh counts as a change
  // and gives the empty cache its one slot before anything is classified.
  std::uint64_t generation = ~std::uint64_t(0);
  EXPECT_TRUE(refresh_model_cache(cache, generation, 7, 1));
  int lookups = 0;
  const FindModel counting = [&](const core::VirtualPath& p) {
    ++lookups;
    return models.find()(p);
  };
  classify_objects(objects, 0, 1, view_ahead(), counting, entries, cache);
  EXPECT_FALSE(refresh_model_cache(cache, generation, 7, 1));
  classify_objects(objects, 0, 1, view_ahead(), counting, entries, cache);
  // Two classifications, one lookup: the second took the pointer from the cache.
  EXPECT_EQ(lookups, 1);
  EXPECT_TRUE(refresh_model_cache(cache, generation, 8, 1));  // a new tile set
  EXPECT_EQ(cache[0], nullptr);
  EXPECT_TRUE(refresh_model_cache(cache, generation, 8, 2));  // or another length
}

// Up to 512 objects are handled without the pool and report 0 tasks. One more makes 2 tasks, of
// 512 and 1, and 10000 objects make 20, since 10000 / 512 is 19.5 and the last task is a partial
// one.
TEST(SceneObjectClassifier, TasksOf512OnThePoolGiveTheSerialAnswer) {
  const FakeModels models;
  renderer::TaskPool pool(4);
  std::vector<LoadedObject> objects(512, object_at("small.s", {0, 0, -10}));
  EXPECT_EQ(Classified(objects, view_ahead(), models.find(), &pool).tasks, 0u);
  objects.push_back(objects.back());
  EXPECT_EQ(Classified(objects, view_ahead(), models.find(), &pool).tasks, 2u);

  // A fixed seed repeats the scene from run to run. Standard libraries may still turn the same
  // random bits into different floats, so the totals at the end are checked as lower bounds and
  // not as exact counts.
  std::mt19937 random(20261103);
  std::uniform_real_distribution<float> metres(-2500.0f, 2500.0f);
  const char* names[] = {"small.s", "big.s", "missing.s"};
  objects.clear();
  for (int i = 0; i < 10000; ++i)
    objects.push_back(
        object_at(names[random() % 3], {metres(random), metres(random) * 0.02f, metres(random)}));
  const Classified serial(objects, view_ahead(150.0f), models.find());
  const Classified pooled(objects, view_ahead(150.0f), models.find(), &pool);
  EXPECT_EQ(pooled.tasks, 20u);
  std::size_t drawn = 0, shadow = 0;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    ASSERT_EQ(serial.entries[i].mode, pooled.entries[i].mode) << i;
    ASSERT_EQ(serial.entries[i].model, pooled.entries[i].model) << i;
    drawn += serial.entries[i].mode == DrawMode::drawn;
    shadow += serial.entries[i].mode == DrawMode::shadow_only;
  }
  // Two runs that drew nothing would also agree, so these bounds make sure that the comparison
  // covered drawn objects and shadow casters.
  EXPECT_GT(drawn, 100u);
  EXPECT_GT(shadow, 0u);
}

}  // namespace
}  // namespace tarvelo::viewer
