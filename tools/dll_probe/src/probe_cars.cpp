/*
 * Finds a car's definition in the content and, for an engine, the cab it names. load_car yields
 * the file path that load_cab needs to resolve the cab.
 */
#include "probe_cars.h"

#include <tarvelo/formats/stock/repaint.h>

namespace tarvelo::tools::dll_probe {

ProbeCar load_car(const core::Vfs& vfs, std::string_view folder, std::string_view file, std::string& error) {
  ProbeCar car;
  // Existence alone picks the engine file; one that exists but does not parse is an error, with no
  // second try as a wagon.
  const bool engine = vfs.exists(formats::trainset_file_path(folder, file, true));
  car.file = formats::trainset_file_path(folder, file, engine);
  formats::WagonDefinition wagon = formats::load_rolling_stock_file(vfs, folder, file, engine);
  if (!wagon.error.empty()) {
    error = "car " + std::string(folder) + "/" + std::string(file) + ": " + wagon.error;
    return car;
  }
  car.wagon = std::make_unique<formats::WagonDefinition>(std::move(wagon));
  return car;
}

std::unique_ptr<formats::InteriorDetails> load_cab(const core::Vfs& vfs, const ProbeCar& car) {
  if (!car.wagon || !car.wagon->engine || car.wagon->engine->cabin.empty()) return nullptr;
  // The cabin name is relative to the folder of the car's file.
  const auto cab_path = car.file.parent().join(car.wagon->engine->cabin);
  if (!cab_path) return nullptr;
  const auto text = vfs.read(formats::find_repaint_file(vfs, *cab_path));
  if (!text) return nullptr;
  auto cab = std::make_unique<formats::InteriorDetails>(formats::parse_esd_interior(*text));
  return cab->error.empty() ? std::move(cab) : nullptr;
}

}  // namespace tarvelo::tools::dll_probe
