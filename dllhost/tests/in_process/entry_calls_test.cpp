// The DLL entry points at unit level with the kit's fakes: the init state, entering a unit, the
// multiple-unit pass with _CanWorkWith, the lost master, and _Run with its aux libraries.

#include <gtest/gtest.h>

#include "recording.h"
#include "tarvelo/dllhost/host/object_fields.h"

namespace tarvelo::dllhost {
namespace {

using test::CallLog;
using test::car_flags;
using test::dll_unit;

std::vector<std::string> starting(const std::vector<std::string>& lines, const std::string& head) {
  std::vector<std::string> out;
  for (const std::string& l : lines)
    if (l.rfind(head, 0) == 0) out.push_back(l);
  return out;
}

std::vector<std::string> containing(const std::vector<std::string>& lines, const std::string& word) {
  std::vector<std::string> out;
  for (const std::string& l : lines)
    if (l.find(word) != std::string::npos) out.push_back(l);
  return out;
}

UnitSettings with_aux(UnitSettings s, std::vector<AuxCall> calls) {
  AuxLibrary aux;
  aux.name = u"aux";
  aux.module_path = test::kit_dll("aux104.dll");
  aux.calls = std::move(calls);
  s.aux_libraries = {aux};
  return s;
}

TEST(InitState, TheEnterValueOrTheTrainsMakeUpTheLowByte) {
  struct Case {
    bool flag;
    std::int32_t value;
    std::uint8_t train_kind;
    std::uint32_t expected;
  } cases[] = {
      {true, -1, 1, 1 + 2 + 256},                            // b = 1 (a wagon), + 2 for the flag
      {false, -1, 1, 1 + 256},    {true, 300, 1, 44 + 256},  // the low byte of the value
      {true, 0, 4, 256 + 512},    {true, 0, 5, 256 + 1024},
  };
  for (const Case& c : cases) {
    CallLog log;
    DllSession session;
    test::load_units(session, {dll_unit(KIND_ELECTRIC), dll_unit(0, "")}, c.train_kind);
    OutputsRecord out;
    ASSERT_TRUE(session.enter(EnterRequest{0, c.flag, {}, c.value}, out));
    const auto init = starting(log.take(), "Init");
    ASSERT_EQ(init.size(), 1u);
    EXPECT_EQ(init[0].substr(0, init[0].find(" zero")), "Init set state " + std::to_string(c.expected));
  }
}

TEST(EnterUnit, InitObjectsChangeLocoAndTheOutputs) {
  CallLog log;
  DllSession session;
  UnitSettings s = dll_unit(KIND_ELECTRIC);
  s.cab.parsed = true;
  test::load_units(session, {s, dll_unit(0, "")});
  OutputsRecord out;
  CarState c{};
  c.brake_pipe = 5.0f;
  ASSERT_TRUE(session.enter(EnterRequest{0, true, {c}, -1}, out));
  EXPECT_EQ(log.take(), (std::vector<std::string>{
                            "Init set state 259 zero 0 world 20 loco24 1 loco60 -1 engine80 -1 cabin132 -1",
                            "ChangeLoco set master null flags 4 aux 9"}));
  UnitRecord& u = *session.units()[0];
  EXPECT_TRUE(u.initialised);
  EXPECT_EQ(u.loco_u32(LOCO_STATE) & 0x70, 0x70u);
  EXPECT_FLOAT_EQ(get_f32(u.loco, 64), 4.8f);
  ASSERT_EQ(out.units.size(), 2u);
  EXPECT_TRUE(out.units[0].dll_ready);
  EXPECT_EQ(out.values.brake_states.size(), 2u);

  // Entered again: bound and initialised once.
  ASSERT_TRUE(session.enter(EnterRequest{0, true, {}, -1}, out));
  EXPECT_EQ(starting(log.take(), "Init"), std::vector<std::string>{});
}

TEST(EnterUnit, RefusalsAndUnitsThatAreNotSetUpAgain) {
  CallLog log;
  DllSession session;
  UnitSettings wagon;
  test::load_units(session, {dll_unit(KIND_ELECTRIC), dll_unit(KIND_DIESEL, ""), wagon, wagon, wagon,
                             dll_unit(KIND_DIESEL, "missing.dll")});
  session.take_text();  // the missing DLL's line of the load
  OutputsRecord out;
  EXPECT_FALSE(session.enter(EnterRequest{4, true, {}, 0}, out));
  EXPECT_EQ(session.take_text(), u"enter: car 4 is not a locomotive\n");
  EXPECT_TRUE(out.units.empty());
  EXPECT_TRUE(session.enter(EnterRequest{1, true, {}, 0}, out));   // no DLL path
  EXPECT_FALSE(session.enter(EnterRequest{5, true, {}, 0}, out));  // a DLL that cannot be bound
  EXPECT_EQ(out.units.size(), 6u);
  session.take_text();
  UnitRecord& u = *session.units()[0];
  u.set_loco_u32(LOCO_STATE, 0x08);
  EXPECT_TRUE(session.enter(EnterRequest{0, true, {}, 0}, out));
  EXPECT_TRUE(log.take().empty());  // no _Init, no _ChangeLoco
  EXPECT_FALSE(u.bound);
}

TEST(EnterUnit, InitAnsweringFalseNamesTheMainDll) {
  CallLog log;
  test::ScopedEnvironment refuse("TARVELO_FAKE_DLL_FALSE", "aux104.dll:Init");
  DllSession session;
  test::load_units(session, {with_aux(dll_unit(KIND_ELECTRIC), {})});
  OutputsRecord out;
  EXPECT_FALSE(session.enter(EnterRequest{0, true, {}, 0}, out));
  EXPECT_EQ(session.take_text(),
            u"DLL " + test::kit_dll("rts104.dll") + u": Init returned false for car 0\n");
  EXPECT_FALSE(session.units()[0]->initialised);
  EXPECT_EQ(out.units.size(), 1u);
}

// Three linked locomotives; the first gathers the others.
struct Linked : ::testing::Test {
  void SetUp() override {
    test::load_units(session, {dll_unit(KIND_ELECTRIC), dll_unit(KIND_ELECTRIC),
                               with_aux(dll_unit(KIND_DIESEL), {{1, 0x8000}, {1, 0}})});
    session.units()[0]->set_loco_u32(LOCO_STATE, STATE_GATHERS);
    OutputsRecord out;
    ASSERT_TRUE(session.enter(
        EnterRequest{0, true, {car_flags(0x20000), car_flags(0x30000), car_flags(0x10000)}, -1}, out));
  }
  CallLog log;
  DllSession session;
};

TEST_F(Linked, TheEnteredUnitAsksForTheOthersAndListsThem) {
  const auto lines = log.take();
  EXPECT_EQ(starting(lines, "CanWorkWith").size(), 2u);
  EXPECT_EQ(starting(lines, "Init").size(), 4u);  // the three units and the aux library
  UnitRecord& p = *session.units()[0];
  EXPECT_EQ(p.loco_u32(LOCO_WORKED_COUNT), 2u);
  for (std::size_t i = 1; i < 3; ++i) {
    const UnitRecord& q = *session.units()[i];
    EXPECT_TRUE(q.initialised) << i;
    EXPECT_EQ(q.loco_u32(LOCO_STATE) & (STATE_WITH_MASTER | STATE_MARKED), STATE_WITH_MASTER | STATE_MARKED);
    EXPECT_EQ(get_u32(pointer_from<std::uint8_t>(get_u32(p.loco, LOCO_WORKED_WITH)), 4 * (i - 1)),
              address_of(q.loco));
    EXPECT_EQ(get_u32(q.loco, LOCO_FIRST_LINK), address_of(&session.trains()[0]->units[0]));
    EXPECT_EQ(get_u32(q.loco, LOCO_LAST_LINK), address_of(&session.trains()[0]->units[2]));
  }
}

TEST_F(Linked, ALostMasterTellsTheAuxLibraryFirstThenTheMainDll) {
  log.take();
  FrameState frame;
  frame.cars = {car_flags(0x20000), car_flags(0x10000), car_flags(0)};  // the third is cut off
  OutputsRecord out;
  session.run_frame(frame, out);
  EXPECT_EQ(containing(log.take(false), "LostMaster"),
            (std::vector<std::string>{"aux104.dll LostMaster set master set flags 0",
                                      "rts104.dll LostMaster set master set flags 0"}));
  EXPECT_EQ(session.units()[0]->loco_u32(LOCO_WORKED_COUNT), 1u);
}

TEST_F(Linked, RunFlagsReversedValuesAndTheAuxPasses) {
  log.take();
  FrameState frame;
  CarState reversed = car_flags(0x10001);
  reversed.speed = 3.0f;
  reversed.acceleration = -0.5f;
  frame.cars = {car_flags(0x20000), car_flags(0x30000), reversed};
  frame.step = 0.05f;
  frame.world_value = 7;
  OutputsRecord out;
  session.run_frame(frame, out);
  const auto lines = containing(log.take(false), " Run ");
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], "rts104.dll Run flags 256 step 0.05 world 7 speed 0 accel 0 aux 9");
  EXPECT_EQ(lines[2], "aux104.dll Run flags 0 step 0.05 world 7 speed -3 accel 0.5 aux 0");
  EXPECT_EQ(lines[3], "rts104.dll Run flags 0 step 0.05 world 7 speed -3 accel 0.5 aux 9");
  EXPECT_EQ(lines[4], "aux104.dll Run flags 0 step 0.05 world 7 speed -3 accel 0.5 aux 1");
  EXPECT_EQ(get_f32(session.units()[2]->loco, 68), 3.0f);  // restored
}

