/*
 * Finds the nearest train along the track and settles what happens when two trains meet.
 * collide_trains looks outward from both ends of each train, works out how hard they would press
 * within a step, and then couples them or brings them to a common speed and moves them apart.
 * Trains marked in flags are not moved here; the other one gives way. The flags are indexed like
 * the trains, and a train merged into another takes no further part in the pass.
 */
#include "tarvelo/simulation/trains/train_contacts.h"

#include "car_coupling.h"
#include "tarvelo/simulation/track/junction_walk.h"
#include "tarvelo/simulation/track/track_network.h"
#include "tarvelo/simulation/trains/train.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace tarvelo::simulation {
namespace {

// Bounds the walk where the track leads round in a loop.
constexpr size_t kMaxNodes = 256;
constexpr double kContactReach = 60.0;

// Speed times sign is positive when that end moves outward, whichever end it is.
struct MeetingEnd {
  bool front;
  double sign;  // +1 at the front, -1 at the rear
};

bool can_couple_at(const TrainCar& car, bool front_end) {
  using namespace car_flags;
  const uint8_t bits = front_end ? (kLockFront | kDamagedFront) : (kLockRear | kDamagedRear);
  return coupling_at(car, front_end).type == 0 && (car.coupling_flags & bits) == 0;
}

// Momentum over mass, so heavy cars count for more. The caller passes the total it already has;
// zero gives zero.
double mean_speed(const Train& t, double total) {
  double sum = 0;
  for (const TrainCar& c : t.cars()) sum += c.mass() * c.speed;
  return total > 0 ? sum / total : 0.0;
}

// The push points into the train: backwards at its front, forwards at its rear.
std::array<float, 3> push_direction(bool front) { return {0, 0, front ? -1.0f : 1.0f}; }

// Another player's train runs where its driver reports it: ours cannot move it, so ours stops at its
// buffers (or follows it at its speed when it runs away) and takes the whole overlap. Its own
// screen stops it at ours. Signs and mean speeds as in collide_trains.
void stop_at_remote(Train& ours, double our_sign, size_t our_end, double our_speed, double their_sign,
                    double their_speed, double force, double gap, bool hard) {
  // Both values count outward from our end. Our front at 3 m/s behind their rear at 1 m/s gives
  // closing 3 and allowed 1, so our speed changes by -2 and we follow at 1. A remote train coming
  // towards us allows 0.
  const double closing = our_sign * our_speed;
  const double allowed = std::max(0.0, -their_sign * their_speed);
  if (closing <= allowed) return;
  ours.add_speed(static_cast<float>(our_sign * (allowed - closing)));
  const bool front = our_sign > 0;
  if (hard && force > coupling_at(ours.cars()[our_end], front).break_force[0])
    ours.set_car_flags(our_end, 1, front ? car_flags::kDamagedFront : car_flags::kDamagedRear, true);
  ours.push_car(our_end, static_cast<float>(force), push_direction(front), 0.05f);
  if (gap < 0 && ours.network()) ours.advance(-our_sign * std::fabs(gap));
}

}  // namespace

std::optional<TrainAhead> find_train_ahead(const TrackNetwork& network, const TrackTraveller& from,
                                           const Train* asking, std::span<Train* const> trains,
                                           double max_distance) {
  uint32_t node = from.node;
  double offset = from.offset;
  bool forward = from.forward;
  double walked = 0;
  for (size_t hop = 0; hop < kMaxNodes; ++hop) {
    const NetworkNode* n = network.node(node);
    if (!n) return std::nullopt;
    std::optional<TrainAhead> best;
    for (Train* other : trains) {
      if (!other || other == asking || !other->network() || !other->rear()) continue;
      // Both ends are tried, as a long train may have only one of them on this node.
      const std::optional<TrackTraveller> ends[2] = {other->front(), other->rear()};
      for (int e = 0; e < 2; ++e) {
        if (!ends[e] || ends[e]->node != node) continue;
        const double d = forward ? ends[e]->offset - offset : offset - ends[e]->offset;
        // On the first node an end up to 0.5 m behind the start still counts, so trains that
        // already overlap slightly are found with a negative distance. Later nodes are entered at
        // their edge, where nothing behind can count.
        if (d < (hop == 0 ? -0.5 : 0.0) || d + walked > max_distance) continue;
        if (!best || d + walked < best->distance)
          best = TrainAhead{other, static_cast<uint8_t>(e == 0), d + walked};
      }
    }
    // Later nodes lie farther along, so the nearest end on this one is the answer.
    if (best) return best;
    // Adds what is left of the node in the walking direction: at offset 30 of 100, that is 70
    // forward or 30 backward.
    walked += forward ? n->length - offset : offset;
    if (walked > max_distance) return std::nullopt;
    MoveStop stop = MoveStop::none;
    const auto next = next_vector_node(network, node, forward, stop);
    if (!next) return std::nullopt;
    node = next->node;
    forward = next->forward;
    const NetworkNode* entered = network.node(node);
    // A node entered forward starts at zero, one entered backward at its far end.
    offset = forward || !entered ? 0.0 : entered->length;
  }
  return std::nullopt;
}

