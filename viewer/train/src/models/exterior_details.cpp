// The parts of the cars' shapes and their exterior details, read once per car as soon as its
// model has arrived.
#include <iostream>

#include "core/train_model.h"
#include "tarvelo/core/utf8.h"
#include "tarvelo/core/vfs.h"
#include "tarvelo/formats/stock/exterior_details.h"
#include "tarvelo/formats/stock/repaint.h"
#include "tarvelo/renderer/models/model_library.h"
#include "tarvelo/viewer/train/models/car_shape_reading.h"

namespace tarvelo::viewer {
namespace {

// The details of the car model's shape description; none when it or the repaint that names its
// shape cannot be read.
std::shared_ptr<const formats::ExteriorDetails> exterior_of(const core::Vfs* vfs,
                                                            const core::VirtualPath& model) {
  if (!vfs) return nullptr;
  if (core::to_lower_utf8(model.extension()) == ".repaint" && !vfs->read(model)) return nullptr;
  const std::optional<std::string> text = vfs->read(formats::find_repaint_file(*vfs, model));
  if (!text) return nullptr;
  return std::make_shared<const formats::ExteriorDetails>(formats::parse_esd_exterior_details(*text));
}

}  // namespace

void TrainModel::load_exterior_details(renderer::ModelLibrary& models) {
  for (Unit& unit : units)
    for (std::size_t k = 0; k < unit.cars.size(); ++k) {
      Car& car = unit.cars[k];
      if (car.details_done || car.shape_path.key.empty()) continue;
      const renderer::RenderModel* model = models.find(car.shape_path);
      const std::shared_ptr<const formats::ShapeModel> shape = model ? model->shape() : nullptr;
      if (!shape) continue;  // tried again next frame
      car.details_done = true;

      const float radius = car.definition ? car.definition->wheel_radius : 0.0f;
      const CarShapeReading reading =
          read_car_shape(*shape, model->animation_info().first, radius, car.flipped, car.details);
      if (reading.renumbered)
        std::cout << "pantographs of " << car.shape_path.text << ": named 1 is " << (*reading.renumbered)[0]
                  << ", named 2 is " << (*reading.renumbered)[1] << " (by where they stand, as RTS)"
                  << std::endl;
      read_car_exterior(*shape, exterior_of(route.vfs().get(), car.shape_path), car.details);
      car.rail_height = reading.rail_height;
      if (reading.bogie_distances && unit.train)
        unit.train->set_car_extents(k, (*reading.bogie_distances)[0], (*reading.bogie_distances)[1]);
    }
}

}  // namespace tarvelo::viewer
