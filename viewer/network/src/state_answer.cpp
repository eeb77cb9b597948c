// The look of one of our trains, sent when the server asks for it: every light that is on, every
// car's pantographs and engine, then each car's sound state. The server forwards every request
// it gets, so a train answers at most once in kStateAnswerGap; a request inside that time is
// answered once when it is over.
#include <algorithm>

#include "net_client_impl.h"
#include "tarvelo/net/car_messages.h"
#include "tarvelo/net/message_table.h"
#include "tarvelo/viewer/train/train_view.h"

namespace tarvelo::viewer {

void NetClient::answer_state_request(std::uint32_t id, TrainView& view) {
  Impl& s = *impl_;
  const auto it = s.own_trains.find(id);
  if (it == s.own_trains.end() || it->second.local_train == 0) return;
  const double now = s.now();
  Impl::StateAnswer& answer = s.state_answers[id];
  if (now < answer.next_time) {
    answer.waiting = true;
    return;
  }
  send_state_answer(id, it->second, view);
  answer = {now + kStateAnswerGap, false};
}

void NetClient::send_state_answer(std::uint32_t id, OwnTrain& train, TrainView& view) {
  Impl& s = *impl_;
  send_car_states(id, train, view, true);
  if (!s.connected()) return;
  const std::vector<CarSoundState> sounds = view.collect_car_sound_states(train.local_train);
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
      // One entry per state of the stream, 1 at the current one.
      stream.states.assign(std::max(record.trigger_count, record.code), 0);
      if (record.code > 0) stream.states[record.code - 1] = 1;
      state.streams.push_back(std::move(stream));
    }
    s.send(net::tag::kSoundState, net::encode_sound_state(state));
  }
}

}  // namespace tarvelo::viewer