TEST(WorkWith, ARefusedLocomotiveIsNeitherTakenNorListed) {
  CallLog log;
  test::ScopedEnvironment refuse("TARVELO_FAKE_DLL_FALSE", "rts104.dll:CanWorkWith");
  DllSession session;
  test::load_units(session, {dll_unit(KIND_ELECTRIC), dll_unit(KIND_ELECTRIC)});
  session.units()[0]->set_loco_u32(LOCO_STATE, STATE_GATHERS);
  OutputsRecord out;
  ASSERT_TRUE(session.enter(EnterRequest{0, true, {car_flags(0x20000), car_flags(0x10000)}, -1}, out));
  EXPECT_EQ(starting(log.take(), "CanWorkWith"), (std::vector<std::string>{"CanWorkWith set series ''"}));
  const UnitRecord& q = *session.units()[1];
  EXPECT_FALSE(q.initialised);
  EXPECT_EQ(q.loco_u32(LOCO_STATE) & (STATE_WITH_MASTER | STATE_MARKED), 0u);
  EXPECT_EQ(session.units()[0]->loco_u32(LOCO_WORKED_COUNT), 0u);
  EXPECT_EQ(get_u32(session.units()[0]->loco, LOCO_WORKED_WITH), 0u);
}

TEST(FrameRun, TrainsOfKind2And4AreNotRun) {
  for (std::uint8_t kind : std::initializer_list<std::uint8_t>{2, 4, 5}) {
    CallLog log;
    DllSession session;
    test::load_units(session, {dll_unit(KIND_ELECTRIC)}, kind);
    OutputsRecord out;
    ASSERT_TRUE(session.enter(EnterRequest{0, true, {}, 0}, out));
    log.take();
    session.run_frame(FrameState{}, out);
    const auto run = starting(log.take(), "Run");
    if (kind == 5)
      EXPECT_EQ(run, (std::vector<std::string>{"Run flags 1280 step 0 world 0 speed 0 accel 0 aux 9"}));
    else
      EXPECT_TRUE(run.empty()) << int(kind);
  }
}

}  // namespace
}  // namespace tarvelo::dllhost
