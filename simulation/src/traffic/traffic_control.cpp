/*
 * Keeps trains on their assigned paths: it holds one entry per train and, at each step, finds
 * where the train lies on its current run, moves past stops, goes on to the next run after a
 * reversal and marks the end. Positions, targets and stops are distances along a run, so a change
 * of run resets what refers to them. Only an entry whose train is found on its run is handed to
 * Impl::plan. Junction requests are cancelled when the train leaves a run or its entry goes away.
 */
#include "tarvelo/simulation/traffic/traffic_control.h"
#include "tarvelo/core/same_bits.h"
#include "tarvelo/simulation/trains/train.h"
#include "traffic_control_impl.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace tarvelo::simulation {
namespace {

constexpr double kStandingSpeed = 0.1;
// Seconds that one call of step stands for; the standing time counts calls and not a clock, so 20
// calls make a second.
constexpr double kTick = 0.05;

// Where the train's ends lie along its run. When one end is off the run (run past its end, or
// still hanging over its start), the end that is found and the way it faces along its leg tell
// on which side of it the rest of the train lies; taking the found end for the farther one
// would turn a train that overran its end point round.
bool locate(const Train& train, const TrackRun& run, TrafficProgress& p) {
  // Read in place: a copy of both ends at every tick is no part of the work.
  const std::optional<TrackTraveller>& front = train.state().front;
  const std::optional<TrackTraveller>& rear = train.state().rear;
  size_t hint = p.leg_hint;
  size_t rear_leg = 0;
  std::optional<double> e, f;
  if (front) e = run.find_leg(front->node, front->offset, p.leg_hint, &hint);
  if (rear) f = run.find_leg(rear->node, rear->offset, p.leg_hint, &rear_leg);
  if (e) p.leg_hint = hint;
  if (e && f) {
    p.front_ahead = *e >= *f;
    p.position = std::max(*e, *f);
    p.rear_position = std::min(*e, *f);
    return true;
  }
  if (!e && !f) return false;
  // Both ends' travellers face the way the train's front points.
  const double found = e ? *e : *f;
  const bool along =
      e ? front->forward == run.legs[hint].forward : rear->forward == run.legs[rear_leg].forward;
  p.front_ahead = along;
  // For a 200 m train, a front found at 950 facing along the run puts the rear at 750; a rear
  // found at 950 facing along puts the farther end at 1150, even when the run ends before that.
  const bool rest_behind = e.has_value() == along;
  p.position = rest_behind ? found : found + train.length();
  p.rear_position = rest_behind ? std::max(0.0, found - train.length()) : found;
  return true;
}

// The same as `locate`, told by the last tick's search when the ends stand where they stood then.
bool locate_again(const Train& train, const TrackRun& run, TrafficEntry& e) {
  TrafficProgress& p = e.progress;
  const TrackTraveller& front = *train.state().front;
  const TrackTraveller& rear = *train.state().rear;
  const double length = train.length();
  if (e.found) {
    const TrafficEntry::Found& f = *e.found;
    // For an unchanged run, locate depends on these values alone, the hint it starts from among
    // them, so equal values allow the old answer, even a failed one.
    if (f.run == &run && f.hint == p.leg_hint && f.front_node == front.node && f.rear_node == rear.node &&
        core::same_bits(f.front_offset, front.offset) && core::same_bits(f.rear_offset, rear.offset) &&
        f.front_forward == front.forward && f.rear_forward == rear.forward &&
        core::same_bits(f.length, length)) {
      if (f.located) {
        p.front_ahead = f.front_ahead;
        p.position = f.position;
        p.rear_position = f.rear_position;
        p.leg_hint = f.leg_hint;
      }
      return f.located;
    }
  }
  TrafficEntry::Found f{&run,          front.node,   rear.node, front.offset, rear.offset,
                        front.forward, rear.forward, length,    p.leg_hint};
  f.located = locate(train, run, p);
  f.front_ahead = p.front_ahead;
  f.position = p.position;
  f.rear_position = p.rear_position;
  f.leg_hint = p.leg_hint;
  e.found = f;
  return f.located;
}

}  // namespace

