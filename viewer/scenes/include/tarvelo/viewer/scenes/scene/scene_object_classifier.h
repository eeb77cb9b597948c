#pragma once
// Which world objects of the streamer's list the frame draws: in view, as shadow casters only, or
// not at all. Above 512 objects the work is cut into tasks of 512 for the renderer's pool.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include <glm/vec3.hpp>

#include "tarvelo/renderer/models/frustum.h"

namespace tarvelo::core {
class VirtualPath;
}  // namespace tarvelo::core

namespace tarvelo::renderer {
class RenderModel;
class TaskPool;
struct LoadedObject;
}  // namespace tarvelo::renderer

namespace tarvelo::viewer {

inline constexpr float object_draw_distance = 1800.0f;
inline constexpr std::size_t objects_per_task = 512;

enum class DrawMode : std::uint8_t { none = 0, drawn = 1, shadow_only = 2 };

struct ObjectDrawEntry {
  const renderer::RenderModel* model = nullptr;
  DrawMode mode = DrawMode::none;
};

struct ClassifyView {
  glm::vec3 eye{0.0f};
  renderer::FrustumPlanes planes{};
  bool culling = true;
  float shadow_reach = 0.0f;
};

// Looks a model up without starting a load; null while it is not loaded.
using FindModel = std::function<const renderer::RenderModel*(const core::VirtualPath&)>;

// The cache belongs to one object list: a new generation or length empties it. True when it did.
bool refresh_model_cache(std::vector<const renderer::RenderModel*>& cache, std::uint64_t& cache_generation,
                         std::uint64_t generation, std::size_t n);

// Classifies objects [first, last); entries and cache must hold the whole list. Reads only the
// objects, the view and the lookup, so ranges may run on different threads.
void classify_objects(const std::vector<renderer::LoadedObject>& objects, std::size_t first, std::size_t last,
                      const ClassifyView& view, const FindModel& find, std::vector<ObjectDrawEntry>& entries,
                      std::vector<const renderer::RenderModel*>& cache);

// The whole list: on the pool above 512 objects, else here. Returns the number of tasks run on
// the pool (0 when it ran here).
std::size_t classify_all_objects(const std::vector<renderer::LoadedObject>& objects, const ClassifyView& view,
                                 const FindModel& find, std::vector<ObjectDrawEntry>& entries,
                                 std::vector<const renderer::RenderModel*>& cache, renderer::TaskPool* pool);

// The objects drawn in view; shadow casters outside it do not count.
std::size_t drawn_object_count(const std::vector<ObjectDrawEntry>& entries);

}  // namespace tarvelo::viewer
