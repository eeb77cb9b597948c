// The cab views' sound events, taken each frame and handed to their cars' queues.
#include "core/train_model.h"

namespace tarvelo::viewer {

void TrainModel::deliver_cab_events() {
  if (!units.empty()) {
    std::vector<Car>& cars = player_unit().cars;
    const auto hand = [&cars](CabView* cab, std::int64_t car) {
      if (!cab) return;
      const std::vector<std::uint32_t> codes = cab->take_events();
      if (car >= 0 && static_cast<std::uint64_t>(car) < cars.size())
        cars[static_cast<std::size_t>(car)].append_events(codes);
    };
    hand(driven_cab.get(), driven_car);
    if (viewed_cab.get() != driven_cab.get()) hand(viewed_cab.get(), viewed_car);
  }
  // A cached cab's car may have gone with its train: its events go nowhere.
  for (auto& [id, cab] : cab_view_cache) {
    if (!cab) continue;
    const std::vector<std::uint32_t> codes = cab->take_events();
    if (const auto where = find_car_by_id(id)) units[where->first].cars[where->second].append_events(codes);
  }
}

}  // namespace tarvelo::viewer
