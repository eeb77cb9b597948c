// What the server says of the cars of other players' trains, and what it hears of ours.
#include <algorithm>
#include <utility>

#include "core/train_model.h"

namespace tarvelo::viewer {
namespace {

// Every remote Unit of the train that has the car; a car index beyond the train is no car.
template <typename F>
void for_remote_car(std::vector<ViewUnit>& units, std::uint64_t train, std::uint64_t car, F&& f) {
  for (ViewUnit& unit : units)
    if (unit.remote && unit.train && unit.train->id() == train && car < unit.cars.size()) f(unit.cars[car]);
}

}  // namespace

void TrainModel::queue_remote_car_event(std::uint64_t train, std::uint64_t car, std::uint32_t code) {
  for_remote_car(units, train, car, [&](Car& c) {
    // The sounds take the waiting codes each frame; beyond this many a flood is dropped.
    if (c.pending_events.size() < kNetEvents) c.pending_events.push_back(code);
  });
}

void TrainModel::set_remote_car_sound_values(std::uint64_t train, std::uint64_t car,
                                             std::vector<std::uint32_t> values) {
  for_remote_car(units, train, car, [&](Car& c) {
    if (c.sounds.source)
      c.sounds.source->set_remote_codes(values);
    else
      c.sounds.pending_values = values;  // handed over when the car's source is made
  });
}

void TrainModel::set_remote_car_power(std::uint64_t train, std::uint64_t car, std::uint8_t pantographs,
                                      bool running) {
  for_remote_car(units, train, car, [&](Car& c) {
    c.remote_pantograph_bits = pantographs;
    if (c.engine && c.definition && c.definition->engine && c.definition->engine->type == 1)
      c.engine_stopped = running ? 0 : 1;
  });
}

void TrainModel::set_remote_car_variables(std::uint64_t train, std::uint64_t car,
                                          const std::array<float, 8>& values) {
  for_remote_car(units, train, car, [&](Car& c) {
    c.sounds.remote_values = values;
    c.sounds.has_remote_values = true;
  });
}

void TrainModel::set_remote_car_light(std::uint64_t train, std::uint64_t car, std::uint32_t light,
                                      std::uint8_t on) {
  for_remote_car(units, train, car, [&](Car& c) {
    if (c.remote_lights_on.size() <= light) c.remote_lights_on.resize(std::size_t{light} + 1, 0);
    c.remote_lights_on[light] = on;
  });
}

std::vector<TrainModel::Unit>::iterator TrainModel::set_service_kind(std::uint64_t train, std::uint8_t kind) {
  const auto it = std::find_if(units.begin(), units.end(),
                               [&](const Unit& u) { return u.train && u.train->id() == train; });
  if (it != units.end()) it->service_kind = kind;
  return it;
}

std::vector<CarSoundState> TrainModel::collect_car_sound_states(std::uint64_t train) const {
  const auto it = std::find_if(units.begin(), units.end(),
                               [&](const Unit& u) { return u.train && u.train->id() == train; });
  if (it == units.end() || it->remote) return {};
  std::vector<CarSoundState> states;
  states.reserve(it->cars.size());
  for (const Car& car : it->cars) {
    CarSoundState state;
    state.values = car.sounds.net_values;
    state.distance = car.sounds.net_distance_travelled;
    if (car.sounds.source) state.streams = car.sounds.source->collect_stream_states();
    states.push_back(std::move(state));
  }
  return states;
}

}  // namespace tarvelo::viewer
