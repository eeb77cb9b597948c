/*
 * Decides for each loaded object whether it is drawn, casts only a shadow or is left out, and
 * records the model to use. A cache indexed like the objects spares repeated model lookups and
 * must be refreshed before classifying. Large scenes are cut into index ranges that run on a task
 * pool, small ones are done in place.
 */
#include "tarvelo/viewer/scenes/scene/scene_object_classifier.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/mat4x4.hpp>

#include "tarvelo/renderer/device/task_pool.h"
#include "tarvelo/renderer/models/render_model.h"
#include "tarvelo/renderer/terrain/route_streamer.h"

namespace tarvelo::viewer {

// Null entries mean "not looked up yet". A new generation or another object count clears every
// entry, because old pointers and positions may no longer fit; true reports such a clearing.
bool refresh_model_cache(std::vector<const renderer::RenderModel*>& cache, std::uint64_t& cache_generation,
                         std::uint64_t generation, std::size_t n) {
  if (generation == cache_generation && cache.size() == n) return false;
  cache.assign(n, nullptr);
  cache_generation = generation;
  return true;
}

// entries and cache must already reach up to last. A range writes only its own indexes, which is
// what lets several ranges run at once; find must then bear concurrent calls.
void classify_objects(const std::vector<renderer::LoadedObject>& objects, std::size_t first, std::size_t last,
                      const ClassifyView& view, const FindModel& find, std::vector<ObjectDrawEntry>& entries,
                      std::vector<const renderer::RenderModel*>& cache) {
  for (std::size_t i = first; i < last; ++i) {
    const renderer::LoadedObject& object = objects[i];
    const renderer::RenderModel* model = cache[i];
    // A failed lookup leaves null behind, so the next pass asks again and picks up a model that
    // arrives later.
    if (!model) cache[i] = model = find(object.model_path);
    entries[i] = {model, DrawMode::none};
    if (!model) continue;
    const std::array<float, 10> b = model->bounds();
    const glm::vec3 centre = glm::vec3(object.transform * glm::vec4(b[0], b[1], b[2], 1.0f));
    const float radius = b[3];
    if (!view.culling) {
      entries[i].mode = DrawMode::drawn;
      continue;
    }
    // Squared, to keep the root out of the loop; the same answer for any reach of 0 or more.
    const float dx = centre.x - view.eye.x, dz = centre.z - view.eye.z;
    const float reach = radius + object_draw_distance;
    // The negated test also rejects a NaN reach, and a negative one whose square would look valid.
    if (!(reach >= 0.0f) || dx * dx + dz * dz > reach * reach) continue;
    // Out of view, the sphere's nearest point decides: at distance 110 with radius 15 it is 95
    // away, so a shadow_reach of 100 keeps the shadow.
    if (renderer::sphere_in_frustum(view.planes, centre, radius))
      entries[i].mode = DrawMode::drawn;
    else if (view.shadow_reach > 0.0f && view.shadow_reach > glm::distance(view.eye, centre) - radius)
      entries[i].mode = DrawMode::shadow_only;
  }
}

std::size_t classify_all_objects(const std::vector<renderer::LoadedObject>& objects, const ClassifyView& view,
                                 const FindModel& find, std::vector<ObjectDrawEntry>& entries,
                                 std::vector<const renderer::RenderModel*>& cache, renderer::TaskPool* pool) {
  const std::size_t n = objects.size();
  if (!pool || n <= objects_per_task) {
    classify_objects(objects, 0, n, view, find, entries, cache);
    return 0;
  }
  std::vector<renderer::Task> batch;
  for (std::size_t first = 0; first < n; first += objects_per_task) {
    const std::size_t last = std::min(n, first + objects_per_task);
    // The range bounds are copied because they change with the loop; the rest is held by
    // reference, which the wait below keeps alive until all tasks end.
    batch.push_back([&, first, last] { classify_objects(objects, first, last, view, find, entries, cache); });
  }
  const std::size_t tasks = batch.size();
  pool->run(std::move(batch));
  pool->wait();
  return tasks;
}

std::size_t drawn_object_count(const std::vector<ObjectDrawEntry>& entries) {
  return std::size_t(std::count_if(entries.begin(), entries.end(),
                                   [](const ObjectDrawEntry& e) { return e.mode == DrawMode::drawn; }));
}

}  // namespace tarvelo::viewer
