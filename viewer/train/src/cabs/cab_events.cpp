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
    hand(cabs.driven(), cabs.driven_car());
    if (cabs.second() != cabs.driven()) hand(cabs.second(), cabs.viewed_car());
  }
  // A cached cab's car may have gone with its train: its events go nowhere.
  for (const auto& [id, cab] : cabs.kept_cabs()) {
    if (!cab) continue;
    const std::vector<std::uint32_t> codes = cab->take_events();
    if (const auto where = find_car_by_id(id)) units[where->first].cars[where->second].append_events(codes);
  }
}

}  // namespace tarvelo::viewer
