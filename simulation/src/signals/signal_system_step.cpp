/*
 * Each tick, this code works out which signals a train has ahead and which other heads need a
 * fresh script run. step() lays the trains out as spans on the track nodes and marks heads dirty
 * where track they walked has changed. evaluate_chain then runs the heads near each train, and a
 * last pass runs leftover heads on their own. The order matters: dirty flags are set before the
 * chains clear them, and the chained flags must be complete before the last pass reads them.
 */
#include "signal_system_impl.h"

#include "tarvelo/formats/text/text_numbers.h"
#include "tarvelo/simulation/track/junction_walk.h"
#include "tarvelo/simulation/trains/train.h"
#include "track/visited_pairs.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace tarvelo::simulation {

namespace {

constexpr double kMaxChain = 30000.0;
constexpr size_t kMaxGroups = 16;
constexpr double kSpanTolerance = 0.001;

uint8_t aspect_byte(float aspect) {
  const int64_t v = formats::saturate_to_i64(aspect);
  return static_cast<uint8_t>(std::clamp<int64_t>(v, 0, 9));
}

float first_car_speed(const Train& train) {
  const auto cars = train.cars();
  return cars.empty() ? 0.0f : std::fabs(cars.front().speed);
}

// Lays the train's length from its rear along the track, one span per node crossed. With length 50
// and the rear at 80 facing forward on a node of length 100, it records 80..100 there and, if the
// next node is entered forward, 0..30 on that one. Where the track ends, the rest of the train is
// left out.
void add_occupancy(const TrackNetwork& network, const Train& train, Occupancy& occupancy) {
  const std::optional<TrackTraveller> rear = train.rear();
  if (!rear) return;
  double left = train.length();
  uint32_t node = rear->node;
  double offset = rear->offset;
  bool forward = rear->forward;
  for (int steps = 0; left > 0.000001 && steps <= 1000; ++steps) {
    const NetworkNode* n = network.node(node);
    if (!n) break;
    const double room = forward ? n->length - offset : offset;
    const double m = std::max(0.0, std::min(room, left));
    occupancy[node].push_back(forward ? OccupiedSpan{offset, offset + m} : OccupiedSpan{offset - m, offset});
    left -= m;
    if (left <= 0.000001) break;
    MoveStop stop = MoveStop::none;
    const auto next = next_vector_node(network, node, forward, stop);
    if (!next) break;
    const NetworkNode* to = network.node(next->node);
    if (!to) break;
    node = next->node;
    forward = next->forward;
    offset = forward ? 0.0 : to->length;
  }
}

bool same_spans(const std::vector<OccupiedSpan>& a, const std::vector<OccupiedSpan>& b) {
  if (a.size() != b.size()) return false;
  for (size_t k = 0; k < a.size(); ++k)
    if (std::fabs(a[k].from - b[k].from) > kSpanTolerance || std::fabs(a[k].to - b[k].to) > kSpanTolerance)
      return false;
  return true;
}

struct ChainContext {
  const TrackNetwork* network = nullptr;
  SignalSystem::Impl* impl = nullptr;
  SignalSystem* system = nullptr;
  const SignalWalk* walk = nullptr;
};

bool obeys(const TrainSignalChoice* choice, int32_t function) {
  if (!choice) return false;
  return (function == 2 && choice->obeys_shunting) || (function == 3 && choice->obeys_distance) ||
         (function == 5 && choice->obeys_info);
}

// Fills groups with the signals met from start, nearest first, then runs their heads from the
// farthest back. Groups more than 1 beyond limit, or all of them with disable_all, run with
// enabled at 0. Anything already in groups is dropped.
void evaluate_chain(const ChainContext& ctx, const TrackTraveller& start, std::vector<SignalGroup>& groups,
                    std::optional<double> limit, bool disable_all, double margin,
                    const TrainSignalChoice* choice) {
  SignalSystem& sys = *ctx.system;
  SignalSystem::Impl& impl = *ctx.impl;
  auto& heads = sys.heads;
  groups.clear();
  uint32_t node = start.node;
  double offset = start.offset;
  bool forward = start.forward;
  double travelled = 0;
  size_t normal_groups = 0;
  int64_t depth = 1;
  VisitedPairs visited;
  while (groups.size() < kMaxGroups) {
    const NetworkNode* n = ctx.network->node(node);
    if (!n || !visited.insert(node, forward)) break;
    bool ended = false;
    // Takes a head into the chain, or answers false to end the walk. A head of the last group's
    // signal joins that group even at the limits. normal_groups still holds the count from before
    // this node: with depth 1, two function 1 signals on the first node both get in.
    const auto consider = [&](uint32_t h) {
      const SignalHead& head = heads[h];
      const double distance = travelled + std::fabs(head.offset - offset);
      if (!groups.empty() && groups.back().signal == head.signal) {
        groups.back().heads.push_back(h);
        return true;
      }
      if (groups.size() >= kMaxGroups || normal_groups >= static_cast<size_t>(depth)) return false;
      groups.push_back(SignalGroup{head.signal, {h}, distance, 5, 0, -1, 0});
      return true;
    };
    // The lists have to run in rising offset: read from the front when going forward and from the
    // back otherwise, they then give the nearest head first. A head exactly at the offset counts
    // as ahead.
    if (node < impl.node_heads.size()) {
      const auto& list = impl.node_heads[node];
      if (forward) {
        for (auto it = list.begin(); it != list.end() && !ended; ++it)
          if (heads[*it].forward && heads[*it].offset >= offset) ended = !consider(*it);
      } else {
        for (auto it = list.rbegin(); it != list.rend() && !ended; ++it)
          if (!heads[*it].forward && heads[*it].offset <= offset) ended = !consider(*it);
      }
    }
    // Recounted from scratch after each node, as groups may have gained heads. A group takes
    // function 1 if one of its heads has it, else the lowest nonzero one up to 5: functions 3 and
    // 5 give 3.
    normal_groups = 0;
    bool first_normal = true;
    for (SignalGroup& g : groups) {
      g.function = 5;
      bool normal = false;
      for (const uint32_t h : g.heads) {
        const int32_t fn = head_function(heads[h]);
        if (fn == 0) continue;
        if (fn == 1)
          normal = true, g.function = 1;
        else if (fn < g.function)
          g.function = fn;
      }
      if (normal) g.function = 1;
      if (!normal) continue;
      ++normal_groups;
      if (first_normal) {
        first_normal = false;
        // Only the nearest function 1 group sets how far the chain reaches: a num_clear_ahead of 1
        // gives a depth of 3.
        for (const uint32_t h : g.heads)
          if (heads[h].type) depth = std::max<int64_t>(depth, int64_t{heads[h].type->num_clear_ahead} + 2);
      }
    }
    if (ended) break;
    travelled += forward ? n->length - offset : offset;
    if (travelled > kMaxChain) break;
    MoveStop stop = MoveStop::none;
    const auto next = next_vector_node(*ctx.network, node, forward, stop);
    if (!next) break;
    const NetworkNode* to = ctx.network->node(next->node);
    if (!to) break;
    node = next->node;
    forward = next->forward;
    offset = forward ? 0.0 : to->length;
  }

  // Groups whose first head is in mode 3 leave only now, after counting towards the depth. This
  // chain does not mark their heads as chained, so the last pass in step() can still run them.
  std::erase_if(groups, [&](const SignalGroup& g) {
    return !g.heads.empty() && formats::saturate_to_i64(heads[g.heads.front()].mode) == 3;
  });
  for (SignalGroup& g : groups) {
    g.mode = 0;
    if (choice && choice->has_mode) {
      g.mode = choice->mode == 1 ? 1.0f : 0.0f;
      for (const uint32_t h : g.heads)
        if (formats::saturate_to_i64(heads[h].mode) != 2) heads[h].mode = g.mode;
    }
  }

  bool seen_normal = false;
  // Farthest first, so that a nearer head's script finds the signals beyond it already run for
  // this tick.
  for (size_t k = groups.size(); k-- > 0;) {
    SignalGroup& g = groups[k];
    g.aspect = 0;
    g.speed = -1;
    float en = 2;
    if (g.function == 1) {
      // Once the walk has found as many function 1 groups as depth asks for, the farthest runs
      // with enabled at 0: with depth 3 and three such groups, the third gets 0. With only two
      // found, neither is held back here.
      if (!seen_normal && normal_groups >= static_cast<size_t>(depth)) en = 0;
      seen_normal = true;
    }
    if (disable_all)
      en = 0;
    else if (limit && g.distance > *limit + 1.0)
      en = 0;
    for (size_t j = 0; j < g.heads.size(); ++j) {
      const uint32_t h = g.heads[j];
      heads[h].enabled = en;
      impl.reads_old_values[h] = run_signal_script(impl, heads, h, &groups, k, sys.config.get(), ctx.walk);
      ++sys.chain_runs;
      // A head within margin is left at 0, since the train may reach it before the next tick.
      heads[h].enabled = g.distance > margin ? 2.0f : 0.0f;
      impl.chained[h] = 1;
      impl.dirty[h] = 0;
      const int32_t fn = head_function(heads[h]);
      const bool counts = fn == 1 || (fn == g.function && obeys(choice, fn));
      if (counts && heads[h].state > g.aspect) {
        g.aspect = static_cast<float>(formats::saturate_to_i64(heads[h].state));
        if (heads[h].speed > g.speed || heads[h].speed < 0) g.speed = heads[h].speed;
      }
    }
  }
}

}  // namespace

