// The supply of electric engines: feeders and their voltage drop, sections and gaps, switching,
// cable groups that share their current, wire that burns and recovers, and load reports.
#include "tarvelo/simulation/electrification/electrification.h"

#include "train_fixtures.h"

#include <gtest/gtest.h>

#include <vector>

namespace tarvelo::simulation {
namespace {

using testing::at_end;
using testing::at_start;
using testing::NetworkBuilder;

// Checks what an electric engine finds at a place on the line and what its draw does to the wire
// and the substations. The tests build a supply from route_data over a single 1000 m node, change
// its switches or overrides, and ask supply_at again. The ElectricTrain tests go further: they
// step a real train once so that it has a power demand, then call collect_current repeatedly,
// which writes currents and burn states back to the cars and adds to the load counters. Supply
// kinds read 0 for no wire, 1 for wire without voltage and 2 for a live wire.
constexpr uint32_t kBigId = 4000000000u;  // section ids are whatever a file holds

// End 1 - node 2 (1000 m along +z) - end 3.
std::unique_ptr<TrackNetwork> line_network() {
  NetworkBuilder b;
  b.straight(1, 1000);
  b.end_node(1, {at_start(2)});
  b.vector_node(2, {1}, {at_end(1), at_start(3)});
  b.end_node(3, {at_end(2)});
  return b.build();
}

// The default active value 3 marks a source that may feed; the tests use 2 for one that may not
// until it is switched in.
formats::PowerSource source(uint32_t substation, uint32_t phase = 1, uint32_t active = 3) {
  formats::PowerSource s;
  s.substation = substation;
  s.phase = phase;
  s.active = active;
  return s;
}

// 25 kV 50 Hz with 100 V/km from substation 7, 3 kV DC from substation 8; wire of type 5 over
// node 2 (300 A), markers: section kBigId from 0, a gap from 300, section 2 from 600.
formats::Electrification route_data() {
  formats::Electrification d;
  d.electrified = d.electrotype_ok = d.electrodb_ok = true;
  d.electrotype.supply_types = {{1, "25 kV", 0, 25000, 50, 100}, {2, "3 kV", 0, 3000, 0, 0}};
  formats::CatenaryType wire;
  wire.id = 5;
  wire.type = 1;
  wire.burn_q = 300;
  d.electrotype.catenary_types = {wire};
  formats::ElectricSubstation ac;
  ac.id = 7;
  ac.supply_type = 1;
  ac.voltage = 25000;
  // Copied from the first substation, so whatever is not set below is the same for both.
  formats::ElectricSubstation dc = ac;
  dc.id = 8;
  dc.supply_type = 2;
  dc.voltage = 3000;
  d.electrotype.substations = {ac, dc};
  formats::ElectricSection first;
  first.id = kBigId;
  first.sources = {source(7)};
  formats::ElectricSection second;
  second.id = 2;
  second.sources = {source(7, 1, 3), source(8, 1, 2)};
  // An index into sources, not a substation id: section 2 starts on substation 7.
  second.current_source = 0;
  d.electrodb.sections = {first, second};
  formats::NodeElectrification node;
  node.node = 2;
  // Overrides address these markers by index: 0 is the first section, 1 the gap, 2 the second
  // section.
  node.electricity = {{kBigId, 0, 0}, {0, 300, 0}, {2, 600, 0}};
  // The length of -1 carries the wire on to the end of the node.
  node.catenary = {{5, 0, -1, 0, 0}};
  d.electrodb.nodes = {node};
  return d;
}

// The line runs along +z from the origin, so an offset on node 2 serves directly as z.
WorldPose pose_at(double z) {
  WorldPose p;
  p.z = z;
  return p;
}

TEST(Electrification, AFeederGivesItsShareLessTheDropAlongTheLine) {
  auto network = line_network();
  auto data = route_data();
  // The feeder is changed before data is moved into the supply; later changes go through e.data.
  formats::PowerSource& feeder = data.electrodb.sections[0].sources[0];
  feeder.feeder_q = 50;
  feeder.feeder_pos = formats::RoutePosition{0, 0, 0, 0, 10000};
  Electrification e(std::move(data), network.get());
  EXPECT_EQ(e.mode, Electrification::sections);
  const LineSupply s = e.supply_at(2, 100, pose_at(0), nullptr);
  EXPECT_EQ(s.kind, 2);
  // The feeder gives 50 % of 25000 V, which is 12500, and 10 km at 100 V/km take off 1000.
  EXPECT_FLOAT_EQ(s.voltage, 11500);
  EXPECT_EQ(s.frequency, 50);
  EXPECT_EQ(s.section, 0);
  EXPECT_EQ(s.source, 0);
  EXPECT_EQ(s.wire_rating, 300);
  // Taps replace the nominal voltage; phases count from 1, and a phase 0 takes the first tap.
  e.set_substation_taps(7, {20000, 26000});
  EXPECT_FLOAT_EQ(e.supply_at(2, 100, pose_at(0), nullptr).voltage, 10000 - 1000);
  e.data.electrodb.sections[0].sources[0].phase = 0;
  EXPECT_FLOAT_EQ(e.supply_at(2, 100, pose_at(0), nullptr).voltage, 10000 - 1000);
  // A phase beyond the two taps takes the last one: half of 26000 is 13000, less the same drop.
  e.data.electrodb.sections[0].sources[0].phase = 9;
  EXPECT_FLOAT_EQ(e.supply_at(2, 100, pose_at(0), nullptr).voltage, 13000 - 1000);
  e.set_substation_off(7, true, -1);
  EXPECT_EQ(e.supply_at(2, 100, pose_at(0), nullptr).kind, 1) << "wire without voltage";
}

TEST(Electrification, TheModeFollowsWhatTheRouteGives) {
  auto network = line_network();
  formats::Electrification types_only = route_data();
  types_only.electrodb_ok = false;
  Electrification one(std::move(types_only), network.get());
  EXPECT_EQ(one.mode, Electrification::one_supply);
  // With the supply types but no section database, one supply holds everywhere, even on node 99,
  // which the network does not have; section and source stay -1.
  for (const uint32_t node : {0u, 2u, 99u})
    EXPECT_EQ(one.supply_at(node, 5, pose_at(0), nullptr), (LineSupply{2, 25000, 50, -1, -1, 1}));

  Electrification none(formats::Electrification{}, network.get());
  EXPECT_EQ(none.mode, Electrification::not_electrified);
  EXPECT_EQ(none.supply_at(2, 5, pose_at(0), nullptr).kind, 0);
  EXPECT_TRUE(none.sections_near(2).empty());

  formats::Electrification flag_only;
  flag_only.electrified = true;
  Electrification engines(std::move(flag_only), network.get());
  formats::EngineDefinition engine;
  engine.line_voltages = {{{2400, 4000, 0, 0}}, {{19000, 29000, 49, 51}}};
  // With nothing but the flag, the voltage comes from the engine's first accepted range: the
  // middle of 2400 and 4000 is 3200. Without an engine it is 3000.
  EXPECT_EQ(engines.supply_at(2, 5, pose_at(0), &engine), (LineSupply{2, 3200, 0, -1, -1, 1}));
  EXPECT_EQ(engines.supply_at(2, 5, pose_at(0), nullptr).voltage, 3000);
  EXPECT_TRUE(accepts_supply(engine, 25000, 50));
  EXPECT_FALSE(accepts_supply(engine, 25000, 60));
  EXPECT_FALSE(accepts_supply(engine, 0, 0));
  // An engine that lists no line voltages accepts any supply.
  EXPECT_TRUE(accepts_supply(formats::EngineDefinition{}, 1, 123));
}

TEST(Electrification, GapsOverridesAndSwitchingChooseTheSource) {
  auto network = line_network();
  Electrification e(route_data(), network.get());
  const auto at = [&](double offset) { return e.supply_at(2, offset, pose_at(offset), nullptr); };
  EXPECT_EQ(at(400).kind, 1) << "a gap has no section";
  // The arguments are node, marker index and override. At a gap the override picks a neighbouring
  // section; at a section's marker, as further down, it picks a source by index.
  e.set_phase(2, 1, 1);
  EXPECT_EQ(at(400).section, 0) << "override 1 takes the section before the gap";
  e.set_phase(2, 1, 2);
  EXPECT_EQ(at(400).section, 1);
  e.set_phase(2, 1, -1);
  EXPECT_EQ(at(400).kind, 1);

  EXPECT_EQ(at(700).source, 0);
  EXPECT_EQ(at(700).voltage, 25000);
  e.set_phase(2, 2, 1);
  EXPECT_EQ(at(700).kind, 1) << "source 1 may not feed while it is not current";
  e.set_phase(2, 2, 9);
  EXPECT_EQ(at(700).source, 0) << "an override beyond the sources is none";
  e.set_phase(2, 2, -2);
  EXPECT_EQ(at(700).kind, 1) << "switched off";
  // Clears the marker's override, which would otherwise hide the section switching that follows.
  e.set_phase(2, 2, -1);

  // Takes the section's index, whereas set_section_power takes its id, so 1 here and 2 there mean
  // the same section. Feeding from source 1 swaps the flags from {3, 2} to {2, 3}.
  e.set_section_feed(1, 1);
  EXPECT_EQ(e.section_source(1), 1);
  EXPECT_EQ(e.source_flags[1], (std::vector<uint32_t>{2, 3}));
  EXPECT_EQ(at(700).voltage, 3000);
  EXPECT_EQ(e.section_supply_type(1)->id, 2u);
  e.set_section_power(2, -2);
  EXPECT_EQ(e.section_source(1), -1);
  EXPECT_EQ(at(700).kind, 1) << "no source may feed";
  e.set_section_power(2, -1);
  EXPECT_EQ(e.section_source(1), 1) << "the state before the network's first switch";
  EXPECT_EQ(e.source_flags[1], (std::vector<uint32_t>{2, 3}));
  e.set_section_feed(1, 7);
  EXPECT_EQ(e.section_source(1), -1);
  // Without a choice the best of the sources that may feed wins, with the lower frequency.
  EXPECT_EQ(at(700).voltage, 25000);
  // The answer joins 25000 V from the one source with 0 Hz from the other.
  EXPECT_EQ(at(700).frequency, 0);
  EXPECT_EQ(e.section_source(5), -1);
  EXPECT_EQ(e.find_substation(8)->voltage, 3000);
  EXPECT_EQ(e.find_substation(9), nullptr);

  e.phase_matching = true;
  e.set_section_feed(1, 0);
  formats::EngineDefinition dc_engine;
  dc_engine.line_voltages = {{{2000, 4000, 0, 0}}};
  // With phase matching on, the engine's range of 2000 to 4000 V picks source 1, although the
  // section has just been set to feed from source 0.
  const LineSupply matched = e.supply_at(2, 700, pose_at(700), &dc_engine);
  EXPECT_EQ(matched.source, 1);
  EXPECT_EQ(matched.voltage, 3000);
}

TEST(Electrification, NodeStretchesJoinWhatIsAlike) {
  auto network = line_network();
  auto data = route_data();
  // Wire lies over 0 to 450 in two pieces that touch, and over 700 to 800. The joint at 200 must
  // not show in the stretches, nor the section marker at 600, which falls where there is no wire.
  data.electrodb.nodes[0].catenary = {{5, 0, 200, 0, 0}, {5, 200, 250, 0, 0}, {5, 700, 100, 0, 0}};
  // No section has the id 77, so from 750 on the wire is there but has no voltage.
  data.electrodb.nodes[0].electricity.push_back({77, 750, 0});
  // No source is current now, yet the section stays live from 700 to 750, because one of its
  // sources may still feed.
  data.electrodb.sections[1].current_source = 9;
  Electrification e(std::move(data), network.get());
  EXPECT_EQ(e.section_source(1), -1) << "a current source beyond the sources is none";
  EXPECT_EQ(e.sections_near(2), (std::vector<WireStretch>{{0, 300, 2, 0},
                                                          {300, 450, 1, -1},
                                                          {450, 700, 0, -1},
                                                          {700, 750, 2, 1},
                                                          {750, 800, 1, -1},
                                                          {800, 1000, 0, -1}}));
  EXPECT_EQ(e.supply_at(2, 500, pose_at(500), nullptr).kind, 0);
}

class ElectricTrain : public ::testing::Test {
 protected:
  void SetUp() override {
    network_ = line_network();
    engine_ = testing::make_engine();
    engine_.engine->type = 0;
    // The burn test draws 600 A to go over this limit; the currents in the other tests stay well
    // below it.
    engine_.engine->max_line_current = 500;
    wagon_ = testing::make_wagon();
  }

