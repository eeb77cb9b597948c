// Car records into the LOCO objects and the read-back of the unit outputs: the SMS rings, the
// event queue with its door, light and text events, and the brake values.

#include <gtest/gtest.h>

#include "recording.h"
#include "tarvelo/dllhost/host/dll_session.h"
#include "tarvelo/dllhost/host/object_fields.h"
#include "tarvelo/dllhost/host/unit_output_reading.h"

namespace tarvelo::dllhost {
namespace {

UnitSettings loco_with_doors(std::vector<std::uint32_t> door_ids = {1, 2}) {
  UnitSettings s;
  s.engine_kind = KIND_ELECTRIC;
  s.exterior_door_count = static_cast<std::uint32_t>(door_ids.size());
  s.exterior_door_ids = std::move(door_ids);
  s.cab.parsed = true;
  s.cab.light_source_count = 2;
  s.cab.light_source_ids = {5, 6};
  return s;
}

void load(DllSession& session, std::vector<UnitSettings> units) {
  LoadRequest request;
  request.units = std::move(units);
  std::vector<LoadedDll> reply;
  session.load(request, reply);
}

CarState car(float brake_cylinder, float independent = 0, std::uint8_t cut_off = 0,
             std::uint32_t packed = 0) {
  CarState c{};
  c.brake_cylinder = brake_cylinder;
  c.independent_cylinder = independent;
  c.current_cut_off = cut_off;
  c.packed = packed;
  c.brake_pipe = 5.0f;
  return c;
}

TEST(CarStates, TheShorterOfUnitsAndCarStatesIsCopied) {
  DllSession session;
  load(session, std::vector<UnitSettings>(3, loco_with_doors()));
  session.apply_car_states({car(1), car(2), car(3), car(4), car(5)});
  EXPECT_EQ(get_f32(session.units()[2]->loco, 96), 3.0f);

  DllSession five;
  load(five, std::vector<UnitSettings>(5, loco_with_doors()));
  five.apply_car_states({car(1), car(1), car(1), car(1), car(1)});
  five.apply_car_states({car(7), car(7), car(7)});
  EXPECT_EQ(get_f32(five.units()[2]->loco, 96), 7.0f);
  EXPECT_EQ(get_f32(five.units()[3]->loco, 96), 1.0f);  // kept
}

TEST(CarStates, PressuresCutOffAndTheEnteredBit) {
  DllSession session;
  load(session, {loco_with_doors()});
  UnitRecord& u = *session.units()[0];
  u.set_loco_u32(LOCO_FLAGS, FLAG_ENTERED);
  session.apply_car_states({car(3.0f, 4.5f, 1, 0x30001)});
  EXPECT_EQ(get_f32(u.loco, 96), 3.0f);
  EXPECT_EQ(get_f32(u.loco, 52), 4.5f);
  EXPECT_EQ(get_f32(u.loco, 48), 4.5f);
  EXPECT_EQ(get_f32(u.loco, 100), 5.0f);
  EXPECT_EQ(get_f32(u.loco, 104), 5.0f);
  EXPECT_EQ(u.loco_u32(LOCO_FLAGS), 0x30005u);  // the host keeps bit 2
  EXPECT_EQ(u.loco_u32(LOCO_STATE) & 0x200, 0x200u);
  session.apply_car_states({car(3.0f, 4.5f, 0, 0)});
  EXPECT_EQ(u.loco_u32(LOCO_STATE) & 0x200, 0u);
  EXPECT_EQ(u.loco_u32(LOCO_FLAGS), FLAG_ENTERED);

  OutputsRecord outputs;
  session.read_brake_values(outputs);
  ASSERT_EQ(outputs.values.brake_states.size(), 1u);
  EXPECT_EQ(outputs.values.brake_states[0].brake_pipe, 5.0f);
  EXPECT_EQ(outputs.values.brake_states[0].brake_cylinder, 3.0f);
}

TEST(SmsRing, IsDrainedFromItsStartAndLeftEmpty) {
  SmsObject sms;
  put_u16(sms.bytes, 200, 95);
  put_u16(sms.bytes, 8 + 2 * 95, 7);
  put_u16(sms.bytes, 8, 8);
  put_u16(sms.bytes, 10, 9);
  std::vector<std::uint16_t> triggers{1, 2};
  drain_sms_queue(sms.bytes, triggers);
  EXPECT_EQ(triggers, (std::vector<std::uint16_t>{7, 8, 9}));
  for (std::size_t at = 8; at < 210; at += 2) EXPECT_EQ(get_u16(sms.bytes, at), 0u) << at;
}

void queue(UnitRecord& unit, std::vector<std::uint16_t> cells) {
  for (std::size_t i = 0; i < cells.size(); ++i) put_u16(unit.engine, 144 + 2 * i, cells[i]);
}

TEST(EventQueue, DoorEventsSwapSidesOnReversedCarsOfTheReadingTrainOnly) {
  DllSession session;
  LayoutRequest layout;
  layout.trains = {TrainLayout{1, {{-1, loco_with_doors()}, {-1, loco_with_doors()}}},
                   TrainLayout{1, {{-1, loco_with_doors()}}}};
  OutputsRecord outputs;
  session.set_layout(layout, outputs);
  session.apply_car_states({car(0), car(0, 0, 0, 1), car(0)});  // the second car is reversed
  UnitRecord& reader = *session.units()[0];
  reader.initialised = true;
  queue(reader, {1, 2, 0});
  OutputsRecord out;
  session.read_outputs(out);
  EXPECT_EQ(out.units[0].events, (std::vector<UnitEvent>{{1, 2, u""}}));
  // Read before its events ran: the reader's own doors show them in the next reply.
  EXPECT_EQ(out.units[0].doors, (std::vector<DoorRecord>{{0, 0}, {0, 0}}));
  EXPECT_EQ(out.units[1].doors, (std::vector<DoorRecord>{{1, 1}, {0, 0}}));
  EXPECT_EQ(out.units[2].doors, (std::vector<DoorRecord>{{0, 0}, {0, 0}}));  // another train
  session.read_outputs(out);
  EXPECT_EQ(out.units[0].doors, (std::vector<DoorRecord>{{0, 0}, {1, 1}}));
  EXPECT_TRUE(out.units[0].events.empty());  // the queue was emptied
}

TEST(EventQueue, LightEventsTextsAndTheQueueEnd) {
  DllSession session;
  load(session, {loco_with_doors()});
  UnitRecord& u = *session.units()[0];
  u.initialised = true;
  put_u32(u.objects.interior_lights.at(1), 80, 1);
  queue(u, {7, 0, 8, 6, 0});
  OutputsRecord out;
  session.read_outputs(out);
  EXPECT_EQ(out.units[0].events, (std::vector<UnitEvent>{{7, 0, u""}, {8, 6, u""}}));
  EXPECT_EQ(get_u32(u.objects.interior_lights.at(1), 80), 0u);

  // Code 14 in cell 30 has no room for its pointer; a bad pointer keeps the event.
  std::vector<std::uint16_t> cells(32, 0);
  const char16_t* text = u"hello";
  const std::uint32_t address = address_of(text);
  cells = {14, 3, static_cast<std::uint16_t>(address), static_cast<std::uint16_t>(address >> 16), 14, 4,
           16, 0};
  cells.resize(32, 99);
  cells[30] = 14;
  cells[31] = 5;
  queue(u, cells);
  session.read_outputs(out);
  ASSERT_EQ(out.units[0].events.size(), 14u);
  EXPECT_EQ(out.units[0].events[0], (UnitEvent{14, 3, u"hello"}));
  EXPECT_EQ(out.units[0].events[1], (UnitEvent{14, 4, u""}));
  EXPECT_EQ(out.units[0].events.back(), (UnitEvent{14, 5, u""}));
  EXPECT_EQ(session.pending_text(), u"");  // nothing was blamed
}

TEST(UnitOutputs, AnUninitialisedUnitGivesZerosButItsRingsAreRead) {
  DllSession session;
  UnitSettings wagon;
  load(session, {loco_with_doors(), wagon});
  UnitRecord& u = *session.units()[0];
  put_u32(u.engine, 28, 5);
  queue(u, {1, 1, 0});
  put_u16(u.objects.sms.bytes, 8, 42);
  OutputsRecord out;
  session.read_outputs(out);
  EXPECT_FALSE(out.units[0].dll_ready);
  EXPECT_EQ(out.units[0].block, UnitOutputBlock{});
  EXPECT_TRUE(out.units[0].events.empty());
  EXPECT_EQ(out.units[0].sound_triggers, (std::vector<std::uint16_t>{42}));
  EXPECT_EQ(get_u16(u.engine, 144), 1u);  // the queue waits for the first reading after _Init
  EXPECT_EQ(out.units[1].cab_value, 8);
  EXPECT_TRUE(out.units[1].controls.empty());
}

// A unit drives only while its main DLL runs: once the DLL is off, for a fault or a refusal, the
// unit reads as switched off, with zeros for what the DLL left behind and its events kept.
TEST(UnitOutputs, AUnitWhoseMainDllIsOffGivesZerosAndKeepsItsEvents) {
  test::CallLog log;  // keeps the fakes' lines out of the test's folder
  DllSession session;
  UnitSettings faulting = test::dll_unit(KIND_ELECTRIC, "crash_read.dll");
  UnitSettings with_aux_off = test::dll_unit(KIND_ELECTRIC);
  AuxLibrary aux;
  aux.name = u"aux";
  aux.module_path = test::kit_dll("rts100.dll");  // refused: the main DLL still runs
  with_aux_off.aux_libraries = {aux};
  test::load_units(
      session, {faulting, test::dll_unit(KIND_ELECTRIC, "rts100.dll"), with_aux_off, test::dll_unit(0, "")});
  const std::vector<CarState> cars(4, CarState{});
  OutputsRecord out;
  ASSERT_TRUE(session.enter(EnterRequest{0, true, cars, -1}, out));
  ASSERT_TRUE(session.enter(EnterRequest{2, true, cars, -1}, out));
  EXPECT_TRUE(out.units[0].dll_ready);
  for (int i : {0, 2}) {
    put_f32(session.units()[i]->engine, 32, 1000.0f);
    queue(*session.units()[i], {7, 5, 0});
  }
  session.run_frame(FrameState{}, out);  // _Run of the first unit faults

  struct Expected {
    bool ready, off;
    float force;
  };
  const Expected expected[] = {
      {false, true, 0.0f}, {false, true, 0.0f}, {true, false, 1000.0f}, {false, false, 0.0f}};
  ASSERT_EQ(out.units.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(out.units[i].dll_ready, expected[i].ready) << i;
    EXPECT_EQ(out.units[i].dll_off, expected[i].off) << i;
    EXPECT_EQ(out.units[i].block.force, expected[i].force) << i;
  }
  EXPECT_TRUE(out.units[0].events.empty());
  EXPECT_EQ(get_u16(session.units()[0]->engine, 144), 7u);  // not run, not emptied
  EXPECT_EQ(out.units[2].events, (std::vector<UnitEvent>{{7, 5, u""}}));
}

}  // namespace
}  // namespace tarvelo::dllhost
