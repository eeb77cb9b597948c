// The car menu over the demo's goods train: what a coupling or bogie offers by the cars' state,
// the pick under the cursor, the actions and their sound events, the coupling repair and the
// cargo information.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <glm/ext/matrix_clip_space.hpp>
#include <glm/ext/matrix_transform.hpp>

#include "../frame/frame_fixture.h"
#include "headless_ui.h"
#include "tarvelo/viewer/shell/text/text_table.h"

namespace tarvelo::viewer {
namespace {

using testing::FrameView;
constexpr std::uint8_t kCoupling = CarPart::kCoupling, kBogie = CarPart::kBogie;
constexpr std::uint8_t kFront = CarPart::kFront, kRear = CarPart::kRear;

// Keeps the order of the items and drops their labels, for the tests where the wording does not
// matter.
std::vector<std::int32_t> ids(const std::vector<CarMenuItem>& items) {
  std::vector<std::int32_t> out;
  for (const CarMenuItem& item : items) out.push_back(item.action);
  return out;
}

// A driven goods train of five cars with short ways to its cars, definitions and menu. Cars are
// counted from 0 here, while the menu's texts count from 1. The tests check that train is not 0
// where a failed placing would mislead them.
struct GoodsView : FrameView {
  GoodsView() {
    // The tests compare English labels and messages, so the language is set before a menu is asked
    // for.
    set_language(1);
    train = place("Demo_Goods", 300, kRoleDriven);
  }
  simulation::Train& sim() { return *view->player_unit().train; }
  simulation::TrainCar& car(std::size_t i) {
    // The simulation alone wears shoes; the tests set the wear it would reach.
    return const_cast<simulation::TrainCar&>(sim().cars()[i]);
  }
  // Matches by the type pointer of the simulation's car. Cars of the same type share one
  // definition, so a change made through one of them shows on the others too.
  formats::WagonDefinition& definition(std::size_t i) {
    for (auto& d : view->consists.definitions_for_tests())
      if (d.get() == sim().cars()[i].type) return *d;
    throw std::runtime_error("no definition");
  }
  // Asks the view directly what a part offers, without opening the menu window.
  std::vector<std::int32_t> items(std::uint8_t kind, std::uint64_t c, std::uint8_t end) {
    return ids(view->car_menu_actions({kind, train, c, end}));
  }
  // Applies an action at once, past the steps of opening, choosing and passing that the window
  // goes through.
  void act(std::uint8_t kind, std::uint64_t c, std::uint8_t end, std::int32_t action) {
    view->apply_car_menu_action({kind, train, c, end}, action);
  }
  // Hands over the queued sound events and leaves the queue empty, so the next check sees just
  // what came after this one.
  std::vector<std::uint32_t> take_events(std::size_t i) {
    return std::exchange(view->player_unit().cars[i].pending_events, {});
  }
  std::uint64_t train = 0;
};

TEST(CarMenu, AJointOffersTheSameFromEitherCarAndAnOpenEndNoCouple) {
  GoodsView g;
  ASSERT_NE(g.train, 0u);
  // The joint behind car 0 is the joint in front of car 1. The same list, in the same order, has
  // to come from both sides.
  const std::vector<CarMenuItem> joint = g.view->car_menu_actions({kCoupling, g.train, 0, kRear});
  EXPECT_EQ(joint, (std::vector<CarMenuItem>{
                       {1, "Uncouple"}, {8, "Close end valves"}, {2, "Disconnect train pipe"}}));
  EXPECT_EQ(g.view->car_menu_actions({kCoupling, g.train, 1, kFront}), joint);
  // The train closes the valves at its own open ends.
  EXPECT_EQ(g.view->car_menu_actions({kCoupling, g.train, 0, kFront}),
            (std::vector<CarMenuItem>{{9, "Open end valve"}, {15, "Lock coupling opened"}}));
  // Action numbers belong to the kind of part: 2 is the train pipe at a coupling but the chocks at
  // a bogie. The later tests use 6 for the hand brake, 11 for a valve and 43, 45 and 46 for the
  // brake shoes.
  EXPECT_EQ(g.items(kBogie, 1, kFront), (std::vector<std::int32_t>{2, 6, 11, 43, 45, 46}));
  // A train that does not exist and, below, a car index one past the last of five both give an
  // empty list and no failure.
  EXPECT_TRUE(g.view->car_menu_actions({kCoupling, 424242, 0, kRear}).empty());
  EXPECT_TRUE(g.items(kBogie, 5, kFront).empty());

  // Bar couplings at both sides of a joint cannot be uncoupled there; one bar is not enough.
  for (std::size_t i : {1, 2})
    g.definition(i).couplings = {formats::Coupling{.type = 1}, formats::Coupling{.type = 1}};
  // Only the uncoupling, 1, is gone; the valves and the pipe can still be worked at a bar
  // coupling.
  EXPECT_EQ(g.items(kCoupling, 1, kRear), (std::vector<std::int32_t>{8, 2}));
  g.definition(2).couplings = {};
  EXPECT_EQ(g.items(kCoupling, 1, kRear), (std::vector<std::int32_t>{1, 8, 2}));
}

// Wear counts from 0.3 on, that value included; fire brings the item at a wear of 0.1 as well; at
// 1.0 the label changes while the action stays 44.
TEST(CarMenu, BrakeShoeWearAndTheDistributorModeFollowTheirThresholds) {
  GoodsView g;
  const struct {
    float wear;
    bool fire;
    const char* item;
  } shoes[] = {{0.29f, false, nullptr},
               {0.3f, false, "Brake shoes worn or alight (fit new ones)"},
               {0.1f, true, "Brake shoes worn or alight (fit new ones)"},
               {1.0f, false, "Brake shoes burnt away (fit new ones)"}};
  for (const auto& c : shoes) {
    // All the bogies of the car get the same state, so the result does not hang on which of them
    // the front end leads to.
    for (auto& bogie : g.car(1).shoes) bogie = {.burn = c.wear, .on_fire = c.fire};
    const std::vector<CarMenuItem> items = g.view->car_menu_actions({kBogie, g.train, 1, kFront});
    // Searched by its number, since the item may be missing and its position in the list is not
    // what is tested.
    const auto fit =
        std::find_if(items.begin(), items.end(), [](const CarMenuItem& i) { return i.action == 44; });
    // A null item means "not offered" and is compared as an empty string; building a string from
    // the null pointer itself is not allowed.
    EXPECT_EQ(fit == items.end() ? std::string() : fit->label, c.item ? std::string(c.item) : std::string())
        << c.wear;
  }

  // The plain bogie list in the first test has no item 40. It is looked for once realistic air is
  // on, so the test first makes sure that the scripted air really runs.
  g.sim().set_realistic_air(1);
  ASSERT_TRUE(g.sim().scripted_air_active());
  // The border is at 60000 and belongs to the medium mode; one more makes the wagon loaded.
  const struct {
    float mass;
    const char* label;
  } modes[] = {{60000, "Distributor: medium mode (switch to loaded)"},
               {60001, "Distributor: loaded mode (switch to empty)"}};
  for (const auto& c : modes) {
    g.definition(1).mass = c.mass;
    const std::vector<CarMenuItem> items = g.view->car_menu_actions({kBogie, g.train, 1, kFront});
    EXPECT_NE(std::find(items.begin(), items.end(), CarMenuItem{40, c.label}), items.end()) << c.mass;
  }
  // Loaded by its mass alone, the first press makes it empty.
  g.definition(1).mass = 70000;
  // The mode follows the mass until someone sets it. The press moves on from loaded and stores 1,
  // the empty mode, although the mass is still 70000.
  g.act(kBogie, 1, kFront, 40);
  EXPECT_EQ(g.car(1).distributor[0], 1);
  EXPECT_EQ(g.view->windows.message(), "car 2: distributor in empty mode");
}

// Two standing trains, the second beyond the first one's front by a share of the couplers' reach.
TEST(CarMenu, AutomaticCouplersAreOfferedCoupleOnlyLockedOpenAndCloseEnough) {
  // Both conditions are tried apart and together: locked but too far, near but not locked, and
  // both met. The limit lies somewhere between 0.7 and 0.9 of the reach.
  const struct {
    double share;
    bool locked;
    bool offered;
  } cases[] = {{0.9, false, false}, {0.9, true, false}, {0.7, false, false}, {0.7, true, true}};
  for (const auto& c : cases) {
    // Built anew for each case, because a successful coupling merges the two trains.
    GoodsView g;
    const std::uint64_t light = g.place("Demo_Light", 500);
    ASSERT_NE(light, 0u);
    // A reach of 1 m on every coupling makes 2 m for the pair, so the shares 0.9 and 0.7 stand for
    // gaps of 1.8 and 1.4 m.
    for (auto& d : g.view->consists.definitions_for_tests())
      for (formats::Coupling& coupling : d->couplings) coupling.r0[0] = 1.0f;
    // This reference and the list of pointers below serve to set the gap; they are not used after
    // the coupling, which leaves a single unit.
    simulation::Train& other = *g.view->train_by_id(light);
    const std::vector<simulation::Train*> trains{&g.sim(), &other};
    // Measured afresh at each call, since the other train is moved in between.
    const auto gap = [&] { return g.sim().train_ahead(true, trains, 1000.0); };
    ASSERT_TRUE(gap());
    const double want = 2.0 * c.share;
    other.advance(want - gap()->distance);
    if (std::abs(gap()->distance - want) > 1e-3) other.advance(2 * (gap()->distance - want));
    // The case says nothing unless the gap is really the one asked for, so it is checked to a
    // millimetre first.
    ASSERT_NEAR(gap()->distance, want, 1e-3);
    if (c.locked) g.sim().set_car_flags(0, 1, simulation::car_flags::kLockFront, true);
    const std::vector<std::int32_t> items = g.items(kCoupling, 0, kFront);
    // When coupling is possible it heads the list. The test for emptiness comes first because an
    // empty vector has no element 0.
    EXPECT_EQ(!items.empty() && items[0] == 16, c.offered) << c.share << " " << c.locked;
    if (!c.offered) continue;

    g.act(kCoupling, 0, kFront, 16);
    ASSERT_EQ(g.view->units.size(), 1u);
    // Compares the beginning alone; rfind with position 0 can match nowhere else.
    EXPECT_EQ(g.view->windows.message().rfind("coupled: ", 0), 0u) << g.view->windows.message();
    // Coupling uses up the lock, so the flag is gone from the joint afterwards.
    EXPECT_EQ(g.car(0).coupling_flags & simulation::car_flags::kLockFront, 0);
  }
}

TEST(CarMenu, EndValvesAndPipesQueueTheirSoundsOnBothCars) {
  GoodsView g;
  g.view->car_menu.open(kCoupling, g.train, 0, kRear);
  // choose just notes the item; pass carries it out, and the menu closes because the action was
  // done.
  g.view->car_menu.choose(8);
  g.view->car_menu.pass(*g.view, g.camera.eye());
  EXPECT_FALSE(g.view->car_menu.target());
  // 0x80 is added for the rear end just closed, and 0x40 is its counterpart at the front of car 1.
  // The set 0x55 was there before and gives 0xD5 in total, the value the report prints.
  EXPECT_EQ(g.car(0).end_flags, 0x55 | 0x80);  // its front end is the train's open one
  EXPECT_EQ(g.car(1).end_flags, 0x40);
  for (std::size_t i : {0, 1}) EXPECT_EQ(g.take_events(i), (std::vector<std::uint32_t>{86, 81})) << i;
  // The menu has already closed, so the report describes the part it was last open on.
  const std::string report = g.view->car_menu.report(*g.view);
  EXPECT_EQ(
      report.rfind("coupling of car 1 (rear), closed; car 1 ends 0xD5 open 0x0 chocks 0x0 valves 0x00", 0),
      0u)
      << report;
  EXPECT_NE(report.find("; car 2 ends 0x40 "), std::string::npos);
  EXPECT_NE(report.find("; 5 cars in the train"), std::string::npos);
  // With the valves closed the list offers 9 to open them in place of 8, at the same position.
  EXPECT_EQ(g.items(kCoupling, 1, kFront), (std::vector<std::int32_t>{1, 9, 2}));

  // Opening them again at a connected joint: no pipe opens to the air.
  g.act(kCoupling, 1, kFront, 9);
  // The single 87 is the difference from the open end further down, where the same action also
  // queues 80.
  for (std::size_t i : {0, 1}) EXPECT_EQ(g.take_events(i), (std::vector<std::uint32_t>{87})) << i;
  // The train pipe with both valves open, then connected again.
  g.act(kCoupling, 0, kRear, 2);
  // Here 80 follows the disconnecting on both cars, since both valves are open; connecting again
  // answers it with 81.
  for (std::size_t i : {0, 1}) EXPECT_EQ(g.take_events(i), (std::vector<std::uint32_t>{82, 80})) << i;
  g.act(kCoupling, 0, kRear, 3);
  for (std::size_t i : {0, 1}) EXPECT_EQ(g.take_events(i), (std::vector<std::uint32_t>{83, 81})) << i;
  // At the open rear end the pipe opens to the air.
  g.act(kCoupling, 4, kRear, 8);
  // Throws away what the closing queued, so the check after it sees the opening alone.
  g.take_events(4);
  g.act(kCoupling, 4, kRear, 9);
  EXPECT_EQ(g.take_events(4), (std::vector<std::uint32_t>{87, 80}));
  // An item the target no longer offers is dropped, and the menu stays.
  g.view->car_menu.open(kCoupling, g.train, 0, kRear);
  // The valves at this joint are open again, so the list holds 8 and not 9. pass must clear the
  // refused choice but keep the target, leaving the player with an open menu.
  g.view->car_menu.choose(9);
  g.view->car_menu.pass(*g.view, g.camera.eye());
  EXPECT_TRUE(g.view->car_menu.target());
  EXPECT_FALSE(g.view->car_menu.chosen());
}

// The limit is 0.1: at 0.09 the train parts, at 0.11 it stays whole and the message says why.
TEST(CarMenu, UncouplingWaitsForTheTrainToStand) {
  for (const float speed : {0.09f, 0.11f}) {
    GoodsView g;
    g.sim().add_speed(speed);
    g.act(kCoupling, 2, kRear, 1);
    if (speed < 0.1f) {
      ASSERT_EQ(g.view->units.size(), 2u);
      // No car may be lost or doubled by the split: the two units still hold five together.
      EXPECT_EQ(g.view->player_unit().cars.size() + g.view->units[1].cars.size(), 5u);
      // The cut is behind index 2, so the first car after it has index 3 and is called car 4.
      EXPECT_EQ(g.view->windows.message(), "uncoupled before car 4");
    } else {
      EXPECT_EQ(g.view->units.size(), 1u);
      EXPECT_EQ(g.view->windows.message(), "stop the train to uncouple");
    }
  }
}

TEST(CarMenu, BogieActionsSetDragsHandbrakeValvesAndShoes) {
  GoodsView g;
  g.act(kBogie, 1, kFront, 6);
  EXPECT_FLOAT_EQ(g.car(1).hand_brake, 1.0f);
  // Once the brake is on, the second place in the list holds 5, the release, instead of 6.
  EXPECT_EQ(g.items(kBogie, 1, kFront)[1], 5);
  g.act(kBogie, 1, kFront, 2);
  EXPECT_EQ(g.car(1).chocks, 0x1);
  g.act(kBogie, 1, kFront, 11);
  EXPECT_EQ(g.car(1).valve_flags, 0x80);
  g.act(kBogie, 1, kFront, 12);
  // Nothing was taken from this car before, so the list also shows that the hand brake and the
  // chocks queue no sound of their own; the two valve actions give one event each.
  EXPECT_EQ(g.take_events(1), (std::vector<std::uint32_t>{92, 93}));

  // Disc brakes go to cast iron, then the cycle runs round; the other bogie keeps its kind.
  g.sim().set_brake_shoes(1, {3, 3});
  // The menu counts ends along the train, the shoe kinds along the car. On a flipped car the bogie
  // at the train's front end is therefore the car's second one.
  const std::size_t bogie = g.car(1).flipped ? 1 : 0;
  for (const auto& [kind, text] :
       std::vector<std::pair<int, std::string>>{{1, "car 2: cast-iron brake shoes on this bogie"},
                                                {2, "car 2: composite brake shoes on this bogie"},
                                                {4, "car 2: wooden brake shoes on this bogie"},
                                                {1, "car 2: cast-iron brake shoes on this bogie"}}) {
    g.act(kBogie, 1, kFront, 43);
    EXPECT_EQ(g.car(1).shoe_kind[bogie], kind);
    EXPECT_EQ(g.car(1).shoe_kind[1 - bogie], 3);
    EXPECT_EQ(g.view->windows.message(), text);
  }
  // Worn on another car than the one the menu is on, which shows that action 45 reaches the whole
  // train.
  g.car(2).shoes[0].burn = 0.5f;
  g.act(kBogie, 1, kFront, 45);
  EXPECT_EQ(g.view->windows.message(), "new brake shoes on 5 cars");
  EXPECT_EQ(g.car(2).shoes[0].burn, 0.0f);
  g.act(kBogie, 1, kFront, 46);
  EXPECT_EQ(g.view->windows.message(), "cast-iron brake shoes on 5 cars");
}

// The repair belongs to the menu and not to a train. It keeps the car's id besides its index,
// because the train may be made up differently by the time it ends.
TEST(CarMenu, OneCouplingIsFixedAtATimeAndOnlyOnTheCarItWasFor) {
  GoodsView g;
  g.sim().set_car_flags(0, 1, simulation::car_flags::kDamagedFront, true);
  // The damage adds the repair as the last item. The item stays there while the work goes on, with
  // another label.
  EXPECT_EQ(g.items(kCoupling, 0, kFront).back(), 17);
  g.act(kCoupling, 0, kFront, 17);
  EXPECT_EQ(g.view->windows.message(), "fixing the coupling: 2 minutes");
  ASSERT_TRUE(g.view->car_menu.repair());
  EXPECT_FLOAT_EQ(g.view->car_menu.repair()->seconds_left, 120.0f);
  EXPECT_EQ(g.view->car_menu_actions({kCoupling, g.train, 0, kFront}).back().label, "Fixing the coupling...");
  // A second press on the same coupling is answered with a message and starts nothing new.
  g.act(kCoupling, 0, kFront, 17);
  EXPECT_EQ(g.view->windows.message(), "the coupling is being fixed");
  // A damaged coupling in another train is refused as well, with its own message, since one repair
  // runs at a time.
  const std::uint64_t light = g.place("Demo_Light", 600);
  g.view->train_by_id(light)->set_car_flags(0, 1, simulation::car_flags::kDamagedFront, true);
  g.view->apply_car_menu_action({kCoupling, light, 0, kFront}, 17);
  EXPECT_EQ(g.view->windows.message(), "another coupling is being fixed");

  // Another car at that index by the time it ends: nothing is mended.
  const CouplingRepair started = *g.view->car_menu.repair();
  // Same train, index and time left, but the id of another car. The untouched copy in started is
  // put back later, once this one has run out.
  CouplingRepair elsewhere = started;
  elsewhere.car_id += 1000;
  g.view->car_menu.set_repair_for_tests(elsewhere);
  // 121 s in a single frame is past the 120 s, so the repair ends within it.
  g.frame(121.0f);
  EXPECT_FALSE(g.view->car_menu.repair());
  EXPECT_NE(g.car(0).coupling_flags & simulation::car_flags::kDamagedFront, 0);
  // The control for the case above: with the right id the same frame clears the damage.
  g.view->car_menu.set_repair_for_tests(started);
  g.frame(121.0f);
  EXPECT_EQ(g.car(0).coupling_flags & simulation::car_flags::kDamagedFront, 0);
  EXPECT_EQ(g.view->windows.message(), "the coupling of car 1 is fixed");
}

TEST(CarMenu, CargoInformationListsTheLoadsAndTheTotal) {
  GoodsView g;
  g.definition(1).type = formats::WagonType::freight;
  EXPECT_EQ(g.items(kBogie, 1, kFront).back(), 46);  // no loads
  // Three kinds of load: one with all its values, one with a mass alone, which is listed as
  // "cargo" without a volume, and one of no mass, which gets no line. The percent signs in the
  // name must come out as they are, so the text may not serve as a format string.
  g.view->player_unit().cars[1].freight_loads = {
      {.mass = 20000, .volume = 50, .cargo_type = "Coal %n%s"}, {.mass = 1500}, {.mass = 0}};
  EXPECT_EQ(g.items(kBogie, 1, kFront).back(), 8);
  g.act(kBogie, 1, kFront, 8);
  char total[32];
  // The total is the mass of the wagon's definition, not the sum of the loads, which would be 21.5
  // t.
  std::snprintf(total, sizeof total, "Total: %.1f t", double{g.definition(1).mass} / 1000);
  EXPECT_EQ(g.view->car_menu.cargo_text(),
            "Car 2 (" + g.definition(1).name + "):\nCoal %n%s: 20.0 t, 50.0 m3\ncargo: 1.5 t\n" + total);
  EXPECT_FLOAT_EQ(g.view->car_menu.cargo_time(), 30.0f);
}

// The eye beside the joint between cars 0 and 1 looks at it; the cursor in the middle.
TEST(CarMenu, TheKeyOpensTheMenuAtTheCouplingUnderTheCursorAndClosesIt) {
  GoodsView g;
  // One simulation step runs first, then the pose is asserted valid, because all the places below
  // are taken from it.
  g.frame(static_cast<float>(kStepSeconds));
  const TrainModel::Unit& unit = g.view->player_unit();
  const CarPose pose = g.view->car_pose(unit, 0, false);
  ASSERT_TRUE(pose.valid);
  // The columns of the model matrix are the car's axes: right, up and forward, then its place.
  const glm::vec3 up(pose.model[1]), right(pose.model[0]), forward(pose.model[2]);
  const float length = unit.train->cars()[0].type->length;
  // The joint lies at the train's rear end of car 0. That is backward along the car's own axis, or
  // forward if the car stands flipped.
  const float s = unit.train->cars()[0].flipped ? 1.0f : -1.0f;
  // Half a car length from the middle and 1 m above the car's origin.
  const glm::vec3 joint = glm::vec3(pose.model[3]) + up + s * length / 2 * forward;
  // Puts the eye to the side of the joint, looking straight at it, so the cursor at (0, 0) is
  // right over it at every distance. The angle of 1.0471976 is 60 degrees.
  const auto look = [&](float away) {
    const glm::vec3 eye = joint + away * right;
    return std::pair{
        eye, glm::perspective(1.0471976f, 16.0f / 9.0f, 0.1f, 10000.0f) * glm::lookAt(eye, joint, up)};
  };

  const auto [near_eye, near_vp] = look(4.0f);
  // Seated in the cab, the same eye and cursor must open nothing; the mode is then switched off so
  // that the picks below can work.
  g.view->engineer.state_for_tests().mode = kEngineerSeated;
  g.view->car_menu.pick(*g.view, near_eye, near_vp, {0, 0});
  EXPECT_FALSE(g.view->car_menu.target()) << "in the cab with the normal view";
  g.view->engineer.state_for_tests().mode = kEngineerOff;
  // Nothing can be compared with a matrix of NaN, so such a view must find no part rather than an
  // arbitrary one.
  g.view->car_menu.pick(*g.view, near_eye, glm::mat4(std::nanf("")), {0, 0});
  EXPECT_FALSE(g.view->car_menu.target());
  g.view->car_menu.pick(*g.view, near_eye, near_vp, {0, 0});
  ASSERT_TRUE(g.view->car_menu.target());
  const CarPart picked = *g.view->car_menu.target();
  EXPECT_EQ(picked.kind, kCoupling);
  // The joint belongs to two cars and either may be picked; the first test shows that both give
  // the same menu.
  EXPECT_TRUE((picked.car == 0 && picked.end == kRear) || (picked.car == 1 && picked.end == kFront))
      << picked.car << " " << int(picked.end);
  EXPECT_EQ(g.view->car_menu.last_target(), picked);
  // Pressed again anywhere, it closes.
  g.view->car_menu.pick(*g.view, near_eye, glm::mat4(1.0f), {0.9f, 0.9f});
  EXPECT_FALSE(g.view->car_menu.target());

  // 6 m is beyond the reach of the pick while 4 m is within it, though the joint is in the middle
  // of the view both times.
  const auto [far_eye, far_vp] = look(6.0f);
  g.view->car_menu.pick(*g.view, far_eye, far_vp, {0, 0});
  EXPECT_FALSE(g.view->car_menu.target());

  // Picked in the scene, it closes once the eye walks off; opened from a window, it stays.
  g.view->car_menu.pick(*g.view, near_eye, near_vp, {0, 0});
  ASSERT_TRUE(g.view->car_menu.target());
  // Sideways from the middle of the car by half its length and 6 m more, so the joint is farther
  // off than 6 m however long the car is.
  const glm::vec3 away = glm::vec3(pose.model[3]) + (length / 2 + 6.0f) * right;
  g.view->car_menu.pass(*g.view, near_eye);
  EXPECT_TRUE(g.view->car_menu.target());
  g.view->car_menu.pass(*g.view, away);
  EXPECT_FALSE(g.view->car_menu.target());
  // The same eye closed the picked menu just before, so the difference lies in how the menu was
  // opened.
  g.view->car_menu.open(kCoupling, g.train, 0, kRear);
  g.view->car_menu.pass(*g.view, away);
  EXPECT_TRUE(g.view->car_menu.target());
}

// The window in a headless interface frame: the place, the items, and the keys.
TEST(CarMenu, TheWindowTellsThePlaceAndTheKeysMoveChooseAndClose) {
  GoodsView g;
  testing::HeadlessUi ui;
  // Draws one frame with the key down and one with it up. Without the second, the next press of
  // the same key would count as holding it. The text returned is from the frame that saw the
  // press.
  const auto press = [&](ImGuiKey key) {
    ImGui::GetIO().AddKeyEvent(key, true);
    const std::string text = ui.frame([&] { g.view->car_menu.draw(*g.view); });
    ImGui::GetIO().AddKeyEvent(key, false);
    ui.frame([&] { g.view->car_menu.draw(*g.view); });
    return text;
  };
  // Opened from car 1, yet the window names the joint by both of its cars, counted from 1.
  g.view->car_menu.open(kCoupling, g.train, 1, kFront);
  const std::string text = ui.frame([&] { g.view->car_menu.draw(*g.view); });
  for (const char* part : {"between cars 1 and 2", "Uncouple", "Close end valves", "Disconnect train pipe",
                           "Num3 or Esc: close"})
    EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
  // The first item is marked at the start, so one step up lands on the last of the three, action
  // 2.
  press(ImGuiKey_UpArrow);  // wraps to the last item
  press(ImGuiKey_Enter);
  EXPECT_EQ(g.view->car_menu.chosen(), 2);
  // One step down from the last item comes round to the first, action 1. The menu is still open
  // because nothing has called pass since the choice.
  press(ImGuiKey_DownArrow);
  press(ImGuiKey_KeypadEnter);
  EXPECT_EQ(g.view->car_menu.chosen(), 1);
  // Closing drops the choice made before it as well, so no later pass can carry it out.
  press(ImGuiKey_Escape);
  EXPECT_FALSE(g.view->car_menu.target());
  EXPECT_FALSE(g.view->car_menu.chosen());

  g.view->car_menu.open(kBogie, g.train, 4, kRear);
  EXPECT_NE(ui.frame([&] { g.view->car_menu.draw(*g.view); }).find("car 5, rear bogie"), std::string::npos);
}

}  // namespace
}  // namespace tarvelo::viewer