  // Engines and a wagon on node 2 in section kBigId, each engine demanding `power`.
  std::unique_ptr<Train> train(std::vector<const formats::WagonDefinition*> cars, float power) {
    std::vector<Train::CarSpec> list;
    for (const auto* w : cars) list.push_back({w, 0, 0, {}});
    auto t = std::make_unique<Train>(std::move(list), TrainSettings{});
    EXPECT_TRUE(t->put_on_track(network_.get(), 2, 200, true));
    for (size_t i = 0; i < cars.size(); ++i) {
      if (!cars[i]->engine) continue;
      ControllerOutputs out;
      out.power = power;
      t->set_controller(i, std::make_unique<testing::FixedOutputs>(out));
    }
    // One step is run with the controllers in place before collect_current reads the demand.
    t->step();
    return t;
  }

  std::unique_ptr<TrackNetwork> network_;
  formats::WagonDefinition engine_, wagon_;
};

TEST_F(ElectricTrain, ACableGroupSharesItsCurrentByRaisedPantographs) {
  Electrification e(route_data(), network_.get());
  auto t = train({&engine_, &wagon_, &engine_}, 1.5e6f);
  // A cable joint needs the flag on both facing ends, so the rear of one car and the front of the
  // next are set together, joining all three cars through the wagon.
  for (size_t car : {0u, 1u}) {
    t->set_car_flags(car, 4, car_flags::kBusRear, true);
    t->set_car_flags(car + 1, 4, car_flags::kBusFront, true);
  }
  // One bit mask for each car: one pantograph up on the first engine, none on the wagon, two on
  // the last engine.
  const std::vector<uint8_t> raised{1, 0, 3};
  const GroupSupply g = e.collect_current(*t, raised, 0.05);
  EXPECT_EQ(g.voltage, 25000);
  EXPECT_EQ(g.frequency, 50);
  // 3 MW over 25 kV is 120 A, a third on the first engine's one pantograph.
  EXPECT_FLOAT_EQ(t->cars()[0].pantograph_current, 40);
  EXPECT_FLOAT_EQ(t->cars()[2].pantograph_current, 80);
  EXPECT_EQ(t->cars()[1].pantograph_current, 0) << "no engine";
  EXPECT_EQ(t->cars()[0].line_voltage, 25000);
  EXPECT_TRUE(e.burns.empty());

  // Cut between the wagon and the last engine: two groups, the lone one draws alone.
  t->set_car_flags(2, 4, car_flags::kBusFront, false);
  e.collect_current(*t, raised, 0.05);
  EXPECT_FLOAT_EQ(t->cars()[0].pantograph_current, 60);
  EXPECT_FLOAT_EQ(t->cars()[2].pantograph_current, 60);
}

TEST_F(ElectricTrain, WireBurnsAtOnceAboveTheLimitAndRecoversAfterAMinute) {
  Electrification e(route_data(), network_.get());
  // 15 MW over 25 kV is 600 A, above the 500 A limit, and with no burn time set the wire burns in
  // the first call.
  auto t = train({&engine_}, 25000.0f * 600);
  const std::vector<uint8_t> raised{1};
  e.collect_current(*t, raised, 0.05);
  ASSERT_EQ(e.burns.size(), 1u);
  EXPECT_EQ(e.burns[0].train, t->id());
  EXPECT_FLOAT_EQ(e.burns[0].current, 600);
  EXPECT_EQ(t->cars()[0].wire_burnt, 1);
  EXPECT_EQ(t->cars()[0].pantograph_current, 0);
  // 1199 steps of 0.05 s come to 59.95 s, just short of the minute.
  for (int i = 0; i < 1199; ++i) e.collect_current(*t, raised, 0.05);
  EXPECT_EQ(t->cars()[0].wire_burnt, 1) << "still burnt after 59.95 s";
  EXPECT_EQ(t->cars()[0].pantograph_current, 0);
  // Without this the recovered wire would burn again as soon as it carried 600 A. The two steps
  // that follow pass the 60 s mark.
  e.burning = false;
  for (int i = 0; i < 2; ++i) e.collect_current(*t, raised, 0.05);
  EXPECT_EQ(t->cars()[0].wire_burnt, 0);
  EXPECT_FLOAT_EQ(t->cars()[0].pantograph_current, 600);

  // With a burn time the wire heats with the current against its rating.
  engine_.engine->line_current_burn_time = 0.02f;  // burns at a heat of 10
  e.burning = true;
  for (int i = 0; i < 95; ++i) e.collect_current(*t, raised, 0.05);  // 600 A on a 300 A wire: 0.1 a step
  // Heat grows by 600 / 300 * 0.05 = 0.1 a step, so 95 steps reach 9.5 and the count still holds
  // just the earlier burn.
  EXPECT_EQ(e.burns.size(), 1u);
  EXPECT_NEAR(t->cars()[0].wire_heat, 9.5, 0.01);
  // Ten more steps carry the heat past 10. A burnt wire draws no current, so the steps left over
  // add no third burn.
  for (int i = 0; i < 10; ++i) e.collect_current(*t, raised, 0.05);
  EXPECT_EQ(e.burns.size(), 2u);
}

TEST_F(ElectricTrain, LoadsAreReportedEveryTwoSeconds) {
  Electrification e(route_data(), network_.get());
  auto t = train({&engine_}, 1e6f);
  const std::vector<uint8_t> raised{1};
  // 39 steps are 1.95 s, one short of a report. Each step collects the currents first and then
  // lets age_wires advance the time.
  for (int i = 0; i < 39; ++i) {
    e.collect_current(*t, raised, 0.05);
    e.age_wires(0.05);
  }
  EXPECT_TRUE(e.power_log.empty());
  // Loads are kept by substation and phase. The entry exists before the first report, with its
  // power still at 0.
  const auto key = std::pair<uint32_t, uint32_t>{7, 1};
  ASSERT_EQ(e.substation_list().count(key), 1u);
  EXPECT_EQ(e.substation_list().at(key).power, 0);
  e.collect_current(*t, raised, 0.05);
  e.age_wires(0.05);
  ASSERT_EQ(e.power_log.size(), 1u);
  // 1 MW over the 2 s is 2 MJ, and the reported power is that energy divided by the 2 s.
  EXPECT_NEAR(e.power_log[0].energy, 2e6, 1);
  EXPECT_NEAR(e.substation_list().at(key).power, 1e6, 1);
  e.set_substation_off(7, true, 0);
  e.collect_current(*t, raised, 0.05);
  EXPECT_EQ(e.substation_list().at(key).energy, 0) << "a substation that is off delivers nothing";
}

}  // namespace
}  // namespace tarvelo::simulation
