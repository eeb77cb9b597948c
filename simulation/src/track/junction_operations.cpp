/*
 * Junctions work as a queue of requests over a set of occupants. The request at the head decides
 * who may throw the points and where they rest, while occupation blocks set_junction for
 * everybody. Cancelling or releasing drops the holder's requests and, once nobody stands there,
 * moves the points to the resting branch. Unknown indices are ignored or answered with false.
 */
#include "tarvelo/simulation/track/track_network.h"

#include <algorithm>

namespace tarvelo::simulation {
namespace {

bool drop_requests(JunctionState& s, JunctionHolder holder) {
  const auto removed =
      std::erase_if(s.requests, [&](const JunctionRequest& r) { return r.holder == holder; });
  return removed > 0;
}

// Where the junction rests when nobody stands on it: the head request's branch or the main one.
uint32_t resting_branch(const JunctionState& s) {
  return s.requests.empty() ? s.main_branch : s.requests.front().branch;
}

}  // namespace

// Writes the branch to the junction state and the topology together, so the two cannot drift
// apart. It checks neither occupation, requests nor the branch number; that is left to the caller.
void TrackNetwork::set_branch(uint32_t index, uint32_t branch) const {
  JunctionState* s = junction(index);
  if (!s) return;
  s->branch = branch;
  topology_.set_branch(index, branch);
}

bool TrackNetwork::set_junction(uint32_t index, uint32_t branch, JunctionHolder holder) const {
  JunctionState* s = junction(index);
  const NetworkNode* n = node(index);
  if (!s || !n || branch >= n->branch_count() || s->occupied) return false;
  // While requests wait, only the head's holder may move the points, and a caller without a holder
  // is refused.
  if (!s->requests.empty() && (holder == kNoHolder || s->requests.front().holder != holder)) return false;
  set_branch(index, branch);
  return true;
}

void TrackNetwork::cancel_request(uint32_t index, JunctionHolder holder) const {
  JunctionState* s = junction(index);
  if (!s) return;
  // Has to be read before the requests are dropped, since afterwards the head is another one.
  // Cancelling a request further back leaves the points alone.
  const bool led = !s->requests.empty() && s->requests.front().holder == holder;
  if (drop_requests(*s, holder) && !s->occupied && led) set_branch(index, resting_branch(*s));
}

void TrackNetwork::release_junction(uint32_t index, JunctionHolder holder) const {
  JunctionState* s = junction(index);
  if (!s) return;
  // Only this holder's mark goes: a junction under another train stays occupied and keeps its
  // branch.
  std::erase(s->occupants, holder);
  s->occupied = !s->occupants.empty();
  s->clearance.erase(holder);
  drop_requests(*s, holder);
  if (!s->occupied) set_branch(index, resting_branch(*s));
}

void TrackNetwork::request_junction(uint32_t index, JunctionHolder holder, uint32_t branch) const {
  JunctionState* s = junction(index);
  if (!s) return;
  const auto own = std::find_if(s->requests.begin(), s->requests.end(),
                                [&](const JunctionRequest& r) { return r.holder == holder; });
  if (own != s->requests.end()) {
    // A repeated request changes the branch but keeps its place in the queue.
    own->branch = branch;
  } else {
    s->requests.push_back({holder, branch});
  }
}

void TrackNetwork::occupy_junction(uint32_t index, JunctionHolder holder) const {
  JunctionState* s = junction(index);
  if (!s) return;
  if (std::find(s->occupants.begin(), s->occupants.end(), holder) == s->occupants.end()) {
    s->occupants.push_back(holder);
  }
  s->occupied = true;
}

}  // namespace tarvelo::simulation
