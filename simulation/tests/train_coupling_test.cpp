// Trains meeting: contacts found within a tick, automatic couplings joining trains, buffer
// contacts sharing momentum, hard contacts damaging and derailing, and cutting trains apart.
#include "tarvelo/simulation/trains/train_contacts.h"

#include "tarvelo/simulation/track/track_network.h"
#include "tarvelo/simulation/trains/train.h"
#include "train_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tarvelo::simulation {
namespace {

using testing::make_engine;
using testing::make_wagon;
using testing::specs;
using testing::straight_line;

// Two trains on node 2, each facing along the node or against it; the first one's front is at
// 500 m and the other one's nearer end `gap` metres beyond it.
struct Meeting {
  // Declared before the trains, so it is destroyed after them: members go in reverse order, and
  // both trains are placed on this network.
  std::unique_ptr<TrackNetwork> net = straight_line(20);
  std::unique_ptr<Train> a, b;
  // Plain pointers; a and b own the trains. The order a, b matters, as the flag arrays passed to
  // collide_trains run parallel to it.
  std::vector<Train*> trains;

  // put_on_track takes the position of a train's front, so a train whose rear faces the gap is
  // shifted by its own length. Whichever way they face, the end of a nearest to b is at 500 and
  // the end of b nearest to a at 500 + gap.
  Meeting(const formats::WagonDefinition& wa, size_t na, bool a_along, const formats::WagonDefinition& wb,
          size_t nb, bool b_along, double gap) {
    a = std::make_unique<Train>(specs(wa, na), TrainSettings{});
    b = std::make_unique<Train>(specs(wb, nb), TrainSettings{});
    const double a_end = 500, b_end = 500 + gap;
    EXPECT_TRUE(a->put_on_track(net.get(), 2, a_along ? a_end : a_end - a->length(), a_along));
    EXPECT_TRUE(b->put_on_track(net.get(), 2, b_along ? b_end + b->length() : b_end, b_along));
    trains = {a.get(), b.get()};
  }

