// The look of one of our trains, sent when the server asks for it: every car's pantographs and
// engine, its lights, then its sound state.
#include "net_client_impl.h"
#include "tarvelo/net/car_messages.h"
#include "tarvelo/net/message_table.h"
#include "tarvelo/viewer/train/train_view.h"

namespace tarvelo::viewer {

void NetClient::answer_state_request(std::uint32_t id, TrainView& view) {
  Impl& s = *impl_;
  const auto it = s.own_trains.find(id);
  if (it == s.own_trains.end() || it->second.local_train == 0) return;
  OwnTrain& own = it->second;
  const std::uint64_t local = own.local_train;
  const std::vector<CarPowerState> power = view.collect_pantograph_states(local);
  own.last_car_states.resize(power.size(), {255, 0});
  for (std::size_t i = 0; i < power.size(); ++i) {
    net::CarState state;
    state.train = id;
    state.car = static_cast<std::uint32_t>(i);
    state.traction = power[i].kind;
    state.pantographs = power[i].pantographs;
    state.running = power[i].running;
    s.send(net::tag::kCarState, net::encode_car_state(state));
    own.last_car_states[i] = {state.pantographs, static_cast<std::uint8_t>(state.running ? 1 : 0)};
  }
  if (const TrainView::Unit* unit = view.find_unit(local)) {
    own.last_lights.resize(unit->cars.size());
    for (std::size_t i = 0; i < unit->cars.size(); ++i) {
      const std::vector<std::uint8_t>& lights = unit->cars[i].lights_on;
      for (std::size_t k = 0; k < lights.size() && k < 256; ++k) {
        net::CarLight light;
        light.train = id;
        light.car = static_cast<std::uint32_t>(i);
        light.light = static_cast<std::uint32_t>(k);
        light.on = lights[k] != 0;
        s.send(net::tag::kCarLight, net::encode_car_light(light));
      }
      own.last_lights[i] = lights;
    }
  }
  if (!s.connected()) return;
  const std::vector<CarSoundState> sounds = view.collect_car_sound_states(local);
  for (std::size_t i = 0; i < sounds.size(); ++i) {
    net::CarSoundState state;
    state.train = id;
    state.car = static_cast<std::uint32_t>(i);
    std::copy(sounds[i].values.begin(), sounds[i].values.end(), state.values.begin());
    state.values[8] = sounds[i].distance;
    state.values[9] = 1.0f;
    for (const audio::StreamStateRecord& record : sounds[i].streams) {
      net::SoundStream stream;
      stream.state = record.code;
      stream.value = record.volume;
      stream.states.assign(record.code, 0);
      if (record.code > 0) stream.states[record.code - 1] = 1;
      state.streams.push_back(std::move(stream));
    }
    s.send(net::tag::kSoundState, net::encode_sound_state(state));
  }
}

}  // namespace tarvelo::viewer
