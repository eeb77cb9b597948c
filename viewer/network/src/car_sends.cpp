// Our trains' lights and car states, and the per-frame pass over our trains' looks.
#include <cstdio>

#include "net_client_impl.h"
#include "tarvelo/net/car_messages.h"
#include "tarvelo/net/message_table.h"
#include "tarvelo/viewer/train/train_view.h"

namespace tarvelo::viewer {
namespace {

// Compares our trains' cars with what was last sent and sends the server the differences, or the
// whole look when forced. The per-frame pass first settles the held answers to state requests,
// then, unless the game is paused, takes each placed train through its car states and sounds. What
// was sent is remembered by car index in OwnTrain.
constexpr std::array<std::uint8_t, 2> kNothingSent = {255, 0};

std::string hex(unsigned value) {
  char text[16];
  std::snprintf(text, sizeof text, "%x", value);
  return text;
}

}  // namespace

// Without a connection it returns before the memory is touched, so a change made meanwhile still
// counts as a difference later.
void NetClient::send_car_states(std::uint32_t id, OwnTrain& train, TrainView& view, bool force) {
  Impl& s = *impl_;
  if (!s.connected() || train.local_train == 0) return;
  const double now = s.now();
  const std::vector<CarPowerState> cars = view.collect_pantograph_states(train.local_train);
  train.last_lights.resize(cars.size());
  // New cars start from a pantograph value of 255, so their first ordinary state differs and is
  // sent.
  train.last_car_states.resize(cars.size(), kNothingSent);
  // Decided once for all cars. Lights do not wait for it and go out as soon as they switch.
  const bool due = force || now >= train.next_car_state_time;
  for (std::size_t i = 0; i < cars.size(); ++i) {
    const CarPowerState& car = cars[i];
    const auto index = static_cast<std::uint32_t>(i);
    std::vector<std::uint8_t>& lights = train.last_lights[i];
    // Lights added or gone: what was sent no longer says which is which.
    if (lights.size() != car.lights.size()) lights.assign(car.lights.size(), 0);
    for (std::size_t k = 0; k < car.lights.size(); ++k) {
      const CarLightState& light = car.lights[k];
      // Take lights on and off, both remembered as on. Unforced, only the second is sent, as off.
      // Forced, only the first is sent; the second keeps its old memory, so the next unforced call
      // sends it as off.
      if (force ? !light.on : light.on == (lights[k] != 0)) continue;
      net::CarLight message;
      message.train = id;
      message.car = index;
      message.light = static_cast<std::uint32_t>(k);
      message.on = light.on;
      message.value = light.value;
      message.word = light.type;
      message.vector = light.position;
      s.send(net::tag::kCarLight, net::encode_car_light(message));
      lights[k] = light.on ? 1 : 0;
    }
    if (!due) continue;
    const std::array<std::uint8_t, 2> state = {car.pantographs,
                                               static_cast<std::uint8_t>(car.running ? 1 : 0)};
    std::array<std::uint8_t, 2>& sent = train.last_car_states[i];
    if (!force && state == sent) continue;
    net::CarState message;
    message.train = id;
    message.car = index;
    message.traction = car.kind;
    message.pantographs = car.pantographs;
    message.running = car.running;
    s.send(net::tag::kCarState, net::encode_car_state(message));
    if (state[0] != sent[0])
      say("our train " + std::to_string(id) + " car " + std::to_string(i) + ": pantographs 0x" +
          hex(car.pantographs) + (car.running ? ", running" : ""));
    sent = state;
  }
  // Moves on even when no car differed: a check at 10.0 makes the next one due at 10.25.
  if (due) train.next_car_state_time = now + kCarStateGap;
}

void NetClient::send_car_looks(TrainView& view, double now) {
  Impl& s = *impl_;
  for (auto it = s.state_answers.begin(); it != s.state_answers.end();) {
    Impl::StateAnswer& answer = it->second;
    if (now < answer.next_time) {
      ++it;
      continue;
    }
    if (answer.waiting) {
      const auto own = s.own_trains.find(it->first);
      if (own != s.own_trains.end() && own->second.local_train != 0) {
        send_state_answer(it->first, own->second, view);
        // The entry stays after sending to hold back the next answer: sent at 12.0, it blocks
        // until 14.0 and is then erased unless it is waiting again.
        answer = {now + kStateAnswerGap, false};
        ++it;
        continue;
      }
    }
    it = s.state_answers.erase(it);
  }
  // Placed after the answers, so a pause stops the regular sends but not a due answer.
  if (s.paused) return;
  for (auto& [id, train] : s.own_trains) {
    if (train.local_train == 0) continue;
    const simulation::Train* local = view.find_train(train.local_train);
    if (!local || !local->front()) continue;
    send_car_states(id, train, view, false);
    send_car_sounds(id, train, view, now);
  }
}

}  // namespace tarvelo::viewer
