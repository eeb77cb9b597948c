/*
 * Runs whole view updates on request and prints what they leave behind. Key requests gather names
 * in the context's shared input; update hands that input to its first frame and then empties it,
 * so keys must be sent before the update that is to see them. The camera and the model library
 * also live in the context between requests, and update passes both to the view.
 */
#include "driving/probe_frames.h"

#include <cstdio>
#include <limits>
#include <memory>

#include "core/train_model.h"
#include "session/probe_fields.h"
#include "tarvelo/viewer/train/frame/train_actions.h"

namespace tarvelo::tools::train_probe {

renderer::RenderModel model_without_gpu(const renderer::ModelRenderer&,
                                        const renderer::StreamedModelAsset& asset) {
  // Only the path and the watched files are set; the rest of the implementation keeps its
  // defaults, and the renderer argument is not used.
  auto impl = std::make_shared<renderer::RenderModel::Impl>();
  impl->path = asset.path;
  impl->watched_files = asset.watched_files();
  return renderer::RenderModel(impl);
}

std::string update(ProbeContext& c, const Fields& f) {
  viewer::TrainModel& view = c.view;
  renderer::ModelLibrary& models = c.models;
  viewer::SceneInput& keys = c.keys;
  const auto dt = f.size() == 3 ? read_number(f[1]) : std::nullopt;
  const auto frames = f.size() == 3 ? read_u64(f[2]) : std::nullopt;
  // A time of 0 is accepted, and so is a count of 0, which runs no view update.
  if (!dt || !frames || *dt < 0) return "error usage: update DT N";
  // Beyond a float's range a frame time is infinite, which the view takes as no time.
  const float frame_time = *dt > std::numeric_limits<float>::max() ? std::numeric_limits<float>::infinity()
                                                                   : static_cast<float>(*dt);
  for (std::uint64_t i = 0; i < *frames; ++i) {
    models.update(1);
    view.update(keys, c.camera, frame_time, models, nullptr);
    keys = viewer::SceneInput{};  // the keys reach the first frame only
  }
  // The library runs once more after the last frame: N = 3 gives four library updates and three
  // view updates, N = 0 gives one and none.
  models.update(1);
  return "updated fraction " + fixed3(view.step_fraction()) + " running " + fixed3(view.frame.running_time());
}

std::string key(ProbeContext& c, const Fields& f) {
  if (f.size() != 2) return "error usage: key NAME";
  const std::string_view name = f[1];
  // A train action's key for the next update's first frame.
  if (!viewer::train_action_named(name)) return "error no key " + std::string(name);
  // Names add up over several requests until an update with at least one frame clears them.
  c.keys.keys.ask(name);
  return "ok";
}

std::string handles(ProbeContext& c, const Fields& f) {
  if (f.size() != 1) return "error usage: handles";
  // These are the same handles that the driver request prints, so a change to one answer usually
  // belongs in the other too.
  if (!c.view.keyboard.handles()) return "handles none";
  const simulation::DriverHandles& h = *c.view.keyboard.handles();
  char independent[32];
  std::snprintf(independent, sizeof independent, "%.1f", static_cast<double>(h.independent));
  return "handles notches " + std::to_string(h.notch_count) + " notch " + std::to_string(h.notch) +
         " reverser " + std::to_string(h.reverser) + " valve " + std::to_string(h.valve_position) +
         " independent " + independent + " ep " + (h.ep_brake ? "1" : "0") + " sand " +
         (h.sanding ? "1" : "0");
}

std::string model_count(ProbeContext& c, const Fields& f) {
  if (f.size() != 1) return "error usage: models";
  return "models " + std::to_string(c.models.statistics().models);
}

std::string camera(ProbeContext& context, const Fields& f) {
  if (f.size() != 1) return "error usage: camera";
  const viewer::ViewerCamera& c = context.camera;
  // The position is the flying one even when the first flag is 0.
  return std::string("camera ") + (c.flying ? "1" : "0") + " " + fixed3(c.fly_position.x) + " " +
         fixed3(c.fly_position.y) + " " + fixed3(c.fly_position.z) + " " + fixed3(c.yaw) + " " +
         fixed3(c.pitch);
}

std::string position(ProbeContext& c, const Fields& f) {
  const viewer::TrainModel& view = c.view;
  const auto index = f.size() == 3 ? read_u64(f[1]) : std::nullopt;
  const auto car = f.size() == 3 ? read_u64(f[2]) : std::nullopt;
  if (!index || !car) return "error usage: position I CAR";
  // An index past the end and a car without a position both answer "position 0"; only a malformed
  // request is an error.
  if (*index >= view.units.size()) return "position 0";
  const std::optional<viewer::CarEnds> ends = view.car_position(view.units[*index], *car);
  if (!ends) return "position 0";
  std::string line = "position 1";
  // The order is front x, y, z, rear x, y, z, then the front and rear headings. The list needs a
  // single element type, so each value is widened to double.
  for (double v :
       {double{ends->front.x}, double{ends->front.y}, double{ends->front.z}, double{ends->rear.x},
        double{ends->rear.y}, double{ends->rear.z}, double{ends->front_heading}, double{ends->rear_heading}})
    line += " " + fixed3(v);
  return line;
}

}  // namespace tarvelo::tools::train_probe