// The requested numbers index the passes of the current run, so this has to be called before the
// run number changes.
void TrafficControl::Impl::cancel_run_requests(TrafficEntry& e) const {
  const TrackRun* run = current_run(e);
  for (const uint64_t i : e.progress.requested) {
    if (run && i < run->passes.size()) network->cancel_request(run->passes[i].node, e.train);
  }
  e.progress.requested.clear();
}

TrafficControl::TrafficControl(const TrackNetwork& network, TrafficSettings settings)
    : impl_(std::make_unique<Impl>(Impl{&network, settings, {}, {}, {}, {}, {}})) {}

TrafficControl::~TrafficControl() {
  while (!impl_->entries.empty()) remove_train(impl_->entries.begin()->first);
}

void TrafficControl::assign(uint64_t train, formats::TrackPath path, TracedPath traced) {
  // Drops an entry the train already has together with its junction requests, so the new one
  // starts from nothing.
  remove_train(train);
  auto e = std::make_unique<TrafficEntry>();
  e->train = train;
  e->path = std::move(path);
  e->traced = std::move(traced);
  impl_->entries[train] = std::move(e);
}

// Sorted by run and then by distance. The done marks follow the sorted order by index, so new
// stops start with none done.
void TrafficControl::set_stops(uint64_t train, std::vector<TrafficStop> stops) {
  TrafficEntry* e = impl_->find(train);
  if (!e) return;
  std::stable_sort(stops.begin(), stops.end(), [](const TrafficStop& a, const TrafficStop& b) {
    return a.run != b.run ? a.run < b.run : a.distance < b.distance;
  });
  e->stops = std::move(stops);
  e->stop_done.assign(e->stops.size(), false);
}

// Cancels at the junctions of all runs, requested or not, and does nothing for an unknown train.
void TrafficControl::remove_train(uint64_t train) {
  const auto it = impl_->entries.find(train);
  if (it == impl_->entries.end()) return;
  for (const TrackRun& run : it->second->traced.runs) {
    for (const RunPass& pass : run.passes) impl_->network->cancel_request(pass.node, train);
  }
  impl_->entries.erase(it);
}

void TrafficControl::set_block_point(uint32_t id, uint8_t state, double reach) {
  // Read before the new state is stored: only a point that starts to hold can excuse trains
  // already committed past it.
  const bool held_before = impl_->holds(id);
  impl_->block_points[id] = state;
  if (state == 0 || held_before) return;
  for (auto& [train, e] : impl_->entries) {
    const TrafficProgress& p = e->progress;
    if (!p.on_run) continue;
    for (size_t i = 0; i < e->stops.size(); ++i) {
      const TrafficStop& s = e->stops[i];
      // With the stop at 500, the train at 450 and its target at 600, a reach of 80 exceeds the 50
      // m left and excuses the stop; a reach of 40 leaves it.
      if (s.point != id || e->stop_done[i] || s.run != p.run) continue;
      // Already committed past the point: it keeps going.
      if (p.target > s.distance + 0.5 && reach > s.distance - p.position) e->stop_done[i] = true;
    }
  }
}

bool TrafficControl::block_point_holds(uint32_t id) const { return impl_->holds(id); }

// The pointers that this and the getters below return end with the entry, so assign, remove_train
// and a step that drops the train make them dangle.
const TrafficEntry* TrafficControl::entry(uint64_t train) const { return impl_->find(train); }
const formats::TrackPath* TrafficControl::path(uint64_t train) const {
  const TrafficEntry* e = impl_->find(train);
  return e ? &e->path : nullptr;
}
const TracedPath* TrafficControl::runs(uint64_t train) const {
  const TrafficEntry* e = impl_->find(train);
  return e ? &e->traced : nullptr;
}
const TrafficProgress* TrafficControl::progress(uint64_t train) const {
  const TrafficEntry* e = impl_->find(train);
  return e ? &e->progress : nullptr;
}
const std::vector<TrafficStop>* TrafficControl::train_stops(uint64_t train) const {
  const TrafficEntry* e = impl_->find(train);
  return e ? &e->stops : nullptr;
}
const TrafficSettings& TrafficControl::settings() const { return impl_->settings; }

std::optional<double> TrafficControl::distance_left(uint64_t train) const {
  const TrafficEntry* e = impl_->find(train);
  if (!e || !e->progress.on_run) return std::nullopt;
  return std::max(0.0, e->progress.target - e->progress.position);
}

