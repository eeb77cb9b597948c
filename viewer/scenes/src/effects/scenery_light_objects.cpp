/*
 * Lists the loaded objects whose models carry lights, in the form SceneryLights::update reads,
 * replacing whatever the list held before.
 */
#include <algorithm>

#include "tarvelo/renderer/models/model_library.h"
#include "tarvelo/renderer/models/render_model.h"
#include "tarvelo/renderer/terrain/route_streamer.h"
#include "tarvelo/viewer/scenes/effects/scenery_lights.h"

namespace tarvelo::viewer {

void collect_scenery_objects(const std::vector<renderer::LoadedObject>& objects,
                             const renderer::ModelLibrary& library, std::vector<SceneryObject>& out) {
  out.clear();
  for (size_t i = 0; i < objects.size(); ++i) {
    const renderer::LoadedObject& object = objects[i];
    if (object.model_path.text.empty()) continue;
    const renderer::RenderModel* model = library.find(object.model_path);
    if (!model || model->empty() || model->lights().empty()) continue;
    const std::array<float, 10> bounds = model->bounds();
    // The entry points at the model's own light list, so the model must outlive it. The last field
    // is the position in objects, not in out: skipped objects leave gaps in the numbering.
    out.push_back({{object.world_tile_x, object.world_tile_z, object.uid},
                   &model->lights(),
                   {bounds[0], bounds[1], bounds[2], bounds[3]},
                   object.transform,
                   std::uint32_t(i)});
  }
}

}  // namespace tarvelo::viewer
