// Choosing with the mouse ray, the chosen object, its outline, the camera move and the report.

#include "tarvelo/viewer/panels/inspector.h"

#include "tarvelo/formats/world/world_tile.h"
#include "tarvelo/renderer/models/model_library.h"
#include "tarvelo/viewer/train/train_view.h"

#include <glm/geometric.hpp>
#include <glm/matrix.hpp>

#include <cmath>
#include <limits>

namespace tarvelo::viewer {

// Slab test in the model's own space: the ray is moved by the inverse matrix and clipped against
// the box on each axis in turn. In bounds, 3 is the radius, 4 to 6 the low corner and 7 to 9 the
// high corner. A radius that is not above zero, NaN included, means no box and no hit.
RayBoxHit ray_box_hit(const glm::vec3& origin, const glm::vec3& direction, const glm::mat4& model,
                      const std::array<float, 10>& bounds) {
  RayBoxHit hit;
  if (!(bounds[3] > 0.0f)) return hit;
  const glm::mat4 inverse = glm::inverse(model);
  const glm::vec3 o(inverse * glm::vec4(origin, 1.0f));
  // The direction has w = 0, so translation leaves it alone. It is not normalised again: t then
  // means the same along the ray in the world, and hits on models of different scale can be
  // compared.
  const glm::vec3 d(inverse * glm::vec4(direction, 0.0f));
  float near = 0.0f;
  float far = std::numeric_limits<float>::max();
  bool inside = true;
  for (int axis = 0; axis < 3; ++axis) {
    const float low = bounds[4 + axis];
    const float high = bounds[7 + axis];
    if (o[axis] < low || o[axis] > high) inside = false;
    // A ray parallel to this pair of faces would divide by almost zero. It misses if it starts
    // outside the slab; otherwise this axis sets no limit.
    if (std::fabs(d[axis]) < 1e-9f) {
      if (o[axis] < low || o[axis] > high) return hit;
      continue;
    }
    float t1 = (low - o[axis]) / d[axis];
    float t2 = (high - o[axis]) / d[axis];
    if (t1 > t2) std::swap(t1, t2);
    // The ray is in the box where the spans of all axes overlap. Spans of 2..6 and 4..9 leave
    // 4..6; 2..3 and 4..9 leave nothing, a miss.
    near = std::max(near, t1);
    far = std::min(far, t2);
    if (near > far) return hit;
  }
  if (far < 0.0f) return hit;
  hit.hit = true;
  hit.inside = inside;
  // From inside there is no entry point ahead, so the distance is the one to the exit.
  hit.distance = inside ? far : near;
  return hit;
}

const renderer::RenderModel* Inspector::loaded_model(const Context& context,
                                                     const core::VirtualPath& shape) const {
  if (!context.models || shape.text.empty()) return nullptr;
  return context.models->find(shape);
}

// Tests every loaded world object and every placed car, and changes the selection only when
// something is hit, so a click on empty space keeps the old choice. The tree is then asked to
// scroll to the new one.
void Inspector::choose_at(const glm::vec3& origin, const glm::vec3& direction, const Context& context) {
  if (!context.models) return;
  std::optional<RayBoxHit> best;
  Selection chosen;
  auto consider = [&](const RayBoxHit& hit, const Selection& what) {
    if (!hit.hit) return;
    // A box seen from outside beats any box the ray starts in, whatever the distances; otherwise a
    // large box around the camera would catch clicks meant for things within it. Among equals the
    // nearer wins, and on a tie the first one tested.
    const bool better = !best || (best->inside && !hit.inside) ||
                        (best->inside == hit.inside && hit.distance < best->distance);
    if (!better) return;
    best = hit;
    chosen = what;
  };
  if (context.world_objects) {
    for (const renderer::LoadedObject& object : *context.world_objects) {
      const renderer::RenderModel* model = loaded_model(context, object.model_path);
      if (!model) continue;
      Selection what;
      what.kind = 1;
      what.tile_x = object.world_tile_x;
      what.tile_z = object.world_tile_z;
      what.uid = static_cast<std::uint32_t>(object.uid);
      consider(ray_box_hit(origin, direction, object.transform, model->bounds()), what);
    }
  }
  if (context.trains) {
    for (const TrainSummary& train : context.trains->train_summaries()) {
      for (const CarFile& car : context.trains->car_files(train.id)) {
        if (!car.placed) continue;
        const renderer::RenderModel* model = loaded_model(context, car.shape);
        if (!model) continue;
        Selection what;
        what.kind = 2;
        what.train = train.id;
        what.car = car.index;
        consider(ray_box_hit(origin, direction, car.model, model->bounds()), what);
      }
    }
  }
  if (!best) return;
  selection = chosen;
  scroll_to_selection = true;
}

// Looks the selection up again by tile and UiD, or by train and car number, so an object that has
// since been unloaded gives nullopt. For a world object the result holds a pointer into
// context.world_objects and must not outlive that list's contents.
std::optional<Inspector::Chosen> Inspector::chosen_object(const Context& context) const {
  if (selection.kind == 1) {
    if (!context.world_objects) return std::nullopt;
    for (const renderer::LoadedObject& object : *context.world_objects) {
      if (static_cast<std::uint32_t>(object.uid) != selection.uid ||
          object.world_tile_x != selection.tile_x || object.world_tile_z != selection.tile_z)
        continue;
      return Chosen{object.model_path, object.transform, std::string(object.model_path.file_name()), &object};
    }
    return std::nullopt;
  }
  if (selection.kind == 2 && context.trains) {
    const std::vector<CarFile> cars = context.trains->car_files(selection.train);
    // The car number is used as a position in the current list, which may have become shorter
    // since the choice. A car that is not placed gets the identity matrix.
    if (selection.car >= cars.size()) return std::nullopt;
    const CarFile& car = cars[selection.car];
    return Chosen{car.shape, car.placed ? car.model : glm::mat4(1.0f), car.name, nullptr};
  }
  return std::nullopt;
}

void Inspector::outline_pick(const Context& context, std::vector<renderer::WorldLine>& lines) const {
  if (!open || !context.models) return;
  const std::optional<Chosen> chosen = chosen_object(context);
  if (!chosen) return;
  const renderer::RenderModel* model = loaded_model(context, chosen->shape);
  if (!model) return;
  const std::array<float, 10> b = model->bounds();
  if (!(b[3] > 0.0f)) return;
  std::array<glm::vec3, 8> corners;
  for (int i = 0; i < 8; ++i) {
    // Each bit of i picks the low or high side of one axis, x first: corner 5 is binary 101, so
    // high x, low y, high z. The edges below join corners whose numbers differ in one bit.
    const glm::vec3 local((i & 1) ? b[7] : b[4], (i & 2) ? b[8] : b[5], (i & 4) ? b[9] : b[6]);
    corners[i] = glm::vec3(chosen->model * glm::vec4(local, 1.0f));
  }
  static constexpr int edges[12][2] = {{0, 1}, {2, 3}, {4, 5}, {6, 7}, {0, 2}, {1, 3},
                                       {4, 6}, {5, 7}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
  for (const auto& e : edges) lines.push_back({corners[e[0]], corners[e[1]], {255, 224, 32, 255}, 2.5f});
}

// Only files a request in camera_request; the camera is not moved here. Without a loaded model the
// box is all zeros, so the target is the object's origin.
void Inspector::go_to(const Context& context) {
  if (!context.models) return;
  const std::optional<Chosen> chosen = chosen_object(context);
  if (!chosen) return;
  const renderer::RenderModel* model = loaded_model(context, chosen->shape);
  const std::array<float, 10> b = model ? model->bounds() : std::array<float, 10>{};
  const glm::vec3 target(chosen->model * glm::vec4(b[0], b[1], b[2], 1.0f));
  // The length of the matrix's x axis stands for the scale of the whole model.
  const float scale = glm::length(glm::vec3(chosen->model[0]));
  // The distance grows with the scaled radius: 10 gives 10 * 1.6 + 4 = 20. Radii under 2 count as
  // 2, so the eye never comes nearer than 7.2.
  const float distance = std::max(2.0f, scale * b[3]) * 1.6f + 4.0f;
  camera_request.eye = target + glm::normalize(glm::vec3(1.0f, 0.55f, 1.0f)) * distance;
  camera_request.target = target;
  camera_request.pending = true;
}

// Builds one line of untranslated text, such as "open, object a.s (path), ...". The counts of
// primitives and of those with light -8 are added only when the model is loaded.
std::string Inspector::describe_pick(const Context& context) const {
  std::string text = open ? "open" : "shut";
  const std::optional<Chosen> chosen = chosen_object(context);
  if (!chosen) return text + ", nothing chosen";
  text += chosen->world_object ? ", object " : ", car ";
  text += chosen->name + " (" + chosen->shape.text + ")";
  if (chosen->world_object)
    text += ", " + std::string(formats::world_object_kind_name(chosen->world_object->kind)) + " UiD " +
            std::to_string(selection.uid);
  if (const renderer::RenderModel* model = loaded_model(context, chosen->shape)) {
    std::size_t fullbright = 0;
    for (const auto& p : model->primitives())
      if (p.light_material == -8) ++fullbright;
    text += ", " + std::to_string(model->primitives().size()) + " primitive states (" +
            std::to_string(fullbright) + " FullBright)";
  }
  return text;
}

}  // namespace tarvelo::viewer