void TrafficControl::pass_stop(uint64_t train) {
  if (TrafficEntry* e = impl_->find(train)) ++e->progress.next_stop;
}

bool TrafficControl::next_run(uint64_t train) {
  TrafficEntry* e = impl_->find(train);
  if (!e || e->progress.run + 1 >= e->traced.runs.size()) return false;
  impl_->cancel_run_requests(*e);
  TrafficProgress& p = e->progress;
  ++p.run;
  p.next_stop = 0;
  p.leg_hint = 0;
  p.standing_time = 0;
  for (size_t i = 0; i < e->stops.size(); ++i) {
    if (e->stops[i].run < p.run) e->stop_done[i] = true;
  }
  return true;
}

void TrafficControl::step(std::span<Train* const> trains) {
  // By id, the last of the list's trains with an id standing for it.
  auto& by_id = impl_->by_id;
  by_id.clear();
  for (Train* t : trains) {
    if (t) by_id.emplace_back(t->id(), t);
  }
  // A few trains, mostly in order already: an insertion sort, stable and without the buffer
  // a library sort takes.
  for (size_t i = 1; i < by_id.size(); ++i) {
    for (size_t j = i; j > 0 && by_id[j].first < by_id[j - 1].first; --j) std::swap(by_id[j], by_id[j - 1]);
  }
  auto train_of = [&](uint64_t id) -> Train* {
    const auto past = std::upper_bound(by_id.begin(), by_id.end(), id,
                                       [](uint64_t v, const auto& entry) { return v < entry.first; });
    return past != by_id.begin() && std::prev(past)->first == id ? std::prev(past)->second : nullptr;
  };
  // An entry whose train isn't in the list is dropped, so callers have to pass each assigned train
  // at every step. The iterator moves on first because the removal erases the entry it stood on.
  for (auto it = impl_->entries.begin(); it != impl_->entries.end();) {
    const uint64_t id = it->first;
    ++it;
    if (!train_of(id)) remove_train(id);
  }
  for (auto& [id, owned] : impl_->entries) {
    TrafficEntry& e = *owned;
    TrafficProgress& p = e.progress;
    // Never null, as the loop above dropped the entries without a train.
    const Train& train = *train_of(id);
    p.speed = train.cars().empty() ? 0.0 : std::fabs(double{train.cars().front().speed});
    p.standing_time = p.speed < kStandingSpeed ? p.standing_time + kTick : 0.0;
    const TrackRun* run = impl_->current_run(e);
    if (!train.network() || !train.state().front || !train.state().rear || !run) {
      p.on_run = false;
      continue;
    }
    if (!locate_again(train, *run, e)) {
      p.on_run = false;
      impl_->cancel_run_requests(e);
      p.occupied_legs.clear();
      continue;
    }
    p.on_run = true;
    // The last stop is never passed here; the end of a run is handled below. An ordinary stop at
    // 300 is passed from 299, any other only beyond 305, so a train halted a little past it still
    // counts as being there.
    while (p.next_stop + 1 < run->stops.size()) {
      const RunStop& s = run->stops[p.next_stop];
      const bool passed =
          s.kind == kPointOrdinary ? p.position >= s.distance - 1 : p.position > s.distance + 5;
      if (!passed) break;
      ++p.next_stop;
    }
    const double length = run->length();
    // The tiny allowance takes up the rounding of adding 0.05 twenty times. On a run of 1000 a
    // reversal needs the train standing from 970 on, and the end from 980.
    if (p.position >= length - 30 && p.standing_time >= 1 - 1e-9 && !run->stops.empty()) {
      const RunStop& last = run->stops.back();
      if (last.kind == kPointReversal && p.run + 1 < e.traced.runs.size()) {
        next_run(id);
        run = impl_->current_run(e);
        // The run has changed since the search above, so the train is looked up again before
        // planning.
        if (!locate(train, *run, p)) {
          p.on_run = false;
          continue;
        }
      } else if (last.kind == kPointEnd && p.position >= length - 20) {
        p.finished = true;
        p.next_stop = run->stops.size();
      }
    }
    impl_->plan(e);
  }
}

}  // namespace tarvelo::simulation
