// The cars' queues of sound events, which the train sounds take each frame.
#include "tarvelo/viewer/train/train_view.h"

namespace tarvelo::viewer {

void TrainView::queue_sound_event(std::uint32_t code, bool all_engines) {
  if (units.empty()) return;
  std::vector<Car>& cars = units[0].cars;
  for (std::size_t i = 0; i < cars.size(); ++i) {
    const bool driven = static_cast<std::int64_t>(i) == driven_car;
    const bool engine = cars[i].definition && cars[i].definition->engine;
    if (!driven && !(all_engines && engine)) continue;
    cars[i].pending_events.push_back(code);
    if (driven) cars[i].cab_events.push_back(code);
  }
}

void TrainView::drop_sound_events() {
  for (Unit& unit : units)
    for (Car& car : unit.cars) {
      car.pending_events.clear();
      car.cab_events.clear();
      car.track_events.clear();
      for (ActivitySound& sound : car.activity_sounds) sound.pending_triggers.clear();
    }
}

}  // namespace tarvelo::viewer
