// A car's cab view taken out of the per-car cache, or made, and the cab the engineer views: the
// driven one, or a second one whose former holder goes back to the cache.
#include "core/train_model.h"
#include "tarvelo/core/vfs.h"

namespace tarvelo::viewer {

std::unique_ptr<CabView> TrainModel::take_cab_view(std::size_t car) {
  if (units.empty() || car >= player_unit().cars.size()) return nullptr;
  const Car& c = player_unit().cars[car];
  if (!c.definition) return nullptr;
  if (auto it = cab_view_cache.find(c.id); it != cab_view_cache.end()) {
    std::unique_ptr<CabView> taken = std::move(it->second);
    cab_view_cache.erase(it);
    if (taken) return taken;
  }
  if (!vfs) return nullptr;
  return CabView::create(*vfs, *c.definition,
                         formats::trainset_file_path(c.folder, c.definition->name, true));
}

CabView* TrainModel::view_cab(std::size_t car) {
  if (units.empty() || car >= player_unit().cars.size()) return nullptr;
  const auto index = static_cast<std::int64_t>(car);
  // The second cab's holder before the change, unless it is the driven slot's car.
  const auto put_back_second = [&] {
    if (viewed_cab && viewed_car >= 0 && viewed_car != driven_car)
      replace_cab_view(static_cast<std::uint64_t>(viewed_car), std::move(viewed_cab));
    viewed_cab.reset();
  };
  if (index == driven_car) {
    put_back_second();
  } else if (index != viewed_car || !viewed_cab) {
    std::unique_ptr<CabView> taken = take_cab_view(car);
    if (!taken) return nullptr;
    put_back_second();
    viewed_cab = std::move(taken);
    model_requests.viewed_cab = {};
  }
  viewed_car = index;
  if (index != driven_car && viewed_cab &&
      (!viewed_cab->interior.switches.empty() || !viewed_cab->interior.displays.empty()))
    drive_car(car);
  return viewed_car == driven_car ? driven_cab.get() : viewed_cab.get();
}

}  // namespace tarvelo::viewer
