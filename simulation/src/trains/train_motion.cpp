// Track following: the ends move along the network, the leading end claims the junctions it
// passes and the trailing end clears them, the end of the track stops the train, and every car
// finds its slope, curve and rail events under its bogies.
#include "tarvelo/simulation/track/rail_joints.h"
#include "tarvelo/simulation/track/track_irregularity.h"
#include "tarvelo/simulation/track/track_network.h"
#include "tarvelo/simulation/trains/train.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

namespace tarvelo::simulation {
namespace {

constexpr float kBogieWheelbase = 2.4f;

// An offset of 0 means none was given. A car 20 long then has its bogies 7 either side of its
// centre.
double bogie_offset(const TrainCar& car, int bogie) {
  const float o = car.bogie_offset[bogie];
  return o > 0 ? double{o} : 0.35 * car.length();
}

// The curve under a traveller: the radius of a curved section, 0 elsewhere.
float radius_under(const TrackTraveller& t) {
  const NetworkNode* n = t.network ? t.network->node(t.node) : nullptr;
  if (!n || n->sections.empty()) return 0;
  const formats::TrackSection* s = n->sections[n->section_index(t.offset)].section;
  return s && s->curved && s->radius > 0 ? s->radius : 0.0f;
}

double node_length(const TrackTraveller& t) {
  const NetworkNode* n = t.network ? t.network->node(t.node) : nullptr;
  return n ? n->length : 0.0;
}

}  // namespace

// a is the distance for the front end and b for the rear, both positive towards the front. With
// both 0 no end moves and junctions stay as they are, but the car geometry is still refreshed,
// which merge(), split() and standing trains use.
void Train::move_ends(double a, double b) {
  State& st = *state_;
  if (!placed()) return;
  if (a != 0 || b != 0) {
    const bool forward = a > 0 || (a == 0 && b > 0);
    st.rear_first = !forward;
    TrackTraveller& leader = forward ? *st.front : *st.rear;
    TrackTraveller& follower = forward ? *st.rear : *st.front;
    const double lead_by = forward ? a : b;
    const double follow_by = forward ? b : a;
    const MoveResult lead = leader.move(lead_by, JunctionMode::occupy, id_);
    // What the leader could not run is taken off the follower too, so the train keeps its length.
    // If both should run -2 and the leader manages 1.5, the shortfall is -0.5 and the follower
    // runs -1.5.
    const double shortfall = lead_by - std::copysign(lead.moved, lead_by);
    const MoveResult trail = follower.move(follow_by - shortfall, JunctionMode::vacate, id_);

    // Junction hand-over: what the leader passes is no longer to clear; what the follower passed
    // facing counts down its clearance and is released once clear. A junction both ends passed in
    // this move keeps the follower's countdown: its pass came last, and without the countdown
    // nothing would ever release the junction.
    auto passed_facing = [&](uint32_t node) {
      return std::any_of(trail.junctions.begin(), trail.junctions.end(),
                         [&](const JunctionPass& p) { return p.node == node && p.facing; });
    };
    for (const JunctionPass& pass : lead.junctions) {
      std::erase(st.clearing, pass.node);
      if (passed_facing(pass.node)) continue;
      if (JunctionState* j = network_->junction(pass.node)) j->clearance.erase(id_);
    }
    // Counts down before this move's own passes join the list below, so a junction just passed
    // does not lose distance run before the pass. An entry without a clearance left is simply
    // dropped.
    std::erase_if(st.clearing, [&](uint32_t node) {
      JunctionState* j = network_->junction(node);
      if (!j) return true;
      const auto entry = j->clearance.find(id_);
      if (entry == j->clearance.end()) return true;
      entry->second -= trail.moved;
      if (entry->second > 0) return false;
      network_->release_junction(node, id_);
      return true;
    });
    for (const JunctionPass& pass : trail.junctions) {
      if (pass.facing && std::find(st.clearing.begin(), st.clearing.end(), pass.node) == st.clearing.end()) {
        st.clearing.push_back(pass.node);
      }
    }

    if (lead.stop != MoveStop::none || trail.stop != MoveStop::none) {
      end_of_track(forward);
    } else {
      st.at_end = false;
    }
  }
  car_geometry();
}

// With derailment on, a leading car faster than 0.5 runs off, and the cars behind it follow for as
// long as the push exceeds their limit. The at_end flag keeps a train that stands against the end
// from raising the events again.
void Train::end_of_track(bool forward) {
  State& st = *state_;
  if (settings_.derailment && !st.at_end && !cars_.empty()) {
    const size_t lead = forward ? 0 : cars_.size() - 1;
    Car& leader = cars_[lead];
    if (!leader.derailed && std::fabs(leader.speed) > 0.5f) {
      leave_rails(lead);
      // The mass still pushing, including the car being tested. With five cars of 40 at speed 10,
      // the second feels 2 * 10 * 160 = 3200 and the third 2400, so a limit of 3000 derails the
      // second and stops the chain at the third.
      double behind = total_mass() - leader.mass();
      const double v = std::fabs(leader.speed);
      float side = 1;
      for (size_t k = 1; k < cars_.size(); ++k) {
        const size_t i = forward ? k : cars_.size() - 1 - k;
        Car& c = cars_[i];
        // A wagon without a buffer force limit takes any load.
        const float limit = c.type->derail_buffer_force;
        if (c.derailed || !(limit > 0) || limit >= 2 * v * behind) break;
        c.derailed = 1;
        c.derail_state = 2;
        // Half the leader's speed, with the drift alternating from side to side so that the cars
        // end up in a zigzag.
        c.slide_speed = leader.speed / 2;
        c.slide_distance = 0;
        c.poses_frozen = 0;
        c.slide_drift = side * std::min(0.6f, std::fabs(c.speed) * 0.02f + 0.1f);
        side = -side;
        behind -= c.mass();
        event(TrainEventKind::derailed, i);
      }
    }
  }
  // Has to come after the derailments above, which take their slide speeds from the running
  // speeds.
  for (Car& c : cars_) c.speed = c.acceleration = 0;
  if (!st.at_end) event(TrainEventKind::end_of_track, 0);
  st.at_end = true;
}

// State 2 is a slide along the ground, unlike the tip in place that derail_car() starts. Clearing
// poses_frozen makes the next car_geometry() record where the bogies left the track.
void Train::leave_rails(size_t i) {
  Car& c = cars_[i];
  c.derailed = 1;
  c.derail_state = 2;
  c.slide_speed = c.speed;
  c.slide_distance = 0;
  c.poses_frozen = 0;
  event(TrainEventKind::derailed, i);
}

// Finds both bogies of each car by walking from the rear traveller, then derives slope, curve,
// sway inputs, events and joint proximity from them. It reads the cars' speeds and last bogie
// places, so those must be up to date.
void Train::car_geometry() {
  State& st = *state_;
  if (!placed() || cars_.empty()) return;
  const double base = cars_.back().length() / 2.0;
  const bool per_body = settings_.body_motion == 0;
  const RailJoints& joints = network_->rail_joints();
  // Neighbouring bogies mostly stand on the same node: its waves are drawn once.
  std::optional<TrackIrregularityProfile> profile;
  for (size_t i = 0; i < cars_.size(); ++i) {
    Car& c = cars_[i];
    const double o0 = bogie_offset(c, 0), o1 = bogie_offset(c, 1);
    TrackTraveller bogies[2];
    bogies[1] = *st.rear;
    // base + position is the car's centre as seen from the rear end. For a last car 20 long with
    // offsets of 7, the rear bogie lies 3 from the end and the front one 14 further on. Plain
    // moves claim no junctions.
    bogies[1].move(base + c.position - o1, JunctionMode::plain, kNoHolder);
    bogies[0] = bogies[1];
    bogies[0].move(o1 + o0, JunctionMode::plain, kNoHolder);
    const WorldPose p0 = bogies[0].pose(), p1 = bogies[1].pose();
    if (c.derail_state == 2 && !c.poses_frozen) {
      c.frozen_poses = {p0, p1};
      c.poses_frozen = 1;
    }
    // Tiles are 2048 wide, so their difference has to be added: x = -1023 in the next tile is 2
    // away from x = 1023, not 2046.
    const double dx = (static_cast<double>(p0.tile_x) - p1.tile_x) * 2048.0 + (p0.x - p1.x);
    const double dz = (static_cast<double>(p0.tile_z) - p1.tile_z) * 2048.0 + (p0.z - p1.z);
    const double dy = p0.y - p1.y;
    const double chord = std::sqrt(dx * dx + dy * dy + dz * dz);
    // Negative when the front bogie stands higher. The clamp keeps rounding from pushing the ratio
    // outside the range of asin.
    c.slope = chord > 0.01 ? static_cast<float>(std::asin(std::clamp(-dy / chord, -1.0, 1.0))) : 0.0f;
    c.curve_radius = radius_under(bogies[0]);
    // Wrapped to one turn and then folded by half a turn, since two bogies may follow track headed
    // opposite ways along the same line. A difference of 3.1 thus counts as about -0.04.
    double turn = std::remainder(double{p0.heading} - p1.heading, 2 * std::numbers::pi);
    if (turn <= -std::numbers::pi) turn += 2 * std::numbers::pi;
    if (turn > std::numbers::pi / 2) turn -= std::numbers::pi;
    if (turn < -std::numbers::pi / 2) turn += std::numbers::pi;
    c.curvature = chord > 0.5 ? static_cast<float>(turn / chord) : 0.0f;

    auto& proximity = st.joint_proximity[i];
    proximity = {0, 0};
    const double reach = double{c.type->wheel_radius} * 1.25 * c.type->num_wheels;
    for (int k = 0; k < 2; ++k) {
      const TrackTraveller& t = bogies[k];
      BogieTrack::Place& seen = st.bogie_tracks[i].bogies[k];
      const double length = node_length(t);
      // Whether the bogie runs towards the node's end; the joint it nears lies that way.
      const bool along = t.forward == (c.speed > 0);
      const JointPlace joint = joints.locate(t.node, length, t.offset, !along);
      if (per_body) {
        if (!profile || profile->node() != t.node) profile.emplace(t.node, kBogieWheelbase);
        const TrackIrregularity r = profile->at(length, t.offset);
        // Sideways and cross-level waves change sign when the traveller faces against the node;
        // the vertical wave does not.
        const float facing = t.forward ? 1.0f : -1.0f;
        float* in = &c.body_model.inputs[3 * k];
        in[CarSway::vertical_in] = static_cast<float>(r.vertical);
        in[CarSway::lateral_in] = facing * static_cast<float>(r.lateral);
        in[CarSway::cross_in] = facing * static_cast<float>(r.cross_level);
      }
      // A bogie not seen before has its place recorded without an event, and a standing car raises
      // none.
      if (seen.node != kBogieUnseen && c.speed != 0) {
        if (t.node != seen.node) {
          event(TrainEventKind::node_change, i, static_cast<uint8_t>(k));
          if (per_body) kick_body(i, k, true, t.node, seen.node, joint.index, t);
        } else if (joints.locate(t.node, length, seen.offset, !along).index != joint.index) {
          event(TrainEventKind::rail_joint, i, static_cast<uint8_t>(k));
          if (per_body) kick_body(i, k, false, t.node, seen.node, joint.index, t);
        }
      }
      // Proximity falls from 1 at the spot to 0 at the reach, and the nearer bogie counts. A wheel
      // radius of 0.5 with 4 wheels reaches 2.5, so a distance of 1 gives 0.6.
      if (reach > 0) {
        const double d = along ? t.offset : length - t.offset;
        const double near_end = d / reach, near_joint = joint.distance / reach;
        proximity[0] = std::max(proximity[0], near_end <= 1 ? static_cast<float>(1 - near_end) : 0.0f);
        proximity[1] = std::max(proximity[1], near_joint <= 1 ? static_cast<float>(1 - near_joint) : 0.0f);
      }
      seen = {t.node, t.offset};
    }
  }
}

// Adds to the sway model's pending kicks, so kicks that meet on one bogie add up. A plain joint
// gives a vertical kick and an impulse; a node change also throws the body sideways.
void Train::kick_body(size_t i, int k, bool node_change, uint32_t node, uint32_t previous, double joint,
                      const TrackTraveller& at) {
  Car& c = cars_[i];
  CarSway& sway = c.body_model;
  const double v = std::fabs(c.speed);
  // The kick stops growing at speed 33 and the noise at 22.5.
  const double u = 8 * std::clamp(v / 15, 0.0, 2.2);
  const double noise = std::clamp(v / 15, 0.0, 1.5);
  if (!node_change) {
    const double x = joint_dip_depth(node, joint);
    sway.vertical_kick[k] += static_cast<float>(0.4 * x * u);
    sway.joint_impulse[k] += static_cast<float>(x * noise);
    return;
  }
  // Points: a lateral kick, harder in the curve of a turnout.
  const double x = joint_dip_depth(node, (previous % 65536) + 0.5);
  const float radius = radius_under(at);
  const double q = radius > 1 && radius < 1500 ? 1.6 : 1.0;
  const double a = std::clamp(v / 27.8, 0.0, 1.0);
  // The dip depth scales this between 0.85 and 1.15, the speed between 0.002 and 0.006. At full
  // depth and speed in a tight turnout with roughness 1 it comes to about 0.011; a negative
  // roughness counts as 0.
  const double g = (std::clamp((x - 0.0012) / 0.0026, 0.0, 1.0) * 0.3 + 0.85) * (0.004 * a * a + 0.002) * q *
                   std::max(0.0f, settings_.track_roughness);
  // The side follows from the two node numbers, so the same crossing throws the car the same way
  // each time and in both directions.
  const double s = ((node ^ previous) & 1u) ? 1.0 : -1.0;
  sway.switch_kick[k] += static_cast<float>(s * g);
  // Shorter the faster the car runs: 0.25 at speed 10, within 0.12 and 0.5.
  sway.switch_kick_duration = static_cast<float>(std::clamp(2.5 / std::max(1.0, v), 0.12, 0.5));
  sway.lateral_kick[k] += static_cast<float>(s * 0.1 * x * u);
  sway.vertical_kick[k] += static_cast<float>(0.3 * x * u);
  sway.joint_impulse[k] += static_cast<float>(x * noise);
}

}  // namespace tarvelo::simulation
