/*
 * Answers with the counts of a car's shape details, reading them first if the car has none yet.
 * For that it fills a model library of its own with the one asset and lets the train model take
 * the details from it, turning both in a loop until the car is marked done or ten seconds have
 * passed. The details stay on the viewer's car, so a later request skips the load. The extents
 * come from the simulation's car at the same index.
 */
#include "cars/probe_details.h"

#include <chrono>
#include <thread>

#include "core/train_model.h"
#include "session/probe_fields.h"
#include "tarvelo/core/vfs.h"
#include "tarvelo/renderer/models/model_library.h"

namespace tarvelo::tools::train_probe {
namespace {

// The frames' models hold no shape, so the details are read through a library of their own
// whose models keep the parsed shape and nothing for a GPU.
renderer::RenderModel model_with_shape(const renderer::ModelRenderer&,
                                       const renderer::StreamedModelAsset& asset) {
  // The shape is copied into shared ownership, so the model does not depend on how long the asset
  // lives.
  auto impl = std::make_shared<renderer::RenderModel::Impl>();
  impl->path = asset.path;
  impl->watched_files = asset.watched_files();
  impl->animation = std::make_shared<formats::ShapeModel>(asset.shape);
  return renderer::RenderModel(impl);
}

}  // namespace

std::string details(ProbeContext& c, const Fields& f) {
  const auto index = f.size() == 3 ? read_u64(f[1]) : std::nullopt;
  const auto car_index = f.size() == 3 ? read_u64(f[2]) : std::nullopt;
  if (!index || !car_index) return "error usage: details I CAR";
  viewer::TrainModel& view = c.view;
  // The unit index is tested first, as the second test already reads that unit's cars.
  if (*index >= view.units.size() || *car_index >= view.units[*index].cars.size())
    return "error no car " + std::string(f[1]) + " " + std::string(f[2]);
  viewer::TrainModel::Unit& unit = view.units[*index];
  viewer::TrainModel::Car& car = unit.cars[*car_index];
  if (!car.details_done) {
    if (!view.route.vfs()) return "error no content";
    renderer::StreamedModelAsset asset =
        renderer::load_streamed_model_asset(*view.route.vfs(), car.shape_path, {}, nullptr, {});
    // The error is read before the asset is moved into the library, after which its contents can
    // no longer be relied on.
    if (!asset.error.empty()) return "error " + asset.error;
    renderer::ModelLibrary shapes(nullptr, view.route.vfs(), {});
    // Set before the asset goes in, so that the library already has this factory when it comes to
    // make the model.
    shapes.set_model_factory(model_with_shape);
    shapes.add_asset(std::move(asset));
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The library advances before the view looks into it. The deadline is tested after a pass, so
    // at least one is made, and the steady clock keeps it free of system time changes. The car is
    // held by reference, so the flag set through the view is seen here.
    for (;;) {
      shapes.update(1);
      view.load_exterior_details(shapes);
      if (car.details_done || std::chrono::steady_clock::now() > until) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (!car.details_done) return "details pending";
  }

  const viewer::CarShapeDetails& d = car.details;
  std::size_t on_body = 0, front = 0;
  for (const auto& wheel : d.wheels) on_body += wheel.on_body;
  for (const auto& bogie : d.bogies) front += bogie.front;
  std::string line = "details rail " + fixed3(car.rail_height) + " wheels " +
                     std::to_string(d.wheels.size()) + " onbody " + std::to_string(on_body) + " bogies " +
                     std::to_string(d.bogies.size()) + " front " + std::to_string(front) + " pantographs " +
                     std::to_string(d.pantographs.size()) + " frames " + std::to_string(d.pantograph_frames) +
                     " doors " + std::to_string(d.doors.size()) + " drags " + std::to_string(d.drags.size()) +
                     " extents ";
  const simulation::Train* train = unit.train.get();
  // The viewer's and the simulation's car lists are separate, so the index is tested again against
  // this one.
  if (!train || *car_index >= train->cars().size()) return line + "none";
  const std::array<float, 2>& extents = train->cars()[*car_index].bogie_offset;
  // One positive extent is enough for both to be printed: 0 and 7.5 gives two numbers, 0 and 0
  // gives "none".
  if (extents[0] <= 0 && extents[1] <= 0) return line + "none";
  return line + fixed3(extents[0]) + " " + fixed3(extents[1]);
}

}  // namespace tarvelo::tools::train_probe
