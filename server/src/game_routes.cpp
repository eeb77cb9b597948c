// Routes laid and held ahead of trains: along the junctions as they stand, or to signals.

#include <cstdio>

#include "game_server_impl.h"
#include "tarvelo/net/message_table.h"
#include "tarvelo/net/train_messages.h"
#include "tarvelo/server/game_server.h"
#include "tarvelo/server/message_builders.h"
#include "tarvelo/simulation/signals/signal_system.h"
#include "tarvelo/simulation/track/track_network.h"
#include "tarvelo/simulation/traffic/path_tracing.h"

namespace tarvelo::server {
namespace {

// Gives a train a route in one of two ways, by walking ahead over the junctions as they stand or
// by searching a path through groups of signals, and cancels it again. Both ways describe the path
// as a RoutePath, have it traced into a single TrackRun and keep that run with the junctions it
// passes in impl_->routes, at most one route per train. The distance left is then published
// through set_route_left. Only the signal search throws junctions, and only after the whole path
// has been found and checked.
simulation::PathPoint point_at(const simulation::TrackLocation& at, std::uint8_t kind) {
  simulation::PathPoint p;
  p.kind = kind;
  p.node = at.node;
  p.offset = at.offset;
  return p;
}

// One run, or nothing when tracing failed or split the way.
std::optional<simulation::TrackRun> trace_one_run(const simulation::TrackNetwork& network,
                                                  const simulation::RoutePath& path, std::string* error) {
  simulation::TracedPath traced = simulation::trace_path(network, path);
  // The tracer's text is copied out even when empty, so a caller that gets nothing and no text
  // knows that the number of runs was the reason.
  if (error) *error = traced.error;
  if (!traced.error.empty() || traced.runs.size() != 1) return std::nullopt;
  return std::move(traced.runs.front());
}

// The values go to a C format as they are, so each must match its specifier, as %zu does for a
// size_t. Text beyond 159 characters is cut off.
std::string report(const char* format, auto... values) {
  char text[160];
  std::snprintf(text, sizeof text, format, values...);
  return text;
}

}  // namespace

bool GameServer::cancel_route(std::uint32_t train, std::string& error) {
  const auto it = impl_->routes.find(train);
  if (it == impl_->routes.end()) {
    error = "train " + std::to_string(train) + " has no route";
    return false;
  }
  // Copied before the erase, which destroys the entry it is read from.
  const bool behind = it->second.behind_rear;
  impl_->routes.erase(it);
  set_route_left(train, -1.0f, behind ? 1 : 0);
  return true;
}

bool GameServer::lay_route_ahead(std::uint32_t train, double length, bool behind_rear, std::string& text) {
  const std::string id = std::to_string(train);
  const TrainEntry* t = impl_->find_train(train);
  if (!t) {
    text = "no train " + id;
    return false;
  }
  if (!t->train || !on_track(*t->train)) {
    text = "train " + id + " is not on the server's track";
    return false;
  }
  // Written as a negation so that NaN is turned away together with zero and negative lengths.
  if (!(length > 0)) {
    text = "a route of no length";
    return false;
  }
  std::optional<simulation::TrackTraveller> end = behind_rear ? t->train->rear() : t->train->front();
  if (!end) {
    text = "train " + id + " has no end on the track";
    return false;
  }
  // Turning the rear end round makes the walk lead away from the train instead of back under its
  // cars. Only this copy turns, not the train.
  if (behind_rear) end->forward = !end->forward;
  const simulation::TrackLocation start = location_of(*end);
  simulation::TrackTraveller walker = *end;
  // The walk may stop early, and any distance above zero is accepted: asked for 2000 m with 800 m
  // of track left, the route comes out about 800 m long.
  const simulation::MoveResult moved =
      walker.move(length, simulation::JunctionMode::plain, simulation::kNoHolder);
  if (moved.moved <= 0) {
    text = "no track ahead of train " + id;
    return false;
  }
  simulation::RoutePath path;
  path.name = "route";
  path.start = start;
  path.valid = true;
  simulation::PathPoint last = point_at(location_of(walker), simulation::kPointEnd);
  // The junctions are listed in the order they were met, with the branch for those met from the
  // facing side, so that the traced run repeats this walk. A trailing pass offers no branch to
  // choose.
  for (const simulation::JunctionPass& pass : moved.junctions) {
    last.junctions_to_pass.push_back(pass.node);
    if (pass.facing) last.branches[pass.node] = pass.branch;
  }
  path.points.push_back(std::move(last));
  std::string error;
  auto run = trace_one_run(impl_->network, path, &error);
  if (!run) {
    text = "the route could not be laid: " + error;
    return false;
  }
  TrainRoute route;
  for (const simulation::RunPass& pass : run->passes) route.junctions.push_back({pass.node, pass.distance});
  route.behind_rear = behind_rear;
  // follow_routes compares the distance left with this value. Starting from the full length, with
  // the next announcement half a second away, keeps the next tick from repeating the one made
  // below.
  route.announced = static_cast<float>(run->length());
  route.next_announcement = impl_->now + 0.5;
  // Length and count are read now because the run and the route are moved from below.
  const double run_length = run->length();
  const std::size_t held = route.junctions.size();
  route.run = std::move(*run);
  // This replaces a route the train already had, and with it the junctions held for that one.
  impl_->routes[train] = std::move(route);
  set_route_left(train, static_cast<float>(run_length), behind_rear ? 1 : 0);
  text =
      report("train %u's route: %.0f m along the junctions as they stand%s, %zu junctions held", train,
             run_length, moved.stop != simulation::MoveStop::none ? " (to the end of the track)" : "", held);
  impl_->log(text);
  return true;
}

// Each group is a set of alternative signals, and the groups are reached in the order given. The
// path grows by one signal per group, the one with the shortest run; a signal once chosen is not
// reconsidered when a later group cannot be reached.
bool GameServer::route_to_signals(std::uint32_t train, const std::vector<std::vector<std::uint32_t>>& groups,
                                  std::string& text) {
  const std::string id = std::to_string(train);
  const TrainEntry* t = impl_->find_train(train);
  if (!t) {
    text = "no train " + id;
    return false;
  }
  if (!t->train || t->train->cars().empty()) {
    text = "train " + id + " is not on the server's track";
    return false;
  }
  if (!impl_->signals) {
    text = "the route's signals did not load";
    return false;
  }
  if (groups.empty()) {
    text = "no signal to run to";
    return false;
  }
  const simulation::TrackNetwork& network = impl_->network;
  std::vector<std::pair<simulation::TrackLocation, bool>> starts;  // location, behind the rear
  // The front is tried first, so a way ahead of the train wins even over a shorter one behind it.
  if (const auto front = t->train->front()) starts.push_back({location_of(*front), false});
  if (auto rear = t->train->rear()) {
    rear->forward = !rear->forward;
    starts.push_back({location_of(*rear), true});
  }
  std::optional<simulation::TrackRun> found;
  bool behind_rear = false;
  for (const auto& [start, behind] : starts) {
    simulation::RoutePath path;
    path.name = "route";
    path.start = start;
    path.valid = true;
    bool placed = true;
    for (const std::vector<std::uint32_t>& group : groups) {
      std::optional<simulation::PathPoint> best;
      double best_length = 0;
      for (const simulation::SignalHead& head : impl_->signals->heads) {
        if (!head.located || std::find(group.begin(), group.end(), head.track_item) == group.end()) continue;
        simulation::RoutePath attempt = path;
        // Only the last point may be the path's end, so the previous signal becomes an ordinary
        // point before another is added: here in the trial copy, and in path itself once the best
        // head is known.
        if (!attempt.points.empty()) attempt.points.back().kind = simulation::kPointOrdinary;
        attempt.points.push_back(point_at({head.node, head.offset, head.forward}, simulation::kPointEnd));
        const auto run = trace_one_run(network, attempt, nullptr);
        // Lengths count from the train. On a tie the head met first stays: of 900, 650 and 650 m
        // the second is kept.
        if (run && (!best || run->length() < best_length)) {
          best = attempt.points.back();
          best_length = run->length();
        }
      }
      if (!best) {
        placed = false;
        break;
      }
      if (!path.points.empty()) path.points.back().kind = simulation::kPointOrdinary;
      path.points.push_back(*best);
    }
    if (!placed) continue;
    found = trace_one_run(network, path, nullptr);
    if (found) {
      behind_rear = behind;
      break;
    }
  }
  if (!found) {
    text = "no way from train " + id + " to the signal";
    return false;
  }
  // Every junction is checked before the first is thrown, so a refusal here leaves the track as it
  // was. One that already lies right passes without a look at locks or holders, and an earlier
  // route of this same train does not block it.
  for (const simulation::RunPass& pass : found->passes) {
    const simulation::JunctionState* state = network.junction(pass.node);
    if (!state || state->branch == pass.branch) continue;
    const std::string node = std::to_string(pass.node);
    const auto holder = impl_->route_holding_junction(pass.node);
    if (impl_->locked_junctions.contains(pass.node))
      text = "junction " + node + " is locked";
    else if (holder && *holder != train)
      text = "junction " + node + " is on train " + std::to_string(*holder) + "'s route";
    else if (state->occupied)
      text = "junction " + node + " is occupied";
    else
      continue;
    return false;
  }
  TrainRoute route;
  std::size_t thrown = 0;
  for (const simulation::RunPass& pass : found->passes) {
    const simulation::JunctionState* state = network.junction(pass.node);
    if (!state) continue;
    if (state->branch != pass.branch) {
      if (!network.set_junction(pass.node, pass.branch, simulation::kNoHolder)) {
        text = "junction " + std::to_string(pass.node) + " could not be thrown";
        return false;
      }
      // Junctions count from 1 here and from 0 in messages, so junction 12 is sent as 11.
      broadcast(make_junction(pass.node - 1, pass.branch, impl_->locked_junctions.contains(pass.node)));
      ++thrown;
    }
    // Junctions that already lay right are held as well, not just the thrown ones.
    route.junctions.push_back({pass.node, pass.distance});
  }
  const double length = found->length();
  const std::size_t held = route.junctions.size();
  route.run = std::move(*found);
  route.behind_rear = behind_rear;
  route.announced = static_cast<float>(length);
  impl_->routes[train] = std::move(route);
  set_route_left(train, static_cast<float>(length), behind_rear ? 1 : 0);
  text = report("train %u's route: %.0f m, %zu junctions (%zu thrown), held until its rear has passed them",
                train, length, held, thrown);
  impl_->log(text);
  return true;
}

}  // namespace tarvelo::server
