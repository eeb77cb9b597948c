// The cars' queues of sound events, which the train sounds take each frame.
#include <algorithm>

#include "core/train_model.h"
#include "sounds/train_sounds.h"

namespace tarvelo::viewer {

void ViewCar::append_events(std::span<const std::uint32_t> codes) {
  if (codes.empty()) return;
  pending_events.insert(pending_events.end(), codes.begin(), codes.end());
  cab_events.insert(cab_events.end(), codes.begin(), codes.end());
  std::size_t groups = aux_events.size();
  for (const AuxSoundEntry& entry : aux_sound_entries)
    groups = std::max<std::size_t>(groups, std::size_t{entry.index} + 1);
  aux_events.resize(groups);
  for (std::vector<std::uint32_t>& list : aux_events) list.insert(list.end(), codes.begin(), codes.end());
}

void TrainModel::queue_sound_event(std::uint32_t code, bool all_engines) {
  if (units.empty()) return;
  std::vector<Car>& cars = player_unit().cars;
  for (std::size_t i = 0; i < cars.size(); ++i) {
    const bool driven = static_cast<std::int64_t>(i) == cabs.driven_car();
    const bool engine = cars[i].definition && cars[i].definition->engine;
    if (!driven && !(all_engines && engine)) continue;
    cars[i].pending_events.push_back(code);
    if (driven) cars[i].cab_events.push_back(code);
  }
}

void TrainSounds::drop_events(TrainModel& model) {
  // Without an engine nothing plays, so the sources of cars that left are let go at once.
  retired_sources_.clear();
  for (ViewUnit& unit : model.units)
    for (ViewCar& car : unit.cars) {
      car.pending_events.clear();
      car.cab_events.clear();
      car.track_events.clear();
      for (std::vector<std::uint32_t>& list : car.aux_events) list.clear();
      for (ActivitySound& sound : car.activity_sounds) sound.pending_triggers.clear();
    }
}

}  // namespace tarvelo::viewer
