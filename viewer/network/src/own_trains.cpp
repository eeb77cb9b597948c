// Where our trains are and whether they stand or lie derailed, told to the server.
#include "net_client_impl.h"
#include "tarvelo/net/message_table.h"
#include "tarvelo/simulation/net/network_edits.h"
#include "tarvelo/viewer/train/train_view.h"

namespace tarvelo::viewer {
namespace {

// At or below this speed, in either direction, a train counts as standing.
constexpr double kMovingSpeed = 0.01;
constexpr double kPositionEvery = 1.5;

// A train counted as standing may still creep a little; its last position must not tell the server
// of that remaining speed.
void zero_speeds(net::TrainPosition& position) {
  position.speed = 0;
  position.motion = 0;
  for (net::CarPosition& car : position.cars) {
    car.speed = 0;
    car.motion = 0;
  }
}

// The report's derailed cars as the message carries them; the tile numbers stay behind.
std::vector<net::DerailedCar> derailed_cars(const DerailReport& report) {
  std::vector<net::DerailedCar> cars;
  cars.reserve(report.cars.size());
  for (const DerailedCar& car : report.cars) {
    net::DerailedCar out;
    out.car_index = static_cast<std::uint32_t>(car.car);
    out.heading_x = car.heading[0];
    out.heading_z = car.heading[2];
    out.x = static_cast<float>(car.position.x);
    out.y = static_cast<float>(car.position.y);
    out.z = static_cast<float>(car.position.z);
    out.value1 = car.angles[0];
    out.value2 = car.angles[1];
    // The weight is a force, so dividing by gravity gives the mass: 981 becomes 100.
    out.mass = static_cast<float>(car.weight / 9.81);
    cars.push_back(out);
  }
  return cars;
}

}  // namespace

void NetClient::send_own_trains(TrainView& view, double now) {
  Impl& s = *impl_;
  if (!s.connected()) return;
  // The view's trains by local id, gathered once: its Units are large and far apart.
  std::vector<std::pair<std::uint64_t, const simulation::Train*>> local;
  local.reserve(view.units().size());
  for (const TrainView::Unit& unit : view.units())
    if (unit.train) local.emplace_back(unit.train->id(), unit.train.get());
  for (auto& [id, own] : s.own_trains) {
    if (own.local_train == 0) continue;
    const simulation::Train* train = nullptr;
    for (const auto& [local_id, t] : local) {
      if (local_id != own.local_train) continue;
      train = t;
      break;
    }
    if (!train || !train->front() || !train->rear()) continue;

    const bool moving = !train->cars().empty() && std::abs(first_car_speed(*train)) > kMovingSpeed;
    // Standing is told once, when a train has just stopped or was never reported. Ownership
    // changes clear sent_once to force a new report.
    const bool stands_due = !moving && (own.moving || !own.sent_once);
    // A train that starts is sent at once, then every 1.5 s. Starting at 10 s it is sent at 10 and
    // 11.5; stopping at 12 brings one last position with zero speeds, then silence.
    const bool position_due = stands_due || (moving && (!own.moving || now >= own.next_position_time));

    bool moving_position_sent = false;
    if (position_due) {
      if (std::optional<net::TrainPosition> rear = simulation::snapshot_train_rear(*train)) {
        if (!moving) zero_speeds(*rear);
        s.send(net::tag::kTrainPos, net::encode_train_pos(id, *rear));
        moving_position_sent = moving;
      }
      // This moves on even when no position could be taken, so a moving train tries again after
      // the usual interval and not every frame.
      own.next_position_time = now + kPositionEvery;
    }

    const DerailReport report = train->any_derailed() ? view.derail_report(own.local_train) : DerailReport{};
    std::size_t derailed = 0;
    for (const std::uint8_t flag : report.derailed) derailed += flag == 1;
    // A derailment is sent when more cars are off than last told, and again with each moving
    // position, since the cars' places change. A standing train with the same count stays silent.
    if (derailed > 0 && (derailed > own.derailed_cars_sent || moving_position_sent)) {
      s.send(net::tag::kDerail, net::encode_derail(id, report.derailed, derailed_cars(report)));
      say("our train " + std::to_string(id) + ": " + std::to_string(derailed) + " cars derailed, sent");
      own.derailed_cars_sent = derailed;
    } else if (derailed == 0) {
      // With all cars back on the rails the count starts over, so the next derailment is news even
      // with fewer cars.
      own.derailed_cars_sent = 0;
    }

    // This follows the position, so the server already has the resting place when it hears that
    // the train stands.
    if (stands_due) s.send(net::tag::kTrainStands, net::encode_train_stands(id));
    own.moving = moving;
    own.sent_once = true;
  }
}

}  // namespace tarvelo::viewer
