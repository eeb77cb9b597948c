// The tick's steps after the clock: the console summary, dead reckoning of reported trains,
// routes giving back their junctions, resting trains and the signals.

#include <algorithm>
#include <cmath>

#include "game_server_impl.h"
#include "tarvelo/net/message_table.h"
#include "tarvelo/net/train_messages.h"
#include "tarvelo/net/world_messages.h"
#include "tarvelo/server/game_server.h"
#include "tarvelo/server/message_builders.h"
#include "tarvelo/simulation/signals/signal_system.h"

namespace tarvelo::server {
namespace {

// Carries out the later steps of a tick over the shared tables of trains and routes. Each
// simulated train is moved on from its driver's last report; its ends are then measured along the
// run it holds, to give back junctions and announce the distance left. Standing trains drop in
// state with time, and the signals advance in steps of fixed length. Ages and periods are in
// seconds of the game's clock, distances in metres.
constexpr double kConsoleStatePeriod = 1.0;
constexpr double kReckoningAge = 5.0;
constexpr double kJunctionGiveBack = 30.0;
constexpr float kRouteDone = 0.5f;
constexpr float kRouteLeftChange = 0.5f;
constexpr double kRouteLeftPeriod = 0.5;
constexpr double kRestingAge = 480.0;
constexpr double kAsleepAge = 1200.0;
constexpr double kSignalStep = 0.05;
constexpr int kSignalStepsPerTick = 4;

bool has_cars(const TrainEntry& entry) { return entry.train && !entry.train->cars().empty(); }

// Gives the distance of a train's end from the start of the run, or nothing when that end is not
// on it.
std::optional<double> along(const simulation::TrackRun& run,
                            const std::optional<simulation::TrackTraveller>& end) {
  if (!end || !end->network) return std::nullopt;
  return run.find_leg(end->node, end->offset);
}

}  // namespace

void GameServer::send_console_state() {
  if (impl_->now < impl_->next_console_state) return;
  // Counted from now and not from the time it was due, so a late tick brings no burst of
  // summaries.
  impl_->next_console_state = impl_->now + kConsoleStatePeriod;
  bool console_in_game = false;
  for (const auto& [id, p] : impl_->players) console_in_game |= p.console && p.in_game && p.connection != 0;
  if (!console_in_game) return;
  net::ConsoleState state;
  state.time = static_cast<float>(time_of_day_);
  state.paused = paused_;
  state.admitting = options_.admit_new_players;
  for (const auto& [id, p] : impl_->players) {
    net::ConsolePlayer row{id, p.nick, 0, 0, 0, {}};
    const auto camera = player_camera_position(p);
    // The flags add up as bits: a connected player in the game whose camera is known, but who is
    // no console, gets 1 + 2 + 8 = 11.
    row.flags = (p.connection != 0 ? 1 : 0) | (p.in_game ? 2 : 0) | (p.console ? 4 : 0) | (camera ? 8 : 0);
    if (camera) {
      row.x = static_cast<float>((*camera)[0]);
      row.z = static_cast<float>((*camera)[1]);
    }
    for (const auto& [train_id, t] : impl_->trains)
      if (t.owner == id) row.trains.push_back(train_id);
    state.players.push_back(std::move(row));
  }
  for (const auto& [id, t] : impl_->trains) {
    const auto route = impl_->routes.find(id);
    state.trains.push_back(
        {id, t.number, t.record.kind, t.record.train_class, t.record.state, t.owner,
         route == impl_->routes.end() ? 0u : static_cast<std::uint32_t>(route->second.junctions.size()),
         t.record.position ? t.record.position->speed : 0.0f, t.record.stands,
         static_cast<std::uint32_t>(t.record.cars.size()),
         t.record.cars.empty() ? std::u16string() : t.record.cars.front().reference.str()});
  }
  const net::Bytes package = make_package(net::tag::kConsoleState, net::encode_console_state(state));
  for (const auto& [id, p] : impl_->players)
    if (p.console && p.in_game && p.connection != 0) transport_.send(p.connection, package);
}

void GameServer::reckon_trains(double dt) {
  for (auto& [id, t] : impl_->trains) {
    if (!has_cars(t) || !t.record.position || t.record.stands || t.position_time < 0) continue;
    const double age = impl_->now - t.position_time;
    // After 5 s without a report the train is left where it is instead of running on with an
    // outdated speed.
    if (age > kReckoningAge) continue;
    const double speed = t.record.position->speed;
    // Motion acts as an acceleration. A report of 10 m/s with motion -0.5 that is 4 s old gives 8
    // m/s, which moves the train 0.4 m in a tick of 0.05 s.
    const double v = speed + t.record.position->motion * age;
    // A train that would have passed through a stop waits for its driver's next report.
    if (speed * v <= 0) continue;
    t.train->advance(v * dt);
    // add_speed takes a difference, so the front car's present speed is subtracted to arrive at v.
    t.train->add_speed(static_cast<float>(v - t.train->cars().front().speed));
  }
}

void GameServer::follow_routes() {
  for (auto it = impl_->routes.begin(); it != impl_->routes.end();) {
    const std::uint32_t id = it->first;
    TrainRoute& route = it->second;
    const TrainEntry* t = impl_->find_train(id);
    if (!t) {
      it = impl_->routes.erase(it);
      continue;
    }
    if (has_cars(*t)) {
      // On a route behind the rear the train runs backwards, and its front is the end that clears
      // the junctions last.
      const auto trailing = route.behind_rear ? t->train->front() : t->train->rear();
      const auto leading = route.behind_rear ? t->train->rear() : t->train->front();
      // A junction at 400 m is given back once the trailing end is beyond 430 m. While that end is
      // not on the run, nothing is given back.
      if (const auto d = along(route.run, trailing))
        std::erase_if(route.junctions,
                      [d](const TrainRoute::Held& h) { return h.distance + kJunctionGiveBack < *d; });
      float remaining = 0;
      if (const auto e = along(route.run, leading)) {
        remaining = static_cast<float>(std::max(route.run.length() - *e, 0.0));
        if (remaining <= kRouteDone) route.done = true;
      } else {
        // A leading end that is no longer on the run counts as arrived, with 0 m left.
        route.done = true;
      }
      // Both the pause and a change of at least half a metre are needed, so a train standing still
      // causes no messages.
      if (impl_->now >= route.next_announcement &&
          std::fabs(remaining - route.announced) >= kRouteLeftChange) {
        set_route_left(id, remaining, route.behind_rear);
        route.announced = remaining;
        route.next_announcement = impl_->now + kRouteLeftPeriod;
      }
    }
    // Arriving is not enough: the cars behind the leading end may still be on held junctions, so
    // the route lasts until the last of them is given back.
    if (route.done && route.junctions.empty()) {
      set_route_left(id, -1, route.behind_rear);
      it = impl_->routes.erase(it);
    } else {
      ++it;
    }
  }
}

void GameServer::rest_trains() {
  for (auto& [id, t] : impl_->trains) {
    if (!t.record.stands || t.standing_since < 0) continue;
    const double age = impl_->now - t.standing_since;
    // The state only goes down, to 1 after 480 s and to 0 after 1200 s; -1 means too early. A
    // train in state 2 that has stood for 500 s drops to 1 and is announced once, since the next
    // tick finds it there already.
    const int level = age >= kAsleepAge ? 0 : age >= kRestingAge ? 1 : -1;
    if (level < 0 || level >= t.record.state) continue;
    t.record.state = static_cast<std::uint8_t>(level);
    broadcast(make_train_info(t.record, t.number));
  }
}

void GameServer::step_signals(double dt) {
  if (!impl_->signals) return;
  // Signals run in steps of 0.05 s however long the tick was, and a remainder waits here for the
  // next one.
  impl_->signal_accumulator += dt;
  if (impl_->signal_accumulator < kSignalStep) return;
  std::vector<simulation::Train*> trains;
  for (auto& [id, t] : impl_->trains)
    if (has_cars(t)) trains.push_back(t.train.get());
  for (int steps = 0; steps < kSignalStepsPerTick && impl_->signal_accumulator >= kSignalStep; ++steps) {
    impl_->signals->step(trains, kSignalStep);
    impl_->signal_accumulator -= kSignalStep;
  }
  // Time beyond the four steps is dropped, not made up later: a tick of 0.5 s runs 0.2 s of
  // signals, and the 0.3 s left over is cut to 0.05 s.
  impl_->signal_accumulator = std::min(impl_->signal_accumulator, kSignalStep);
  announce_signal_states();
}

// A negative distance stands for no route: it clears the value in the train's record, and the
// message carries it to the players as it is. The message goes out even when the train is not
// found.
void GameServer::set_route_left(std::uint32_t train, float metres, std::uint8_t flag) {
  if (TrainEntry* t = impl_->find_train(train)) {
    if (metres < 0)
      t->record.route_left.reset();
    else
      t->record.route_left = net::RouteLeft{metres, flag};
  }
  broadcast(make_package(net::tag::kRouteLeft, net::encode_route_left({train, {metres, flag}})));
}

}  // namespace tarvelo::server