void SignalSystem::step(std::span<Train* const> trains, double dt) {
  Impl& m = *impl;
  const TrackNetwork& network = *m.network;
  chain_runs = 0;
  free_runs = 0;

  m.previous_occupancy.clear();
  std::swap(m.previous_occupancy, m.occupancy);
  for (Train* train : trains)
    if (train && train->network()) add_occupancy(network, *train, m.occupancy);
  for (auto& [node, spans] : m.occupancy)
    std::sort(spans.begin(), spans.end(),
              [](const OccupiedSpan& a, const OccupiedSpan& b) { return a.from < b.from; });

  // A node counts as changed against the spans it had when it last counted as changed, so that
  // a train creeping less than the tolerance per tick still wakes the heads behind it in time.
  std::set<uint32_t> changed_nodes;
  // With a tolerance of 0.001, a train moving 0.0004 a tick is reported on the third tick, at
  // 0.0012. The reported spans may be rewritten only on a change, or slow movement would never add
  // up.
  for (const auto& [node, spans] : m.occupancy) {
    const auto it = m.reported_occupancy.find(node);
    if (it != m.reported_occupancy.end() && same_spans(it->second, spans)) continue;
    changed_nodes.insert(node);
    m.reported_occupancy[node] = spans;
  }
  // Nodes the trains have left are missing from occupancy, so the loop above cannot see them;
  // without this pass the heads behind a departed train would not wake.
  for (auto it = m.reported_occupancy.begin(); it != m.reported_occupancy.end();) {
    if (m.occupancy.count(it->first)) {
      ++it;
    } else {
      changed_nodes.insert(it->first);
      it = m.reported_occupancy.erase(it);
    }
  }

  std::set<uint32_t> changed_junctions;
  for (const auto& [index, state] : network.junctions()) {
    if (index >= m.junctions_seen.size()) continue;
    SeenJunction& seen = m.junctions_seen[index];
    const auto branch = static_cast<int32_t>(state.branch);
    if (seen.branch != branch || seen.occupied != state.occupied) {
      changed_junctions.insert(index);
      seen = {branch, state.occupied};
    }
  }

  const auto touches = [](const std::vector<uint32_t>& list, const std::set<uint32_t>& changed) {
    if (changed.empty()) return false;
    return std::any_of(list.begin(), list.end(), [&](uint32_t n) { return changed.count(n) != 0; });
  };
  // A standing railway changes nothing: no head's walk needs looking at.
  if (!changed_nodes.empty() || !changed_junctions.empty())
    for (size_t i = 0; i < heads.size(); ++i) {
      if (m.dirty[i]) continue;
      if (touches(m.walked_nodes[i], changed_nodes) || touches(m.walked_junctions[i], changed_junctions))
        m.dirty[i] = 1;
    }

  // Last tick's flags are kept for the final pass: a head that was in a chain then but is in none
  // now has to run again without one.
  std::swap(m.chained, m.chained_before);
  std::fill(m.chained.begin(), m.chained.end(), 0);

  const SignalWalk walk = m.walk(heads);
  const ChainContext ctx{&network, &m, this, &walk};
  std::set<uint64_t> seen;
  for (Train* train : trains) {
    if (!train || !train->network()) continue;
    seen.insert(train->id());
    TrainSignals& ts = m.train_signals[train->id()];
    ts.ahead.clear();
    ts.behind.clear();
    const std::optional<TrackTraveller> lead = train->leading_end();
    if (!lead) continue;
    const std::optional<TrackTraveller> front = train->front();
    ts.leading_is_front =
        !front || (front->node == lead->node && std::fabs(front->offset - lead->offset) < 0.001 &&
                   front->forward == lead->forward);
    const double speed = first_car_speed(*train);
    const double margin = 1.5 * dt * speed;
    const std::optional<double> limit = m.limit_callback ? m.limit_callback(*train) : std::nullopt;
    const auto choice_it = m.train_choices.find(train->id());
    const TrainSignalChoice* choice = choice_it == m.train_choices.end() ? nullptr : &choice_it->second;
    evaluate_chain(ctx, *lead, ts.ahead, limit, false, margin, choice);
    // The chain behind takes no limit distance, but if the train has a limit at all, every head in
    // it runs with enabled at 0.
    if (m.look_back_callback && m.look_back_callback(*train)) {
      if (const std::optional<TrackTraveller> trail = train->trailing_end())
        evaluate_chain(ctx, *trail, ts.behind, std::nullopt, limit.has_value(), margin, choice);
    }

    ts.next = NextSignal{};
    for (const SignalGroup& g : ts.ahead) {
      if (g.function == 1 || obeys(choice, g.function)) {
        ts.next = {true, static_cast<int32_t>(g.signal), g.distance, aspect_byte(g.aspect), g.speed};
        break;
      }
    }
    // A change of signal counts as a pass only if the old one was close: at speed 20 and dt 0.1 it
    // must have been nearer than 9, so a signal that drops out of the chain at 200 is not
    // reported. This has to come before previous_signal and seen_aspect are overwritten.
    const int32_t s = ts.next.valid ? ts.next.signal : -1;
    if (ts.previous_signal != -1 && ts.previous_signal != s && 1.0 + 4.0 * dt * speed > ts.previous_distance)
      m.pending.push_back({train->id(), ts.previous_signal, aspect_byte(ts.seen_aspect)});
    const int32_t before = ts.previous_signal;
    ts.previous_signal = s;
    ts.previous_distance = ts.next.valid ? ts.next.distance : 0.0;
    // Within margin plus 0.5 the remembered aspect is frozen unless the signal is a new one, so a
    // pass is reported with what was shown before the train was upon it.
    if (s != before || margin + 0.5 < ts.previous_distance)
      ts.seen_aspect = ts.next.valid ? ts.next.aspect : 0.0f;
  }
  std::erase_if(m.train_signals, [&](const auto& entry) { return seen.count(entry.first) == 0; });

  // A head's flags are final once it has run (or was run in a chain): it is counted there.
  every_step_heads = 0;
  for (uint32_t i = 0; i < heads.size(); ++i) {
    if (!m.chained[i]) {
      if (m.chained_before[i]) m.dirty[i] = 1;
      SignalHead& h = heads[i];
      const int64_t mode = formats::saturate_to_i64(h.mode);
      if (mode != 2 && mode != 3) h.mode = 0;
      h.enabled = 0;
      // A script that reads a variable before writing it depends on an earlier run, so it runs
      // each tick even when the track stays the same.
      if (run_all || m.dirty[i] || m.calls_this_sig[i] || m.reads_old_values[i]) {
        m.reads_old_values[i] = run_signal_script(m, heads, i, nullptr, 0, config.get(), &walk);
        m.dirty[i] = 0;
        ++free_runs;
      }
    }
    if (m.calls_this_sig[i] || m.reads_old_values[i]) ++every_step_heads;
  }

  // The overshoot is dropped, not carried over: with a cycle of 1.0, a clock that reaches 1.05
  // restarts at 0.
  for (const uint32_t i : m.flashing) {
    SignalHead& h = heads[i];
    h.flash_time += static_cast<float>(dt);
    if (h.flash_time > h.type->flash_on + h.type->flash_off) h.flash_time = 0;
  }
}

}  // namespace tarvelo::simulation
