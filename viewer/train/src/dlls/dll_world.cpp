// What the locomotive DLLs see of the route, written into the running set's world record before
// each exchange: the time, the limits, the signals and track items around the train, the cab's
// trigger states and the taped car.
#include <algorithm>
#include <cmath>
#include <limits>

#include "core/train_model.h"
#include "tarvelo/simulation/signals/signal_system.h"
#include "tarvelo/simulation/track/look_ahead.h"
#include "tarvelo/simulation/track/speed_limits.h"
#include "tarvelo/viewer/train/dlls/legacy_dlls.h"
#include "tarvelo/viewer/train/signals/signal_units.h"

namespace tarvelo::viewer {
namespace {

constexpr double kLeastReach = 5000.0;  // m the items are scanned at least, each way
constexpr double kLongestReach = 1e5;   // m; a DLL that asks for more gets this
constexpr std::size_t kMostItems = 100000;
constexpr double kLimitReach = 3000.0;  // m within which the next speed limit counts
constexpr std::int32_t kOtherTrain = std::numeric_limits<std::int32_t>::max();

// A reach asked for that is no number or negative counts as none.
double scan_reach(float asked) {
  const double wanted = std::isfinite(asked) && asked > 0 ? double{asked} : 0.0;
  return std::min(std::max(kLeastReach, wanted), kLongestReach);
}

void put_bits(const std::array<std::uint32_t, 4>& words, std::uint8_t (&bytes)[16]) {
  for (std::size_t i = 0; i < 16; ++i) bytes[i] = static_cast<std::uint8_t>(words[i / 4] >> (8 * (i % 4)));
}

void add_triggers(std::vector<dllhost::BlockUpdate>& out, std::size_t car, std::int16_t source,
                  const audio::SoundSource* sound) {
  if (!sound) return;
  const std::optional<audio::TriggerStates> states = sound->trigger_states();
  if (!states) return;
  dllhost::BlockUpdate& entry = out.emplace_back();
  entry = {};
  entry.unit = static_cast<std::uint32_t>(car);
  entry.source = source;
  put_bits(states->on, entry.on);
  put_bits(states->known, entry.known);
}

dllhost::SignalRecord signal_record(const simulation::SignalSummary& s, std::int32_t unit) {
  dllhost::SignalRecord r{};
  r.distance = static_cast<float>(s.distance);
  r.states[0] = s.normal;
  r.states[1] = s.distant;
  r.states[2] = s.shunting;
  r.states[3] = s.info;
  r.kinds = s.functions;
  r.value = s.speed;
  r.signal_unit = unit;
  return r;
}

}  // namespace

void TrainDlls::feed_world(TrainModel& trains) {
  if (!set_ || trains.units.empty() || trains.player_unit().role != kRoleDriven ||
      !trains.player_unit().train)
    return;
  const ViewUnit& unit = trains.player_unit();
  const simulation::Train& train = *unit.train;
  trainplugin::LegacyWorld& w = set_->world;

  // 1 The taped car: one of the DLLs' own cars, or one they do not drive.
  w.control_holder = -1;
  if (const auto taped = trains.tape.find_car(trains))
    w.control_holder =
        taped->first == 0 && unit.dll_group == 0 ? static_cast<std::int32_t>(taped->second) : kOtherTrain;
  else if (trains.tape.recorded_car() != 0)
    w.control_holder = kOtherTrain;

  // 2, 3
  w.time_of_day = std::floor(trains.day.time_of_day());
  w.night = trains.lights.night() ? 1 : 0;
  w.default_limit = trains.speed_limits ? trains.speed_limits->default_limit() : 0.0f;
  w.items_ahead.clear();
  w.sound_triggers.clear();
  w.track_database = nullptr;

  // 4 The items around the train, signals aside: they reach the DLLs through the signal lists.
  if (const simulation::TrackNetwork* track_network = train.network()) {
    w.track_database = &track_network->database();
    const double reach = scan_reach(set_->scan_distance());
    w.look_ahead = static_cast<float>(reach);
    const double length = train.length();
    if (const std::optional<simulation::TrackTraveller> rear = train.rear()) {
      const simulation::LookAhead ahead =
          simulation::look_ahead(*track_network, rear->node, rear->offset, rear->forward, length + reach,
                                 non_signal_item, kMostItems);
      searched_ahead_ = ahead.distance - length;
      for (const simulation::LookAheadItem& item : ahead.items) {
        const double from_front = item.distance - length;
        w.items_ahead.push_back({static_cast<float>(from_front), static_cast<float>(item.distance),
                                 static_cast<std::uint16_t>(from_front >= 0 ? 1 : 4), 0, item.item});
      }
      const simulation::LookAhead behind = simulation::look_ahead(
          *track_network, rear->node, rear->offset, !rear->forward, reach, non_signal_item, kMostItems);
      searched_behind_ = behind.distance;
      for (const simulation::LookAheadItem& item : behind.items)
        w.items_ahead.push_back(
            {static_cast<float>(item.distance), static_cast<float>(-item.distance), 2, 0, item.item});
    }
  }

  // 5 The trigger states of every car's sounds: its own set, its cab's, its aux libraries'.
  for (std::size_t c = 0; c < unit.cars.size(); ++c) {
    const CarSounds& car_sounds = unit.cars[c].sounds;
    add_triggers(w.sound_triggers, c, -1, car_sounds.source.get());
    add_triggers(w.sound_triggers, c, -2, car_sounds.cab_source.get());
    for (const AuxSound& aux : car_sounds.aux)
      add_triggers(w.sound_triggers, c, static_cast<std::int16_t>(aux.index), aux.source.get());
  }

  // 6, 7 The limits: in force, the next within 3000 m and its distance; the rest none.
  w.signals[0].clear();
  w.speed_limits.fill(-1.0f);
  w.next_limit = -1;
  w.next_limit_distance = -1;
  if (trains.speed_limits) {
    const simulation::SpeedLimit limit = trains.speed_limits->evaluate(
        train, static_cast<simulation::TrainCategory>(trains.limit_category(unit)), kLimitReach);
    w.speed_limits[0] = limit.current;
    w.speed_limits[1] = limit.next;
    if (limit.next >= 0) {
      w.speed_limits[2] = static_cast<float>(limit.next_distance);
      w.next_limit = limit.next;
      w.next_limit_distance = static_cast<float>(limit.next_distance);
    }
  }

  // 8 to 11 The signals: beyond one and a half steps' travel by direction, within it together.
  w.signals[1].clear();
  w.signals[2].clear();
  w.signals[3].clear();
  const simulation::SignalSystem* signals = trains.route.signals();
  if (!signals) return;
  const SignalUnits* table = trains.signal_units();
  w.signal_units = table ? &table->units : nullptr;
  const double near = train.cars().empty() ? 0.0 : std::abs(double{train.cars().front().speed}) * 0.05 * 1.5;
  std::vector<dllhost::SignalRecord> near_behind;
  for (const bool front : {true, false}) {
    for (const simulation::SignalSummary& s : signals->train_signals(train, front)) {
      const dllhost::SignalRecord record = signal_record(s, signal_unit_of(table, signals, s.signal));
      if (s.distance > near)
        w.signals[front ? 1 : 2].push_back(record);
      else
        (front ? w.signals[3] : near_behind).push_back(record);
    }
  }
  w.signals[3].insert(w.signals[3].end(), near_behind.begin(), near_behind.end());
  const simulation::NextSignal next = signals->train_state(train);
  if (next.valid) {
    dllhost::SignalRecord r{};
    r.distance = static_cast<float>(next.distance);
    for (std::uint32_t& state : r.states) state = next.aspect;
    r.kinds = 0;
    r.value = next.speed;
    r.signal_unit =
        next.signal >= 0 ? signal_unit_of(table, signals, static_cast<std::uint64_t>(next.signal)) : -1;
    w.signals[0].push_back(r);
    w.speed_limits[3] = -1;
    w.speed_limits[4] = next.speed;
    w.speed_limits[5] = static_cast<float>(next.distance);
  }
}

}  // namespace tarvelo::viewer
