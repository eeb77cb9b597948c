// A car's cab view taken out of the per-car cache, or made, and the cab the engineer views: the
// driven one, or a second one whose former holder goes back to the cache.
#include "core/train_model.h"
#include "tarvelo/core/vfs.h"

namespace tarvelo::viewer {

std::unique_ptr<CabView> TrainModel::take_cab_view(std::size_t car) {
  if (units.empty() || car >= player_unit().cars.size()) return nullptr;
  const Car& c = player_unit().cars[car];
  if (!c.definition) return nullptr;
  if (std::unique_ptr<CabView> taken = cabs.take_kept(c.id)) return taken;
  if (!route.vfs()) return nullptr;
  return CabView::create(*route.vfs(), *c.definition,
                         formats::trainset_file_path(c.folder, c.definition->name, true));
}

CabView* TrainModel::view_cab(std::size_t car) {
  if (units.empty() || car >= player_unit().cars.size()) return nullptr;
  const auto index = static_cast<std::int64_t>(car);
  // The second cab's holder before the change, unless it is the driven slot's car.
  if (index == cabs.driven_car()) {
    cabs.put_back_second(*this);
    cabs.view_car(index);
  } else if (index != cabs.viewed_car() || !cabs.second()) {
    std::unique_ptr<CabView> taken = take_cab_view(car);
    if (!taken) return nullptr;
    cabs.put_back_second(*this);
    cabs.view_second(std::move(taken), index);
    model_requests.forget_viewed_cab();
  }
  const CabView* second = cabs.second();
  if (index != cabs.driven_car() && second &&
      (!second->interior.switches.empty() || !second->interior.displays.empty()))
    drive_car(car);
  return cabs.viewed_car() == cabs.driven_car() ? cabs.driven() : cabs.second();
}

}  // namespace tarvelo::viewer