  // Along the node, whatever the way each train faces.
  static double sign(const Train& t) { return t.front() && !t.front()->forward ? -1.0 : 1.0; }
  // Car speeds count along the way their train faces, so each is turned to the node's direction
  // before summing. A train emptied by a coupling has no cars and adds nothing; its cars are then
  // counted in the train that took them.
  double momentum() const {
    double p = 0;
    for (const Train* t : trains) {
      for (const auto& c : t->cars()) p += sign(*t) * c.mass() * c.speed;
    }
    return p;
  }
  // No direction is needed here, as the speed is squared.
  double energy() const {
    double e = 0;
    for (const Train* t : trains) {
      for (const auto& c : t->cars()) e += c.mass() * c.speed * c.speed / 2;
    }
    return e;
  }
  // Velocities along the node.
  void set_velocities(float va, float vb) {
    // add_speed adds to what the train has, so this sets the velocity just for trains at rest. A
    // train facing against the node with vb = -0.5 gets +0.5: it drives forward, towards a.
    a->add_speed(static_cast<float>(va * sign(*a)));
    b->add_speed(static_cast<float>(vb * sign(*b)));
  }
  std::vector<TrainContact> tick() {
    // Contacts are settled before the trains move, so a coupling or a shared speed already holds
    // in the step that follows.
    auto contacts = collide_trains(trains, {});
    for (Train* t : trains) t->step();
    return contacts;
  }
};

TEST(TrainContacts, ContactsComeWithinOneTickOfClosing) {
  const auto wagon = make_wagon();
  Meeting m(wagon, 2, true, wagon, 2, true, 10);
  m.set_velocities(1, 0);
  EXPECT_TRUE(collide_trains(m.trains, {}).empty()) << "10 m apart at 1 m/s";
  const auto ahead = m.a->train_ahead(true, m.trains, 100);
  ASSERT_TRUE(ahead);
  EXPECT_EQ(ahead->train, m.b.get());
  // End 0 is a train's rear and 1 its front: a runs with its front into the rear of b.
  EXPECT_EQ(ahead->end, 0);
  EXPECT_NEAR(ahead->distance, 10, 1e-9);
  EXPECT_FALSE(m.a->train_ahead(true, m.trains, 9));
  EXPECT_FALSE(m.a->train_ahead(false, m.trains, 1000)) << "nothing behind";
  size_t ticks = 0;
  std::vector<TrainContact> contacts;
  while (contacts.empty() && ticks < 400) {
    contacts = m.tick();
    ++ticks;
  }
  ASSERT_EQ(contacts.size(), 1u);
  EXPECT_EQ(contacts[0].kind, uint8_t(TrainContactKind::coupled)) << "1 m/s on automatic couplings";
  // 1 m/s covers 0.05 m in a tick of 0.05 s, so 10 m take 200 ticks, and the contact comes with
  // the next check; two ticks either way are allowed.
  EXPECT_NEAR(static_cast<double>(ticks), 10 / 0.05 + 1, 2);
  EXPECT_EQ(m.a->cars().size(), 4u);
  // The absorbed train stays as an object without cars or network, so pointers to it remain valid
  // after the coupling.
  EXPECT_TRUE(m.b->cars().empty());
  EXPECT_FALSE(m.b->network());
  EXPECT_EQ(contacts[0].first, m.a.get());
  EXPECT_EQ(contacts[0].end, 1);
  EXPECT_EQ(contacts[0].same_ends, 0);
}

TEST(TrainContacts, ContactKindsFollowTheCouplingsTheSpeedAndTheForce) {
  auto slow = make_wagon();
  for (auto& c : slow.couplings) c.velocity = 0.5f;
  auto bar = make_wagon();
  for (auto& c : bar.couplings) c.type = 1;
  auto fragile = make_wagon();
  fragile.derail_buffer_force = 50000;
  const auto wagon = make_wagon();
  struct Case {
    const char* what;
    // A reference, and the trains keep pointers to their definitions too, so the wagons above must
    // outlive the cases and every Meeting built from them.
    const formats::WagonDefinition& w;
    float speed;
    TrainContactKind kind;
  } cases[] = {
      {"demo couplers at 0.3 m/s", wagon, 0.3f, TrainContactKind::coupled},
      {"0.4 m/s under a coupling speed of 0.5", slow, 0.4f, TrainContactKind::buffers},
      {"bar couplings", bar, 1, TrainContactKind::buffers},
      {"over the buffer force", fragile, 3, TrainContactKind::hard_buffers},
  };
  for (const Case& c : cases) {
    // The gap is less than one tick's travel in every case, so the first check already finds the
    // contact: even 0.3 m/s covers 0.015 m against 0.01 m.
    Meeting m(c.w, 3, true, c.w, 2, true, 0.01);
    m.set_velocities(c.speed, 0);
    const double p = m.momentum(), e = m.energy();
    const auto contacts = collide_trains(m.trains, {});
    ASSERT_EQ(contacts.size(), 1u) << c.what;
    EXPECT_EQ(contacts[0].kind, uint8_t(c.kind)) << c.what;
    EXPECT_NEAR(m.momentum(), p, std::fabs(p) * 1e-6) << c.what;
    EXPECT_LE(m.energy(), e * 1.001) << c.what;
    if (c.kind == TrainContactKind::buffers) {
      // After a buffer contact both trains run at one speed, total momentum over total mass. Three
      // wagons at 0.4 m/s against two standing give 3 * 0.4 / 5 = 0.24 m/s. The plain wagon's mass
      // serves, as the variants change other values.
      const float common = static_cast<float>(p / (5 * wagon.mass));
      for (const Train* t : m.trains) {
        for (const auto& car : t->cars()) EXPECT_NEAR(car.speed, common, 1e-6) << c.what;
      }
    }
    if (c.kind == TrainContactKind::hard_buffers) {
      // The cars at the contact derail: the first car of a, whose front struck, and the last of
      // b's two, whose rear was hit.
      EXPECT_EQ(m.a->cars()[0].derail_state, 2) << "pushed off the rails";
      EXPECT_EQ(m.b->cars()[1].derail_state, 2);
    }
  }
  // Trains that another player drives are not tested against each other; one of them meets ours
  // at the buffers and asks for the coupling, whichever end of the list it stands at. It runs
  // where its driver reports it: ours (a, running into it) stops at its buffers, and ours standing
  // (b) is not moved by it.
  for (const bool ours_first : {true, false}) {
    Meeting m(wagon, 2, true, wagon, 2, true, 0.01);
    m.set_velocities(1, 0);
    const uint8_t both[] = {1, 1};
    const uint8_t one[] = {uint8_t(ours_first ? 0 : 1), uint8_t(ours_first ? 1 : 0)};
    // The same meeting is used again below, so this call must leave speeds and cars as they were.
    EXPECT_TRUE(collide_trains(m.trains, both).empty());
    const auto contacts = collide_trains(m.trains, one);
    ASSERT_EQ(contacts.size(), 1u);
    const TrainContact& c = contacts[0];
    EXPECT_EQ(c.kind, uint8_t(TrainContactKind::coupling_asked));
    // The contact is told from our side: first is our train and end is the end of it that touched,
    // wherever it stands in the list.
    EXPECT_EQ(c.first, ours_first ? m.trains[0] : m.trains[1]);
    EXPECT_EQ(c.second, ours_first ? m.trains[1] : m.trains[0]);
    EXPECT_EQ(c.end, ours_first ? 1 : 0) << "a's front meets b's rear";
    EXPECT_EQ(c.same_ends, 0);
    EXPECT_EQ(m.a->cars().size(), 2u) << "not joined here";
    EXPECT_EQ(m.b->cars().size(), 2u);
    EXPECT_NEAR(m.a->cars()[0].speed, ours_first ? 0.0 : 1.0, 1e-6);
    EXPECT_NEAR(m.b->cars()[0].speed, 0.0, 1e-6);
  }
  // Too hard for the couplers, and over the buffers' force: ours is stopped and pushed off the rails,
  // the other's train is left to its driver; nothing is asked.
  Meeting hit(fragile, 2, true, fragile, 2, true, 0.01);
  hit.set_velocities(3, 0);
  const uint8_t theirs_b[] = {0, 1};
  const auto contacts = collide_trains(hit.trains, theirs_b);
  ASSERT_EQ(contacts.size(), 1u);
  EXPECT_EQ(contacts[0].kind, uint8_t(TrainContactKind::hard_buffers));
  EXPECT_NEAR(hit.a->cars()[0].speed, 0.0, 1e-6);
  EXPECT_EQ(hit.a->cars()[0].derail_state, 2);
  EXPECT_EQ(hit.b->cars()[1].derail_state, 0);
  EXPECT_NEAR(hit.b->cars()[0].speed, 0.0, 1e-6);
}

TEST(TrainContacts, MeetingsKeepMomentumAndNeverRaiseTheEnergy) {
  auto slow = make_wagon(30000, 12);
  // Higher than any closing speed of the buffer cases, the largest being 1.5 + 0.3 = 1.8 m/s, so
  // these trains meet at the buffers instead of coupling.
  for (auto& c : slow.couplings) c.velocity = 2;
  const auto heavy = make_engine(90000, 15);
  const auto wagon = make_wagon();
  struct Case {
    const char* what;
    const formats::WagonDefinition& wa;
    size_t na;
    bool a_along;
    const formats::WagonDefinition& wb;
    size_t nb;
    bool b_along;
    float va, vb;
  } cases[] = {
      {"coupling front to rear", wagon, 3, true, wagon, 4, true, 1.2f, 0.1f},
      {"coupling front to front", heavy, 1, true, wagon, 5, false, 0.8f, -0.5f},
      {"coupling rear to rear", wagon, 3, false, wagon, 2, true, 0.6f, 0},
      {"buffers", slow, 2, true, slow, 6, true, 1.5f, -0.3f},
      {"buffers front to front", slow, 4, true, slow, 3, false, 0.9f, -0.2f},
  };
  for (const Case& c : cases) {
    Meeting m(c.wa, c.na, c.a_along, c.wb, c.nb, c.b_along, 0.5);
    m.set_velocities(c.va, c.vb);
    // The momentum tolerance below is a fraction of p, so a new case needs velocities whose
    // momenta do not cancel out.
    const double p = m.momentum(), e = m.energy();
    bool met = false;
    for (int i = 0; i < 200; ++i) {
      // tick() stands first on purpose: with met in front, the short circuit would stop the trains
      // from moving after the first contact.
      met = !m.tick().empty() || met;
      ASSERT_NEAR(m.momentum(), p, std::fabs(p) * 1e-6) << c.what << " tick " << i;
      ASSERT_LE(m.energy(), e * 1.001) << c.what << " tick " << i;
    }
    EXPECT_TRUE(met) << c.what;
  }
}

TEST(TrainContacts, AFrontToFrontCouplingTurnsTheAbsorbedTrainAround) {
  const auto net = straight_line(20);
  const auto wagon = make_wagon();
  const auto engine = make_engine();
  auto a = std::make_unique<Train>(specs(wagon, 2), TrainSettings{});
  auto b = std::make_unique<Train>(specs({&engine, &wagon, &wagon}), TrainSettings{});
  ASSERT_TRUE(a->put_on_track(net.get(), 2, 500, true));
  // Facing against the node, b has its front 0.01 m beyond a's and the rest of its cars further
  // on. At 0.5 m/s it covers 0.025 m in a tick, enough to meet at once.
  ASSERT_TRUE(b->put_on_track(net.get(), 2, 500.01, false));
  b->add_speed(0.5f);
  std::vector<Train*> trains{a.get(), b.get()};
  const auto contacts = collide_trains(trains, {});
  ASSERT_EQ(contacts.size(), 1u);
  EXPECT_EQ(contacts[0].kind, 0);
  EXPECT_EQ(contacts[0].same_ends, 1);
  ASSERT_EQ(a->cars().size(), 5u);
  // Cars are listed from the front, and b now lies ahead of a, so its three cars come first in
  // reverse order: wagon, wagon, engine. The cars of a follow unflipped from index 3.
  EXPECT_EQ(a->cars()[2].type, &engine) << "the engine met the joint";
  EXPECT_EQ(a->cars()[2].flipped, 1);
  EXPECT_EQ(a->cars()[0].flipped, 1);
  EXPECT_EQ(a->cars()[3].flipped, 0);
  // Joining changes the sign with the direction but not the size of the speed; evening out the
  // speeds is left to later steps.
  EXPECT_FLOAT_EQ(a->cars()[2].speed, -0.5f);
  // Walking the train's length from its rear must end at its front, which shows that both ends and
  // the length were updated together.
  TrackTraveller walk = *a->rear();
  walk.move(a->length(), JunctionMode::plain, kNoHolder);
  EXPECT_NEAR(walk.offset, a->front()->offset, 1e-6);
  EXPECT_EQ(a->front()->forward, true);
  // A cut sets bit 0x01 on a car's front end and 0x02 on its rear end; a car inside a joined train
  // carries neither.
  EXPECT_EQ(a->cars()[2].coupling_flags & 0x03, 0);
}

TEST(TrainContacts, SplittingCutsTheCarsWithTheirStateAndVentsTheCut) {
  const auto net = straight_line(20);
  const auto wagon = make_wagon();
  const auto engine = make_engine();
  TrainSettings settings;
  settings.coupler_substeps = 3;
  Train t(specs({&engine, &wagon, &wagon, &wagon, &wagon}), settings);
  ASSERT_TRUE(t.put_on_track(net.get(), 2, 500, true));
  t.set_controller(0, testing::fixed_force(0));
  // The index names the first car of the part cut off, and both parts need a car: with five cars 1
  // to 4 are possible, while 0 and 5 give null.
  EXPECT_FALSE(t.split(0, false, false));
  EXPECT_FALSE(t.split(5, false, false));
  Train unplaced(specs(wagon, 3), settings);
  EXPECT_FALSE(unplaced.split(1, false, false));
  std::vector<double> positions;
  for (const auto& c : t.cars()) positions.push_back(c.position);
  const auto front = *t.front();
  const auto rear = *t.rear();
  const auto q = t.split(2, false, true);
  ASSERT_TRUE(q);
  ASSERT_EQ(t.cars().size(), 2u);
  ASSERT_EQ(q->cars().size(), 3u);
  EXPECT_EQ(t.cars()[1].position, 0);
  // Positions count from the last car, which is at 0. The front part has a new last car and is
  // measured afresh from it; the tail keeps its last car and so its values.
  EXPECT_EQ(t.cars()[0].position, positions[0] - positions[1]);
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(q->cars()[i].position, positions[i + 2]);
  // Ids are handed out in sequence, so this also shows that the refused split of the unplaced
  // train used none up.
  EXPECT_EQ(q->id(), unplaced.id() + 1) << "the next id";
  EXPECT_EQ(q->settings().coupler_substeps, 3u);
  EXPECT_EQ(t.state().controllers.size(), 2u);
  EXPECT_TRUE(t.state().controllers[0]);
  EXPECT_EQ(q->state().outputs.size(), 3u);
  EXPECT_EQ(*t.front(), front);
  EXPECT_EQ(*q->rear(), rear);
  EXPECT_NEAR(t.rear()->offset - q->front()->offset, wagon.couplings[0].r0[0], 1e-6) << "the coupling's gap";
  // Even bits (0x55) belong to a car's front end and odd bits (0xAA) to its rear. Without 0x80
  // this leaves 0x2A; at the tail's front, 0x55 without 0x40 leaves 0x15.
  EXPECT_EQ(t.cars()[1].end_flags & 0xAA, 0xAA & ~0x80) << "rear hoses off, the valve open";
  EXPECT_EQ(q->cars()[0].end_flags & 0x55, 0x15);
  EXPECT_EQ(t.cars()[1].coupling_flags, 0x02);
  EXPECT_EQ(q->cars()[0].coupling_flags, 0x01);
  const float pipe_t = t.cars()[1].brake_pipe, pipe_q = q->cars()[0].brake_pipe;
  t.step();
  q->step();
  EXPECT_LT(t.cars()[1].brake_pipe, pipe_t) << "the cut vents";
  EXPECT_LT(q->cars()[0].brake_pipe, pipe_q);
  // With true as the second argument the valves at the cut stay closed: 0x80 and 0x40 remain set
  // on its two sides.
  const auto closed = q->split(1, true, false);
  ASSERT_TRUE(closed);
  EXPECT_EQ(q->cars()[0].end_flags & 0x80, 0x80);
  EXPECT_EQ(closed->cars()[0].end_flags & 0x40, 0x40);
}

TEST(TrainContacts, ReversingATrainTurnsEveryCarAndItsFlags) {
  const auto wagon = make_wagon();
  TrainSettings s;
  s.body_motion = 0;
  // The middle wagon starts flipped, so the reversal has to toggle the flag of each car and not
  // simply set it.
  Train t({{&wagon, 0, 0, {}}, {&wagon, 1, 0, {}}, {&wagon, 0, 0, {}}}, s);
  t.set_car_flags(0, 3, 0x01, true);
  t.set_car_flags(0, 1, 0x10, true);
  // Unequal extents, so that swapping front and rear shows in the result.
  t.set_car_extents(2, 3, 4);
  t.add_speed(2);
  const double head = t.cars()[0].position;
  t.reverse();
  const auto& c = t.cars();
  // Front and rear flags sit in neighbouring bits and trade places when a car turns: 0x01 becomes
  // 0x02, 0x10 becomes 0x20 and 0x55 becomes 0xAA.
  EXPECT_EQ(c[2].chocks, 0x02);
  EXPECT_EQ(c[2].coupling_flags, 0x20);
  EXPECT_EQ(c[2].end_flags, 0xAA) << "the old head's flags now at its rear";
  EXPECT_EQ(c[0].end_flags, 0x55);
  EXPECT_EQ(c[0].bogie_offset, (std::array<float, 2>{4, 3}));
  EXPECT_EQ(c[0].flipped, 1);
  EXPECT_EQ(c[1].flipped, 0);
  EXPECT_EQ(c[0].position, head);
  EXPECT_EQ(c[2].position, 0);
  // The cars move over the ground as before; the sign changes because the train now faces the
  // other way.
  EXPECT_EQ(c[1].speed, -2);
  t.reverse();
  EXPECT_EQ(t.cars()[0].chocks, 0x01);
  EXPECT_EQ(t.cars()[1].flipped, 1);
}

}  // namespace
}  // namespace tarvelo::simulation
