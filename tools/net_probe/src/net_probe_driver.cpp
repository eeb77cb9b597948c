// The probe's driver: speeds held on our trains, their cuts and their couplings.
#include "net_probe_driver.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <span>

#include "tarvelo/simulation/trains/train.h"
#include "tarvelo/tools/request_fields.h"
#include "tarvelo/viewer/network/net_client.h"
#include "tarvelo/viewer/train/train_view.h"

namespace tarvelo::tools::net_probe {
namespace {

// In metres. The error at the end of couple() spells the 5 out in its text, so the two have to
// change together.
constexpr double kCoupleReach = 5.0;
// The highest speed, in either direction, at which a train still counts as standing for a
// coupling.
constexpr double kStanding = 0.1;

// A negative speed is accepted; infinities and NaN are not, so they never get into speeds_ and
// from there into a train.
std::optional<double> read_speed(std::string_view field) {
  const std::string text(field);
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  if (text.empty() || end != text.c_str() + text.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

// Unlike a plain number, a network id of 0 is refused as well.
std::optional<std::uint32_t> read_id(std::string_view field) {
  const auto id = read_u64(field);
  if (!id || *id == 0 || *id > 0xFFFFFFFFu) return std::nullopt;
  return static_cast<std::uint32_t>(*id);
}

// The local train of one of ours; null when it is not ours or not on the track here.
simulation::Train* our_train(const viewer::NetClient& client, viewer::TrainView& view, std::uint32_t id) {
  // A local_train of 0 marks a train of ours that has no counterpart on the track here. The view's
  // lookup can come back null too, so callers test the result.
  const auto it = client.own_trains().find(id);
  if (it == client.own_trains().end() || it->second.local_train == 0) return nullptr;
  return view.find_train(it->second.local_train);
}

// Train a takes b into itself. Only b has to stand; the speed of a is not tested.
std::string couple(const viewer::NetClient& client, viewer::TrainView& view, std::uint32_t a_id,
                   std::uint32_t b_id) {
  simulation::Train* a = our_train(client, view, a_id);
  simulation::Train* b = our_train(client, view, b_id);
  // Names a when a is missing, even if b is missing too, and b only when a was found.
  if (!a || !b) return "error train " + std::to_string(a ? b_id : a_id) + " is not ours on the track";
  if (a == b) return "error a train cannot take itself in";
  if (std::abs(viewer::first_car_speed(*b)) > kStanding)
    return "error train " + std::to_string(b_id) + " must stand";
  simulation::Train* const others[] = {b};
  // The front end of a is tried before its rear, and the first end with b in reach decides: a
  // merge that fails there ends the request without trying the other end.
  for (const bool a_front : {true, false}) {
    const auto found = a->train_ahead(a_front, std::span<simulation::Train* const>(others), kCoupleReach);
    if (!found || found->train != b) continue;
    const bool b_front = found->end == 1;
    // The gap is clamped at 0, so ends that already overlap slightly do not pass a negative
    // distance on.
    if (!a->merge(*b, a_front, b_front, std::max(0.0, found->distance)))
      return "error the trains do not join";
    // The view joins its units only after the trains themselves have merged. The last argument is
    // true when like ends meet, front to front or rear to rear.
    view.couple_units(a, b, a_front, a_front == b_front);
    return "ok";
  }
  return "error no end of train " + std::to_string(b_id) + " within 5 m of train " + std::to_string(a_id);
}

}  // namespace

// Speeds are changed by difference, measured at the first car: a train asked for 5 that runs at
// 4.8 gets 0.2 added.
void DriverStandIn::hold(const viewer::NetClient& client, viewer::TrainView& view) const {
  for (const auto& [id, own] : client.own_trains()) {
    if (own.local_train == 0) continue;
    simulation::Train* train = view.find_train(own.local_train);
    if (!train || train->cars().empty()) continue;
    const auto it = speeds_.find(id);
    const double speed = it == speeds_.end() ? 0.0 : it->second;
    const double change = speed - viewer::first_car_speed(*train);
    // Woken before the speed is added, and only for a speed other than 0, so that a train meant to
    // stand may stay asleep.
    if (speed != 0) train->set_asleep(false);
    if (change != 0) train->add_speed(static_cast<float>(change));
  }
}

std::optional<std::string> DriverStandIn::answer(const std::vector<std::string_view>& f,
                                                 const viewer::NetClient& client, viewer::TrainView& view) {
  const std::string_view word = f[0];
  if (word == "speed") {
    const auto id = f.size() == 3 ? read_id(f[1]) : std::nullopt;
    const auto speed = f.size() == 3 ? read_speed(f[2]) : std::nullopt;
    if (!id || !speed) return "error usage: speed ID V";
    if (!our_train(client, view, *id))
      return "error train " + std::to_string(*id) + " is not ours on the track";
    // Nothing moves yet; the next hold() applies it. The entry stays under its network id until
    // another "speed" replaces it, and "speed ID 0" is how to stop the train.
    speeds_[*id] = *speed;
    return "ok";
  }
  if (word == "uncouple") {
    const auto id = f.size() == 3 ? read_id(f[1]) : std::nullopt;
    const auto car = f.size() == 3 ? read_u64(f[2]) : std::nullopt;
    if (!id || !car) return "error usage: uncouple ID CAR";
    simulation::Train* train = our_train(client, view, *id);
    if (!train) return "error train " + std::to_string(*id) + " is not ours on the track";
    // The view judges the car number. An empty text means the cut was made; anything else is
    // passed on behind "error".
    const std::string error = view.uncouple(train->id(), *car);
    return error.empty() ? "ok" : "error " + error;
  }
  if (word == "couple") {
    const auto a = f.size() == 3 ? read_id(f[1]) : std::nullopt;
    const auto b = f.size() == 3 ? read_id(f[2]) : std::nullopt;
    if (!a || !b) return "error usage: couple A B";
    return couple(client, view, *a, *b);
  }
  return std::nullopt;
}

}  // namespace tarvelo::tools::net_probe
