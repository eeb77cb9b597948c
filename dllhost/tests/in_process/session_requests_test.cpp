// What requests 2, 3, 4 and 8 make of the host's state: units, trains, parked units, the handles
// that the DLLs hand back and the values of the frame.

#include <gtest/gtest.h>

#include "tarvelo/dllhost/host/dll_session.h"

namespace tarvelo::dllhost {
namespace {

UnitSettings unit(std::uint8_t kind, std::uint32_t car_id = 0, bool cab = false) {
  UnitSettings s;
  s.engine_kind = kind;
  s.car_id = car_id;
  s.cab.parsed = cab;
  return s;
}

LayoutUnit from(std::int32_t source, UnitSettings settings = {}) {
  return LayoutUnit{source, std::move(settings)};
}

TEST(SessionLoad, MakesOneTrainOfTheUnitsAndRegistersTheirHandles) {
  DllSession session;
  LoadRequest request;
  request.train_kind = 5;
  request.units = {unit(KIND_ELECTRIC, 0, true), unit(0), unit(KIND_DIESEL)};
  request.named_blocks.resize(2);
  std::vector<LoadedDll> reply;
  ASSERT_TRUE(session.load(request, reply));
  EXPECT_TRUE(reply.empty());  // no unit names a DLL
  ASSERT_EQ(session.units().size(), 3u);
  ASSERT_EQ(session.train_count(), 1u);
  const TrainRecord& train = *session.trains()[0];
  EXPECT_EQ(train.kind, 5);
  EXPECT_EQ(train.area[0], 5);
  EXPECT_EQ(train.unit_count, 3u);
  EXPECT_EQ(session.named_blocks().size(), 2u);
  UnitRecord& first = *session.units()[0];
  EXPECT_EQ(session.unit_of_loco(first.loco), &first);
  EXPECT_EQ(session.unit_of_loco(first.engine), &first);
  EXPECT_EQ(session.unit_of_loco(first.copies[1].loco), &first);
  EXPECT_EQ(session.unit_of_cab(first.cabin), &first);
  EXPECT_EQ(session.unit_of_cab(first.copies[0].cabin), &first);
  EXPECT_EQ(session.unit_of_cab(session.units()[2]->cabin), nullptr);  // no cab
  EXPECT_EQ(session.unit_of_loco(first.loco + 1), nullptr);
  // A locomotive learns where its entry in its train's list lies.
  const auto entry = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(&train.units[2]));
  EXPECT_EQ(session.units()[2]->loco_u32(LOCO_FIRST_LINK), entry);
  EXPECT_EQ(session.units()[2]->loco_u32(LOCO_LAST_LINK), entry);
  EXPECT_EQ(session.units()[1]->loco_u32(LOCO_FIRST_LINK), 0u);  // a wagon does not
}

TEST(SessionEnter, OnlyALocomotiveCanBeEnteredAndItAloneCarriesTheMark) {
  DllSession session;
  LoadRequest request;
  request.units = {unit(KIND_ELECTRIC), unit(KIND_DIESEL), unit(0)};
  std::vector<LoadedDll> reply;
  session.load(request, reply);
  OutputsRecord outputs;
  EXPECT_FALSE(session.enter(EnterRequest{2, true, {}, 7}, outputs));
  EXPECT_FALSE(session.enter(EnterRequest{9, true, {}, 7}, outputs));
  EXPECT_EQ(session.take_text(), u"enter: car 2 is not a locomotive\nenter: car 9 is not a locomotive\n");
  EXPECT_EQ(session.entered_unit(), -1);
  EXPECT_EQ(session.frame_values().enter_value, -1);

  EXPECT_TRUE(session.enter(EnterRequest{0, true, {}, 7}, outputs));
  EXPECT_TRUE(session.enter(EnterRequest{1, false, {}, 3}, outputs));
  EXPECT_EQ(session.entered_unit(), 1);
  EXPECT_EQ(session.frame_values().enter_flag, 0);
  EXPECT_EQ(session.frame_values().enter_value, 3);
  EXPECT_EQ(session.units()[0]->loco_u32(LOCO_FLAGS) & FLAG_ENTERED, 0u);
  EXPECT_EQ(session.units()[1]->loco_u32(LOCO_FLAGS) & FLAG_ENTERED, FLAG_ENTERED);
  EXPECT_EQ(session.units()[1]->loco_u32(LOCO_STATE) & 0x54, 0x50u);
}

TEST(SessionFrame, StoresTheFrameValuesAndAnswersTheConsistValues) {
  DllSession session;
  FrameState frame;
  frame.time_of_day = 3600.5;
  frame.night = 2;
  frame.direction = 0;
  frame.world_value = 7.5f;
  frame.control_holder = 4;
  OutputsRecord outputs;
  ASSERT_TRUE(session.run_frame(frame, outputs));
  const FrameValues& f = session.frame_values();
  EXPECT_EQ(f.time_of_day, 3600.5);
  EXPECT_EQ(f.night_flag, 1);
  EXPECT_EQ(f.direction_flag, 1);
  EXPECT_EQ(f.world_value, 7.5f);
  EXPECT_EQ(outputs.values.tape_unit, 4);
  EXPECT_EQ(outputs.values.code6_value, 0);
  EXPECT_TRUE(outputs.units.empty());
}

TEST(SessionLayout, KeepsParksTakesBackAndDestroysUnitsWithTheirHandles) {
  DllSession session;
  LoadRequest request;
  request.units = {unit(KIND_ELECTRIC, 11), unit(0, 0), unit(KIND_DIESEL, 13)};
  std::vector<LoadedDll> reply;
  session.load(request, reply);
  OutputsRecord outputs;
  ASSERT_TRUE(session.enter(EnterRequest{2, false, {}, -1}, outputs));
  UnitRecord* electric = session.units()[0].get();
  UnitRecord* wagon = session.units()[1].get();
  UnitRecord* diesel = session.units()[2].get();
  const void* wagon_loco = wagon->loco;

  // Two trains: the diesel alone (entered, now unit 0), then a new car and the same index twice.
  LayoutRequest layout;
  layout.trains = {TrainLayout{4, {from(2)}}, TrainLayout{1, {from(-1, unit(0)), from(2), from(7)}}};
  layout.named_blocks.resize(1);
  layout.moving = true;
  ASSERT_TRUE(session.set_layout(layout, outputs));
  ASSERT_EQ(session.units().size(), 4u);
  EXPECT_EQ(session.units()[0].get(), diesel);
  EXPECT_NE(session.units()[2].get(), diesel);  // taken once only
  EXPECT_EQ(session.entered_unit(), 0);
  EXPECT_EQ(session.train_count(), 2u);
  EXPECT_EQ(session.trains()[0]->kind, 4);
  EXPECT_EQ(session.trains()[1]->first_unit, 1u);
  EXPECT_EQ(session.trains()[1]->units.size(), 3u);
  EXPECT_EQ(session.units()[3]->train_index, 1u);
  EXPECT_EQ(session.frame_values().enter_flag, 1);
  EXPECT_EQ(session.named_blocks().size(), 1u);
  // The electric (id 11) is parked with its handles; the wagon (id 0) is gone with its.
  EXPECT_EQ(session.parked_units(), 1u);
  EXPECT_EQ(session.unit_of_loco(electric->loco), electric);
  EXPECT_EQ(session.unit_of_loco(wagon_loco), nullptr);

  // A parked unit comes back by its id; the entered one leaves.
  LayoutRequest back;
  back.trains = {TrainLayout{1, {from(-2, unit(KIND_ELECTRIC, 11))}}};
  ASSERT_TRUE(session.set_layout(back, outputs));
  ASSERT_EQ(session.units().size(), 1u);
  EXPECT_EQ(session.units()[0].get(), electric);
  EXPECT_EQ(session.entered_unit(), -1);
  EXPECT_EQ(session.parked_units(), 1u);  // the diesel, id 13
  EXPECT_EQ(session.units()[0]->loco_u32(LOCO_FLAGS) & FLAG_ENTERED, 0u);

  // Request 2 keeps the train records but uses one.
  session.load(request, reply);
  EXPECT_EQ(session.trains().size(), 2u);
  EXPECT_EQ(session.train_count(), 1u);
  EXPECT_EQ(session.parked_units(), 0u);
}

TEST(SessionControls, AQueryForAControlThatDoesNotExistFails) {
  DllSession session;
  LoadRequest request;
  request.units = {unit(KIND_ELECTRIC, 0, true)};
  request.units[0].cab.switches.resize(2);
  request.units[0].cab.switches[1].id = 1;
  std::vector<LoadedDll> reply;
  session.load(request, reply);
  std::uint8_t answer = 9;
  EXPECT_TRUE(session.can_switch(SwitchQuery{0, 1, 1}, answer));
  EXPECT_FALSE(session.can_switch(SwitchQuery{0, 2, 1}, answer));
  EXPECT_FALSE(session.switch_control(SwitchCommand{1, 0, 0, 0}, answer));
  EXPECT_EQ(session.control_record(5, 5), ControlRecord{});
}

}  // namespace
}  // namespace tarvelo::dllhost
