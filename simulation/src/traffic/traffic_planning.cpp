/*
 * Decides how far one train may run and which junctions it takes on the way. It walks the passes
 * ahead in order of distance, claiming junctions until a held block point, the reach, an oncoming
 * train or another train's request ends the walk. Requests from the previous plan that are no
 * longer wanted are then withdrawn. Trains affect each other through the junction queues and the
 * occupied legs, which still show a train's last plan while others are planned, so the order of
 * planning matters.
 */
#include "traffic_control_impl.h"

#include <algorithm>
#include <cmath>

namespace tarvelo::simulation {
namespace {

enum class End { none, head_on, queue };

bool overlaps(const TrackLeg& leg, double from, double to) {
  return leg.start + leg.length() > from && leg.start < to;
}

// The first pass of the junction ahead of the train on its current run.
const RunPass* pass_ahead(const TrackRun& run, uint32_t junction, double position) {
  for (const RunPass& p : run.passes) {
    if (p.node == junction && p.distance > position) return &p;
  }
  return nullptr;
}

}  // namespace

// The train must be on a valid run, since the current run is used without a null check.
void TrafficControl::Impl::plan(TrafficEntry& e) {
  TrafficProgress& p = e.progress;
  const TrackRun& run = *current_run(e);
  const double length = run.length();
  p.target = length;
  p.waits = false;
  p.blocking_train = 0;
  p.at_block_point = false;

  // Starts beyond the end of the run, so that with no held point neither the walk nor the target
  // is cut short.
  double held = length + 1;
  uint32_t held_point = 0;
  bool held_found = false;
  for (size_t i = 0; i < e.stops.size(); ++i) {
    const TrafficStop& s = e.stops[i];
    if (s.run != p.run || e.stop_done[i]) continue;
    if (p.position > s.distance + 1) {
      e.stop_done[i] = true;
    } else if (holds(s.point) && s.distance < held) {
      held = s.distance;
      held_point = s.point;
      held_found = true;
    }
  }

  const auto& passes = run.passes;
  size_t first = 0;
  while (first < passes.size() && !(passes[first].distance > p.position + 0.01)) ++first;
  // Holds indices into the run's passes, not train ids. This scratch and `after` are shared by the
  // trains, so plans must not overlap.
  std::vector<uint64_t>& claims = this->claimed;
  claims.clear();
  End end = End::none;
  size_t at = 0;
  auto stop_at = [&](size_t k, End why) {
    p.target = passes[k].distance;
    p.target_junction = passes[k].node;
    p.waits = true;
    end = why;
    at = k;
  };
  for (size_t k = first; k < passes.size() && passes[k].distance <= held; ++k) {
    const RunPass& pass = passes[k];
    const double d = pass.distance;
    if (d > p.position + settings.reach) {
      p.target = d;
      break;
    }
    JunctionState* junction = network->junction(pass.node);
    if (!junction) continue;
    // The track beyond ends at the next pass or the run's end. The 0.001 margins leave out legs
    // that merely touch it.
    const double g = k + 1 < passes.size() ? passes[k + 1].distance : length;
    after.clear();
    for (const TrackLeg& leg : run.legs) {
      if (overlaps(leg, d + 0.001, g - 0.001)) after.push_back({leg.node, leg.forward});
    }
    // Another train holds the track beyond in the other direction: stop short of it.
    uint64_t opposing = 0;
    for (const auto& [other_id, other] : entries) {
      if (other_id == e.train) continue;
      for (const OccupiedLeg& held_leg : other->progress.occupied_legs) {
        for (const OccupiedLeg& a : after) {
          if (held_leg.node == a.node && held_leg.forward != a.forward) opposing = other_id;
        }
      }
      if (opposing) break;
    }
    if (opposing) {
      stop_at(k, End::head_on);
      p.blocking_train = opposing;
      break;
    }
    network->request_junction(pass.node, e.train, pass.branch);
    auto& queue = junction->requests;
    if (!queue.empty() && queue.front().holder != e.train && !junction->occupied) {
      const JunctionHolder head = queue.front().holder;
      const TrafficEntry* h = find(head);
      const TrackRun* h_run = h && h->progress.on_run ? current_run(*h) : nullptr;
      const RunPass* h_pass = h_run ? pass_ahead(*h_run, pass.node, h->progress.position) : nullptr;
      // The train at the head of the queue is overtaken if it has no pass here ahead, or if it
      // comes later by more than the margin and still has room to brake. With both at speed 10,
      // this train 100 away and the other 500, the times are 10 and 50 and the room needed is
      // about 267, so a margin under 40 lets this one go first.
      bool take = !h_pass;
      if (h_pass) {
        const double h_distance = h_pass->distance - h->progress.position;
        const double h_time = h_distance / std::max(2.0, h->progress.speed);
        const double own_time = (d - p.position) / std::max(2.0, p.speed);
        const double h_braking = h->progress.speed * h->progress.speed / 0.6 + 100;
        take = h_time > own_time + settings.precedence_margin && h_distance > h_braking;
      }
      if (take) {
        const auto mine = std::find_if(queue.begin(), queue.end(),
                                       [&](const JunctionRequest& r) { return r.holder == e.train; });
        // Moves this train's request to the front and keeps the others in order. The request put
        // above must be in the queue.
        std::rotate(queue.begin(), mine, mine + 1);
      }
    }
    if (!queue.empty() && queue.front().holder != e.train) {
      stop_at(k, End::queue);
      p.blocking_train = queue.front().holder;
      break;
    }
    if (!junction->occupied) {
      network->set_branch(pass.node, pass.branch);
    } else if (junction->branch != pass.branch) {
      // An occupied junction must not be switched under a train. If it already lies on the wanted
      // branch, the train may follow.
      stop_at(k, End::queue);
      break;
    }
    claims.push_back(k);
  }

  // Facing the blocking train on the track between the last two junctions: give up the nearer
  // one too, so neither train shuts the other in.
  if (end != End::none && p.blocking_train && at > first && passes[at - 1].distance > p.position) {
    const TrafficEntry* b = find(p.blocking_train);
    const TrackRun* b_run = b ? current_run(*b) : nullptr;
    bool facing = false;
    for (const TrackLeg& mine : run.legs) {
      if (!b_run || !overlaps(mine, passes[at - 1].distance, passes[at].distance)) continue;
      for (const TrackLeg& theirs : b_run->legs) {
        // Legs behind the blocking train's rear no longer count, as it has left them.
        if (theirs.start + theirs.length() > b->progress.rear_position && theirs.node == mine.node &&
            theirs.forward != mine.forward) {
          facing = true;
        }
      }
    }
    if (facing) {
      network->cancel_request(passes[at - 1].node, e.train);
      std::erase(claims, at - 1);
      p.target = passes[at - 1].distance;
      p.target_junction = passes[at - 1].node;
      p.waits = true;
    }
  }

  // Passes before `first` are already behind the train and are left alone. The indices fit the
  // current run alone, so they mean nothing on another.
  for (const uint64_t i : p.requested) {
    if (i < first || i >= passes.size()) continue;
    if (std::find(claims.begin(), claims.end(), i) != claims.end()) continue;
    if (end == End::queue && i == at) continue;
    network->cancel_request(passes[i].node, e.train);
  }
  if (end == End::head_on) network->cancel_request(passes[at].node, e.train);
  // The scratch takes the old list's room for the next plan.
  p.requested.swap(claims);
  // The place in the queue is kept although the junction was not claimed; noting it lets a later
  // plan withdraw it.
  if (end == End::queue) p.requested.push_back(at);

  if (held_found && p.target > held) {
    p.target = held;
    p.held_point = held_point;
    p.at_block_point = true;
  }
  // Covers the track from the train's rear to its target, not just what it stands on. Other
  // trains' plans test against this list for oncoming traffic.
  p.occupied_legs.clear();
  for (const TrackLeg& leg : run.legs) {
    if (overlaps(leg, p.rear_position + 0.001, p.target - 0.001))
      p.occupied_legs.push_back({leg.node, leg.forward});
  }
}

}  // namespace tarvelo::simulation