std::optional<TrainAhead> Train::train_ahead(bool from_front, std::span<Train* const> trains,
                                             double max_distance) const {
  std::optional<TrackTraveller> end = from_front ? state_->front : state_->rear;
  if (!end || !network_) return std::nullopt;
  // The rear traveller faces into the train, so the copy is turned to look outward.
  if (!from_front) end->forward = !end->forward;
  return find_train_ahead(*network_, *end, this, trains, max_distance);
}

std::optional<std::pair<TrackLocation, TrackLocation>> coupling_ends(const Train& a, bool a_front,
                                                                     const Train& b, bool b_front) {
  const auto place = [](const Train& train, bool front, bool turn) -> std::optional<TrackLocation> {
    const auto end = front ? train.front() : train.rear();
    if (!end || !end->network) return std::nullopt;
    const TrackLocation at{end->node, end->offset, end->forward};
    return turn ? turned_round(at) : at;
  };
  // The first place looks out of train a and the second into train b, so both face the same way
  // along the path between them. That is why a is turned at its rear but b at its front.
  const auto from = place(a, a_front, !a_front);
  const auto to = place(b, b_front, b_front);
  if (!from || !to) return std::nullopt;
  return std::pair{*from, *to};
}

std::vector<TrainContact> collide_trains(std::span<Train* const> trains, std::span<const uint8_t> flags) {
  std::vector<TrainContact> contacts;
  std::vector<bool> absorbed(trains.size(), false);
  std::vector<std::pair<size_t, size_t>> met_remote;
  // A train beyond the end of flags counts as unmarked.
  auto flagged = [&](size_t i) { return i < flags.size() && flags[i] != 0; };
  auto index_of = [&](const Train* t) {
    return static_cast<size_t>(std::find(trains.begin(), trains.end(), t) - trains.begin());
  };
  for (size_t hi = 0; hi < trains.size(); ++hi) {
    Train* h = trains[hi];
    if (!h || !h->network() || absorbed[hi]) continue;
    for (const MeetingEnd mine : {MeetingEnd{true, 1.0}, MeetingEnd{false, -1.0}}) {
      // Checked again for the second end, since the first may have merged this train into another.
      if (absorbed[hi] || !h->network() || h->cars().empty()) break;
      std::optional<TrackTraveller> end = mine.front ? h->front() : h->rear();
      if (!end) continue;
      if (!mine.front) end->forward = !end->forward;
      const auto found = find_train_ahead(*h->network(), *end, h, trains, kContactReach);
      if (!found) continue;
      Train* k = found->train;
      const size_t ki = index_of(k);
      // Two marked trains are left alone, as neither may be moved here.
      if (ki >= trains.size() || absorbed[ki] || (flagged(hi) && flagged(ki)) || k->cars().empty()) continue;
      // Another player's train is not stopped by ours here, so it would meet ours from both ends.
      if (flagged(hi) || flagged(ki)) {
        // The smaller index goes first, so the pair 2 and 5 is recognised from either side.
        const std::pair<size_t, size_t> pair{std::min(hi, ki), std::max(hi, ki)};
        if (std::find(met_remote.begin(), met_remote.end(), pair) != met_remote.end()) continue;
        met_remote.push_back(pair);
      }
      const bool their_front = found->end == 1;
      const double l = mine.sign, n = their_front ? 1.0 : -1.0;
      const TrainCar& mh = mine.front ? h->cars().front() : h->cars().back();
      const TrainCar& mk = their_front ? k->cars().front() : k->cars().back();
      const double gap = found->distance;
      const double closing = mh.speed * l + mk.speed * n;
      // The overlap expected after 0.05 s. Closing at 2 m/s over a gap of 0.04 m gives 0.06 m, and
      // two cars of 40,000 kg then press with 80,000 * 0.06 / 0.05 = 96,000 N. Zero or less means
      // they don't touch in this step.
      const double press = closing * 0.05 - gap;
      if (press <= 0) continue;
      const double force = (mh.mass() + mk.mass()) * press / 0.05;
      // A wagon without a buffer force limit takes any contact.
      auto over = [force](const TrainCar& c) {
        return c.type->derail_buffer_force > 0 && force > c.type->derail_buffer_force;
      };
      const bool hard = over(mh) || over(mk);
      const double needed =
          std::max(coupling_at(mh, mine.front).velocity, coupling_at(mk, their_front).velocity);
      // Coupling needs both ends free and enough speed for the more demanding coupler, but not so
      // much that the contact is hard.
      const bool couples = can_couple_at(mh, mine.front) && can_couple_at(mk, their_front) && !hard &&
                           closing >= needed && !h->any_derailed() && !k->any_derailed();
      // Another player's train is his to give: the server joins it or not, and both screens follow.
      const bool asked = couples && (flagged(hi) || flagged(ki));
      if (couples && !asked) {
        // The train with the lower index keeps its identity, whichever of the two found the other.
        const bool h_keeps = hi < ki;
        Train* keeper = h_keeps ? h : k;
        Train* other = h_keeps ? k : h;
        const bool keeper_front = h_keeps ? mine.front : their_front;
        const bool other_front = h_keeps ? their_front : mine.front;
        // An overlap is passed as a gap of zero. If the merge is refused, the code goes on and
        // treats the meeting as a buffer contact.
        if (keeper->merge(*other, keeper_front, other_front, std::max(0.0, gap))) {
          contacts.push_back({static_cast<uint8_t>(TrainContactKind::coupled), keeper, other,
                              static_cast<uint8_t>(keeper_front),
                              static_cast<uint8_t>(keeper_front == other_front), force});
          absorbed[h_keeps ? ki : hi] = true;
          continue;
        }
      }
      const double sh = h->total_mass(), sk = k->total_mass();
      const double vh = mean_speed(*h, sh), vk = mean_speed(*k, sk);
      // The speed both share afterwards, measured outward from h, with momentum kept. For equal
      // masses, h running front first at 4 m/s into the rear of a standing k gives 2: h changes by
      // -2 and k by +2.
      const double common = (sh * l * vh - sk * n * vk) / (sh + sk);
      if (asked) {
        Train* ours = flagged(hi) ? k : h;
        Train* theirs = flagged(hi) ? h : k;
        const bool ours_front = flagged(hi) ? their_front : mine.front;
        contacts.push_back({static_cast<uint8_t>(TrainContactKind::coupling_asked), ours, theirs,
                            static_cast<uint8_t>(ours_front), static_cast<uint8_t>(mine.front == their_front),
                            force});
      } else {
        contacts.push_back(
            {static_cast<uint8_t>(hard ? TrainContactKind::hard_buffers : TrainContactKind::buffers), h, k, 0,
             0, force});
      }
      const size_t h_end = mine.front ? 0 : h->cars().size() - 1;
      const size_t k_end = their_front ? 0 : k->cars().size() - 1;
      if (flagged(hi) || flagged(ki)) {
        if (flagged(hi))
          stop_at_remote(*k, n, k_end, vk, l, vh, force, gap, hard);
        else
          stop_at_remote(*h, l, h_end, vh, n, vk, force, gap, hard);
        // The shared speed and the split of the overlap below are for two trains that may both be
        // moved.
        continue;
      }
      h->add_speed(static_cast<float>(common * l - vh));
      k->add_speed(static_cast<float>(-n * common - vk));
      if (hard) {
        using namespace car_flags;
        const uint8_t h_bit = mine.front ? kDamagedFront : kDamagedRear;
        const uint8_t k_bit = their_front ? kDamagedFront : kDamagedRear;
        // Each train bears the force in proportion to the other's mass. With h at 400 t and k at
        // 100 t, h's coupler takes a fifth of it and k's four fifths, so the lighter train is
        // damaged sooner.
        if (sk * force / (sh + sk) > coupling_at(mh, mine.front).break_force[0])
          h->set_car_flags(h_end, 1, h_bit, true);
        if (sh * force / (sh + sk) > coupling_at(mk, their_front).break_force[0])
          k->set_car_flags(k_end, 1, k_bit, true);
      }
      h->push_car(h_end, static_cast<float>(force), push_direction(mine.front), 0.05f);
      k->push_car(k_end, static_cast<float>(force), push_direction(their_front), 0.05f);
      // The overlap is split the same way: 0.5 m between those two moves h back by 0.1 m and k by
      // 0.4 m.
      if (gap < 0) {
        const double apart = std::fabs(gap);
        if (h->network()) h->advance(-l * apart * sk / (sh + sk));
        if (k->network()) k->advance(-n * apart * sh / (sh + sk));
      }
    }
  }
  return contacts;
}

}  // namespace tarvelo::simulation
