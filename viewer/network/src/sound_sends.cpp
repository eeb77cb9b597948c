// Our trains' sound triggers and sound values.
#include <cmath>

#include "net_client_impl.h"
#include "tarvelo/net/car_messages.h"
#include "tarvelo/net/message_table.h"
#include "tarvelo/viewer/train/train_view.h"

namespace tarvelo::viewer {
namespace {

// A value that stays NaN has not changed: else a car whose values went bad would be sent on
// every round for as long as it runs.
bool same_value(float a, float b) { return a == b || (std::isnan(a) && std::isnan(b)); }

}  // namespace

void NetClient::send_car_sounds(std::uint32_t id, OwnTrain& train, TrainView& view, double now) {
  Impl& s = *impl_;
  if (train.local_train == 0) return;
  // Taken even without a connection, so that nothing stale goes out once there is one.
  const std::vector<CarSoundChange> changes = view.take_car_sound_changes(train.local_train);
  if (!s.connected()) return;
  train.last_sound_values.resize(changes.size(), std::array<float, 9>{});
  const bool due = now >= train.next_sound_values_time;
  for (std::size_t i = 0; i < changes.size(); ++i) {
    const CarSoundChange& change = changes[i];
    const auto car = static_cast<std::uint32_t>(i);
    for (const std::uint32_t trigger : change.events) {
      s.send(net::tag::kSoundTrigger, net::encode_sound_trigger(id, car, net::kCarSoundKind, trigger));
      ++s.sound_triggers_sent;
    }
    if (!due) continue;
    std::array<float, 9> values{};
    std::copy(change.values.begin(), change.values.end(), values.begin());
    values[8] = change.distance;
    std::array<float, 9>& sent = train.last_sound_values[i];
    bool changed = false;
    for (std::size_t v = 0; v < values.size() && !changed; ++v) changed = !same_value(values[v], sent[v]);
    if (!changed) continue;
    sent = values;
    net::SoundValueArray body{};
    std::copy(values.begin(), values.end(), body.begin());
    body[9] = 1.0f;
    s.send(net::tag::kSoundValues, net::encode_sound_values(id, car, net::kCarSoundKind, body));
    ++s.sound_values_sent;
  }
  if (due) train.next_sound_values_time = now + kSoundValuesGap;
}

}  // namespace tarvelo::viewer
