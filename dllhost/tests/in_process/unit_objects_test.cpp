// The mirrored objects of a unit as the DLLs find them: the build from the settings (lights,
// doors, controls, displays and screens, with the caps on counts) and the binding to the DLLs.

#include <gtest/gtest.h>

#include <cmath>

#include "kit.h"
#include "tarvelo/dllhost/host/dll_session.h"
#include "tarvelo/dllhost/host/object_fields.h"

namespace tarvelo::dllhost {
namespace {

using test::kit_dll;

std::uint32_t bits(float f) {
  std::uint32_t b;
  std::memcpy(&b, &f, 4);
  return b;
}

UnitRecord& load_one(DllSession& session, const UnitSettings& settings) {
  LoadRequest request;
  request.units = {settings};
  request.named_blocks.resize(1);
  std::vector<LoadedDll> reply;
  session.load(request, reply);
  return *session.units().at(0);
}

CabSwitch control(std::uint32_t id) {
  CabSwitch s;
  s.id = id;
  return s;
}

TEST(UnitObjects, TheLocoLightsAndDoorsComeFromTheSettingsWithTheirDefaults) {
  DllSession session;
  UnitSettings s;
  s.engine_kind = KIND_DIESEL;
  s.mass = 80000;
  s.light_count = 5;
  s.lights = {{1, 0xFF00FF00u, 2.5f, 0.1f, 0.2f, 3.0f, {1, 2, 3}}, {2, 0, 0, 0, 0, 0, {4, 5, 6}}};
  s.exterior_door_count = 3;
  s.exterior_door_times = {bits(0.5f)};
  s.exterior_door_ids = {1, 2};
  s.exterior_sound = 0;
  s.cab_sound = 7;  // beyond the list
  UnitRecord& u = load_one(session, s);
  const std::uint8_t* loco = u.loco;
  EXPECT_EQ(loco[12], KIND_DIESEL);
  EXPECT_EQ(get_f32(loco, 24), 1.0f);
  EXPECT_EQ(get_f32(loco, 60), -1.0f);
  EXPECT_EQ(get_f32(loco, 36), 80000.0f);
  EXPECT_EQ(get_f32(loco, 504), 5000.0f);
  EXPECT_EQ(get_u32(loco, 148), address_of(u.object));
  EXPECT_EQ(get_u32(loco, 420), 0u);  // no cab

  ASSERT_EQ(u.objects.lights.size(), 5u);
  EXPECT_EQ(get_u32(loco, 364), address_of(u.objects.lights.data()));
  const std::uint8_t* first = u.objects.lights.at(0);
  EXPECT_EQ(get_u32(first, 8), 0xFF00FF00u);
  EXPECT_EQ(get_f32(first, 12), -1.0f);
  EXPECT_EQ(get_f32(first, 16), 2.0f);
  EXPECT_EQ(get_f32(first, 88), 2.5f);
  EXPECT_EQ(get_f32(first, 148), 3.0f);
  for (std::uint32_t i = 0; i < 5; ++i) EXPECT_EQ(get_u32(u.objects.lights.at(i), 152), address_of(loco));
  EXPECT_EQ(get_u32(u.objects.lights.at(2), 4), 0u);  // no record: only the LOCO pointer

  ASSERT_EQ(u.objects.car_doors.size(), 3u);
  EXPECT_EQ(get_u16(loco, 316), 3u);
  EXPECT_EQ(get_f32(u.objects.car_doors.at(0), 100), 0.5f);
  EXPECT_EQ(get_f32(u.objects.car_doors.at(1), 100), 1.0f);  // short door times: 1.0
  EXPECT_EQ(get_f32(u.objects.car_doors.at(2), 100), 1.0f);
  EXPECT_EQ(get_u32(u.objects.car_doors.at(2), 56), 0u);
  EXPECT_EQ(u.objects.diesel_parts.size(), 4u);

  EXPECT_EQ(get_u32(u.objects.sms.bytes, 0), address_of(&session.named_blocks()[0]));
  EXPECT_EQ(get_u32(u.objects.sms.bytes, 4), 3u);
  EXPECT_EQ(get_u32(u.objects.cab_sms.bytes, 0), 0u);
  EXPECT_EQ(get_u32(u.objects.cab_sms.bytes, 4), 3u);
}

TEST(UnitObjects, AWagonHasOnlyItsCarObjects) {
  DllSession session;
  UnitSettings s;
  s.cab.parsed = true;  // ignored for a car
  s.engine_count = 3;
  UnitRecord& u = load_one(session, s);
  for (std::size_t at = 388; at < LOCO_ROOM; at += 4) EXPECT_EQ(get_u32(u.loco, at), 0u) << at;
  EXPECT_EQ(u.objects.switches.size(), 0u);
  EXPECT_EQ(get_u32(u.objects.cab_sms.bytes, 4), 0u);
}

TEST(UnitObjects, ControlsArePlacedByIdAndCountAtLeastTheBlockNumber) {
  struct Case {
    std::uint32_t block;
    std::vector<std::uint32_t> ids;
    std::uint32_t count;
    bool line;
  };
  const Case cases[] = {
      {4, {0, 7}, 8, false},
      {10000, {}, 4096, false},
      {0, {4294967294u}, 65536, true},  // asks for no billions of objects
      {0, {4294967295u}, 65536, true},
  };
  for (const Case& c : cases) {
    DllSession session;
    UnitSettings s;
    s.engine_kind = KIND_ELECTRIC;
    s.cab.parsed = true;
    s.cab.switches_number = c.block;
    for (std::uint32_t id : c.ids) s.cab.switches.push_back(control(id));
    UnitRecord& u = load_one(session, s);
    EXPECT_EQ(u.objects.switches.size(), c.count) << c.block;
    EXPECT_EQ(get_u32(u.cabin, 24), c.count);
    EXPECT_EQ(session.pending_text().find(u"controls") != std::u16string::npos, c.line)
        << wide_to_utf8(session.pending_text());
  }
}

TEST(UnitObjects, ASwitchRecordFillsItsSwitchAndTheOthersKeepTheirDefaults) {
  DllSession session;
  UnitSettings s;
  s.engine_kind = KIND_ELECTRIC;
  s.cab.parsed = true;
  s.cab.switches_number = 4;
  CabSwitch a = control(0);
  a.flags = 0x2;
  a.state_count = 3;
  a.initial_state = 2;
  a.name = u"Lever";
  a.keys = {SwitchKey{'A', 1}, SwitchKey{'B', 2}};
  a.shortcut_states = {{bits(1), bits(2), bits(3)}};
  CabSwitch b = control(7);
  b.state_count = 5;
  b.initial_state = 3;
  b.parent = 0;
  s.cab.switches = {a, b};
  UnitRecord& u = load_one(session, s);
  ASSERT_EQ(u.objects.switches.size(), 8u);
  const std::uint8_t* sw = u.objects.switches.at(0);
  EXPECT_EQ(get_u32(sw, 52), 4u);
  EXPECT_EQ(get_u32(sw, 56), 2u);
  EXPECT_EQ(get_u32(sw, 44), 0u);
  EXPECT_EQ(get_u32(sw, 48), 0u);
  EXPECT_EQ(get_f32(sw, 84), 0.0f);
  EXPECT_EQ(std::u16string(pointer_from<const char16_t>(get_u32(sw, 8))), u"Lever");
  EXPECT_EQ(sw[72], 'A');
  EXPECT_EQ(sw[75], 2);
  EXPECT_EQ(u.objects.stops[0], (std::vector<std::vector<float>>{{1, 2, 3}}));
  const std::uint8_t* seventh = u.objects.switches.at(7);
  EXPECT_EQ(get_u32(seventh, 44), 3u);
  EXPECT_EQ(get_f32(seventh, 84), 3.0f);
  EXPECT_EQ(get_u16(seventh, 34), 0u);
  for (std::uint32_t i = 1; i < 7; ++i) {
    const std::uint8_t* plain = u.objects.switches.at(i);
    EXPECT_EQ(static_cast<std::int16_t>(get_u16(plain, 34)), -1);
    EXPECT_EQ(get_u32(plain, 48), 0u);
    EXPECT_EQ(get_u32(plain, 8), 0u);
    EXPECT_EQ(get_u32(plain, 0), address_of(u.loco));
  }
  EXPECT_EQ(get_u32(u.loco, 420), address_of(u.cabin));
  EXPECT_EQ(get_f32(u.cabin, 132), -1.0f);
  EXPECT_EQ(get_u32(u.cabin, 144), address_of(u.objects.switches.data()));
}

CabDisplay screen_display(std::uint32_t id, std::array<float, 9> corners) {
  CabDisplay d;
  d.id = id;
  d.flags = 0x800;
  d.has_corners = true;
  d.corners = corners;
  return d;
}

TEST(UnitObjects, ScreensHaveTheirGeometryElementsAndReferences) {
  DllSession session;
  UnitSettings s;
  s.engine_kind = KIND_ELECTRIC;
  s.cab.parsed = true;
  // A(1,0,0) B(-1,0,0) C(-1,1,0): the first coordinate arrives negated.
  CabDisplay a = screen_display(0, {-1, 0, 0, 1, 0, 0, 1, 1, 0});
  ScreenControl e{};
  e.label_length = 4;
  e.parent = 1;
  e.initial_state = 7;
  e.range_low = 2.0f;
  ScreenControl f{};
  f.parent = 5;  // out of range
  a.controls = {e, f};
  a.reference_screen = 2;
  CabDisplay same = screen_display(2, {1, 1, 1, 1, 1, 1, 0, 0, 0});  // A = B
  s.cab.displays = {a, same};
  UnitRecord& u = load_one(session, s);
  ASSERT_EQ(u.objects.screens.size(), 2u);
  const std::uint8_t* screen = u.objects.screens[0]->screen;
  // What numpy gives: centre (A + C) / 2, numpy.cross(u, v) of the unit edges.
  const float expected[] = {0, 0.5f, 0, std::sqrt(1.25f), 0, 0, -1, 1, 0, 0, 0, -1, 0, 2, 1};
  for (std::size_t k = 0; k < std::size(expected); ++k)
    EXPECT_FLOAT_EQ(get_f32(screen, 4 * k), expected[k]) << k;
  EXPECT_EQ(get_u32(screen, 60), 2u);
  EXPECT_EQ(get_u32(screen, 68), address_of(u.objects.screens[1]->screen));
  EXPECT_EQ(get_u32(u.objects.displays.at(0), 68), address_of(screen));
  const std::uint8_t* element = u.objects.screens[0]->elements.at(0);
  EXPECT_EQ(get_u32(element, 196), 2u);  // parent 1 + 1
  EXPECT_EQ(get_u32(u.objects.screens[0]->elements.at(1), 196), 0u);
  EXPECT_EQ(get_i32(element, 164), 7);
  EXPECT_EQ(get_f32(element, 136), 0.0f);
  EXPECT_NE(get_u32(element, 24), 0u);
  EXPECT_EQ(get_u32(u.objects.screens[0]->elements.at(1), 24), 0u);  // no label, no buffer
  const std::uint8_t* flat = u.objects.screens[1]->screen;
  for (std::size_t at : {16, 20, 24, 40, 44, 48}) EXPECT_EQ(get_f32(flat, at), 0.0f) << at;
  EXPECT_EQ(get_f32(flat, 52), 0.0f);
  EXPECT_FLOAT_EQ(get_f32(flat, 56), std::sqrt(3.0f));
}

TEST(UnitObjects, BindingMakesTheEngineStackAndAuxLibrariesOnce) {
  DllSession session;
  UnitSettings s;
  s.engine_kind = KIND_ELECTRIC;
  s.cab.parsed = true;
  s.dll_path = kit_dll("rts104.dll");
  s.variable_stack = 0;
  s.engine_count = 2;
  s.engine_parameters = {{u"Power", 2.5f, u""}};
  AuxLibrary missing;
  missing.name = u"gone";
  missing.module_path = kit_dll("missing.dll");
  AuxLibrary aux;
  aux.name = u"Helper";
  aux.module_path = kit_dll("aux104.dll");
  aux.calls = {{1, 0x8000}};
  aux.has_sound = true;
  s.aux_libraries = {missing, aux};
  UnitRecord& u = load_one(session, s);
  EXPECT_EQ(get_u32(u.loco, 444), 0u);
  ASSERT_TRUE(session.bind_unit(u));
  const std::uint8_t* engine = u.engine;
  EXPECT_EQ(get_f32(engine, 80), -1.0f);
  EXPECT_EQ(get_u32(engine, 12), address_of(u.cabin));
  EXPECT_EQ(get_u32(engine, 16), address_of(&u.objects.cab_sms));
  EXPECT_EQ(get_u16(engine, 112), 1u);
  EXPECT_EQ(get_u32(u.loco, 428), 0u);
  EXPECT_EQ(u.objects.stack.size(), 1u);  // at least one cell
  EXPECT_EQ(u.objects.values[2].size(), 2u);
  EXPECT_EQ(get_u32(u.loco, 444), address_of(engine));
  EXPECT_EQ(get_u32(u.loco, 472), address_of(u.dll));
  EXPECT_EQ(get_f32(u.objects.params.at(0), 4), 2.5f);
  ASSERT_EQ(u.objects.auxlibs.size(), 1u);  // the missing one is left out
  const std::uint8_t* auxlib = u.objects.auxlibs.at(0);
  EXPECT_EQ(get_u32(auxlib, 16), address_of(u.loco));
  EXPECT_EQ(get_u32(auxlib, 36), address_of(u.objects.aux[0].sms.get()));
  EXPECT_EQ(std::u16string(pointer_from<const char16_t>(get_u32(auxlib, 44))), u"Helper");
  EXPECT_EQ(session.unit_of_object(auxlib), &u);
  const std::uint32_t pair = get_u32(u.loco, 476);
  EXPECT_EQ(get_u32(pointer_from<std::uint8_t>(pair), 0), address_of(auxlib));
  EXPECT_EQ(get_u32(pointer_from<std::uint8_t>(pair), 4), 1u);
  // Bound once: what the DLL wrote stays.
  put_u32(u.engine, 28, 99);
  EXPECT_TRUE(session.bind_unit(u));
  EXPECT_EQ(get_u32(u.engine, 28), 99u);
}

TEST(UnitObjects, AUnitWithoutAMainDllIsNotBound) {
  DllSession session;
  UnitSettings s;
  s.engine_kind = KIND_ELECTRIC;
  UnitRecord& u = load_one(session, s);
  EXPECT_FALSE(session.bind_unit(u));
  EXPECT_FALSE(u.bound);
}

}  // namespace
}  // namespace tarvelo::dllhost
