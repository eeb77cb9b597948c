// A consist of the kit's recording fakes run end to end through the client and the real host:
// load, enter, frames, a can-switch query and a switch, a layout change, frames and the end, with
// the DLL calls that each step makes as the fakes log them; once with the i386 stand-ins and once
// with the same fakes as real 32-bit Windows DLLs.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <sstream>
#include <string>

#include <tarvelo/test_support/files.h>
#include <tarvelo/test_support/temp_dir.h>

#include "stand_in.h"
#include "tarvelo/test_support/paths.h"
#include "tarvelo/trainplugin/dll_host_client.h"
#include "tarvelo/trainplugin/utf16_text.h"

namespace tarvelo::trainplugin {
namespace {

const std::filesystem::path kHost = test_support::built(TARVELO_DLLHOST_PROGRAM);
const std::string kKit = test_support::built(TARVELO_DLLHOST_KIT);

dllhost::UnitSettings unit(const std::string& kit, std::uint8_t kind, const std::string& dll,
                           bool scripted_cab = false) {
  dllhost::UnitSettings s;
  s.engine_kind = kind;
  if (!dll.empty()) s.dll_path = utf8_to_utf16(kit + "/" + dll);
  s.locomotive_series = u"VL80";
  if (scripted_cab) {
    s.cab.parsed = true;
    s.cab.signalisation_scripted = true;
    dllhost::CabSwitch c;
    c.state_count = 4;
    c.animation_time = 0.1f;  // a position every other frame of 0.05 s
    s.cab.switches = {c};
  }
  return s;
}

dllhost::AuxLibrary aux(const std::string& kit, const std::string& dll, std::vector<dllhost::AuxCall> calls) {
  dllhost::AuxLibrary a;
  a.name = u"safety";
  a.module_path = utf8_to_utf16(kit + "/" + dll);
  a.calls = std::move(calls);
  return a;
}

dllhost::CarState car(std::uint32_t packed, float speed = 0) {
  dllhost::CarState c{};
  c.packed = packed;
  c.speed = speed;
  return c;
}

dllhost::SignalRecord signal(float distance) {
  dllhost::SignalRecord r{};
  r.distance = distance;
  r.signal_unit = -1;
  return r;
}

class Environment {
 public:
  Environment(const char* name, const std::string& value) : name_(name) { ::setenv(name, value.c_str(), 1); }
  ~Environment() { ::unsetenv(name_); }

 private:
  const char* name_;
};

// The log lines whose entry (the word after the DLL's name) is `entry`, then forgotten.
std::vector<std::string> take(const std::filesystem::path& log, const std::string& entry) {
  std::vector<std::string> lines;
  std::istringstream in(test_support::read_file(log));
  for (std::string line; std::getline(in, line);)
    if (line.find(".dll " + entry + " ") != std::string::npos) lines.push_back(line);
  return lines;
}

// The kit's folder: the stand-ins, or the Windows DLLs.
class RealDllHostConsist : public ::testing::TestWithParam<const char*> {};

TEST_P(RealDllHostConsist, RunsTheDllsOfAConsistThroughEveryRequest) {
  const std::string kit = kKit + GetParam();
  test_support::TempDir folder("tarvelo-consist");
  const std::filesystem::path log = folder.path() / "calls";
  Environment logging("TARVELO_FAKE_DLL_LOG", log.string());
  Environment gather("TARVELO_FAKE_DLL_GATHER", "1");
  Environment ask("TARVELO_FAKE_DLL_ASK", "1");
  std::string error;
  auto client = DllHostClient::start(&error, kHost);
  ASSERT_TRUE(client) << error;

  // Three linked locomotives and a wagon; the first with a 102 aux library, the third with a 104.
  dllhost::LoadRequest load;
  load.units = {unit(kit, 1, "rts104.dll", true), unit(kit, 1, "rts104.dll"),
                unit(kit, 2, "rts104.dll", true), unit(kit, 0, "")};
  load.units[0].aux_libraries = {aux(kit, "aux102.dll", {{2, 0}, {1, 0x8000}, {1, 0}, {4, 0x8000}})};
  load.units[2].cab.signalisation_scripted = false;
  load.units[2].aux_libraries = {aux(kit, "aux104.dll", {{1, 0}})};
  std::vector<dllhost::LoadedDll> loaded;
  ASSERT_TRUE(client->request_load(load, loaded)) << client->last_error();
  ASSERT_EQ(loaded.size(), 3u);
  for (const auto& l : loaded) EXPECT_EQ(l.status, 0);
  EXPECT_EQ(client->take_log(), "");

  LegacyConsist::Outputs outputs;
  dllhost::ConsistValues values;
  const std::vector<dllhost::CarState> linked = {car(0x20000), car(0x30001, 2.5f), car(0x10000), car(0)};
  ASSERT_TRUE(client->request_enter(dllhost::EnterRequest{0, true, linked, -1}, outputs, values))
      << client->last_error() << client->take_log();
  ASSERT_EQ(outputs.units.size(), 4u);
  EXPECT_EQ(values.brake_states.size(), 4u);
  EXPECT_TRUE(outputs.units[0].dll_ready && outputs.units[1].dll_ready && outputs.units[2].dll_ready);
  const auto init = take(log, "Init");
  ASSERT_EQ(init.size(), 5u);
  EXPECT_NE(init[0].find(
                "rts104.dll Init set state 259 zero 0 world 20 loco24 1 loco60 -1 engine80 -1 cabin132 -1"),
            std::string::npos)
      << init[0];
  EXPECT_NE(init[1].find("aux102.dll Init set state 259"), std::string::npos) << init[1];
  EXPECT_NE(init[2].find("rts104.dll Init set state 3 "), std::string::npos) << init[2];
  EXPECT_EQ(take(log, "ChangeLoco"),
            (std::vector<std::string>{"aux102.dll ChangeLoco set master null flags 131076 aux 1",
                                      "rts104.dll ChangeLoco set master null flags 131076 aux 9"}));
  EXPECT_EQ(take(log, "CanWorkWith").size(), 2u);

  dllhost::FrameState frame;
  frame.step = 0.05f;
  frame.time_of_day = 43200.75;
  frame.world_value = 9;
  frame.direction = 1;
  frame.cars = linked;
  frame.speed_limits = {-1, 0, 0, -2, 0, 0, -3, 0, 0};
  frame.signals[1] = {signal(1), signal(2), signal(3), signal(4), signal(5)};
  frame.signals[3] = {signal(6), signal(7)};
  std::filesystem::remove(log);
  ASSERT_TRUE(client->request_frame(frame, outputs, values)) << client->last_error();
  EXPECT_EQ(values.track_item_distance, 5000.0f);
  EXPECT_EQ(outputs.units[0].cab_value, 0);  // the leading cab without a cab signal record
  EXPECT_EQ(outputs.units[2].cab_value, 8);
  EXPECT_EQ(outputs.units[3].cab_value, 8);
  EXPECT_EQ(take(log, "ALSN"),
            (std::vector<std::string>{
                "rts104.dll ALSN 5[ 1/0 2/0 3/0 4/0 5/0 ] 0[ ]null 2[ 6/0 7/0 ] m -1 next 0 0 d 0",
                "aux102.dll ALSN 5[ 1 2 3 4 5 ] 0[ ]null 2[ 6 7 ] m -1 next 0 0 d 0"}));
  EXPECT_EQ(take(log, "Run"),
            (std::vector<std::string>{"aux102.dll Run flags 256 step 0.05 world 9 speed 0 accel 0 aux 0",
                                      "rts104.dll Run flags 256 step 0.05 world 9 speed 0 accel 0 aux 9",
                                      "aux102.dll Run flags 256 step 0.05 world 9 speed 0 accel 0 aux 1",
                                      "rts104.dll Run flags 0 step 0.05 world 9 speed -2.5 accel -0 aux 9",
                                      "rts104.dll Run flags 0 step 0.05 world 9 speed 0 accel 0 aux 9",
                                      "aux104.dll Run flags 0 step 0.05 world 9 speed 0 accel 0 aux 1"}));
  // Every _Run asks the host: time, wagons, units after it, an unanswered code, items, code 6.
  const auto asked = take(log, "ask");
  ASSERT_EQ(asked.size(), 6u);
  EXPECT_NE(asked[0].find("aux102.dll ask time 43200 cars 1 after 3 code5 0 items 0/0 six 1"),
            std::string::npos)
      << asked[0];
  EXPECT_NE(asked[3].find("rts104.dll ask time 43200 cars 1 after 2 code5 0 items 0/0 six 1"),
            std::string::npos)
      << asked[3];

  // A lost master: the third locomotive is cut off.
  frame.cars = {car(0x20000), car(0x10001), car(0), car(0)};
  std::filesystem::remove(log);
  ASSERT_TRUE(client->request_frame(frame, outputs, values));
  EXPECT_EQ(take(log, "LostMaster"),
            (std::vector<std::string>{"aux104.dll LostMaster set master set flags 0",
                                      "rts104.dll LostMaster set master set flags 0"}));

  // Request 5 is asked and animated to its end; then one Switched.
  bool accepted = false;
  ASSERT_TRUE(client->request_can_switch(dllhost::SwitchQuery{0, 0, 2}, accepted));
  EXPECT_TRUE(accepted);
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(client->request_frame(frame, outputs, values));
  EXPECT_EQ(outputs.units[0].controls.at(0).settled, 2);
  EXPECT_EQ(take(log, "Switched"),
            (std::vector<std::string>{"aux102.dll Switched set set 0 0", "rts104.dll Switched set set 0 0"}));
  EXPECT_EQ(take(log, "CanSwitch"), (std::vector<std::string>{"rts104.dll CanSwitch set set 0 2"}));
  std::uint8_t moved = 0;
  dllhost::ControlRecord control{};
  ASSERT_TRUE(client->request_switch(dllhost::SwitchCommand{0, 0, 1, 0}, moved, control));
  EXPECT_EQ(moved, 1);
  EXPECT_EQ(control.commanded, 3);
  EXPECT_EQ(control.settled, 3);

  // A train of kind 2 is not run.
  dllhost::LayoutRequest layout;
  layout.trains = {dllhost::TrainLayout{2, {{0, {}}, {1, {}}, {2, {}}, {3, {}}}}};
  layout.cars = frame.cars;
  ASSERT_TRUE(client->request_layout(layout, outputs, values)) << client->last_error();
  EXPECT_EQ(outputs.units.size(), 4u);
  std::filesystem::remove(log);
  ASSERT_TRUE(client->request_frame(frame, outputs, values));
  EXPECT_TRUE(take(log, "Run").empty());
  EXPECT_EQ(outputs.units[0].loco_flags & 0x20, 0x20u);  // kept its initialisation

  client.reset();
  EXPECT_TRUE(test::names_left().empty());
}

// A DLL that asks for objects by name, in other letter cases than the settings give them, gets
// the animation, the cab control and the sound triggers so named, and nothing for a missing name.
TEST_P(RealDllHostConsist, ADllAskingByNameGetsTheNamedObjects) {
  test_support::TempDir folder("tarvelo-names");
  const std::filesystem::path log = folder.path() / "calls";
  Environment logging("TARVELO_FAKE_DLL_LOG", log.string());
  Environment lookup("TARVELO_FAKE_DLL_LOOKUP", "1");
  std::string error;
  auto client = DllHostClient::start(&error, kHost);
  ASSERT_TRUE(client) << error;
  dllhost::LoadRequest load;
  load.units = {unit(kKit + GetParam(), 1, "rts104.dll", true)};
  load.units[0].exterior_animations = {u"Wheels", u"Pantograph"};
  load.units[0].cab.switches[0].name = u"Throttle";
  load.units[0].exterior_sound = 0;
  dllhost::NamedBlock sounds;
  sounds.trigger_names = {u"Horn", u"Bell"};
  sounds.trigger_numbers = {4};  // the bell has no number
  load.named_blocks = {sounds};
  std::vector<dllhost::LoadedDll> loaded;
  ASSERT_TRUE(client->request_load(load, loaded)) << client->last_error();
  ASSERT_EQ(loaded.size(), 1u);
  EXPECT_EQ(loaded[0].status, 0) << client->take_log();
  LegacyConsist::Outputs outputs;
  dllhost::ConsistValues values;
  ASSERT_TRUE(client->request_enter(dllhost::EnterRequest{0, true, {car(0)}, -1}, outputs, values))
      << client->last_error() << client->take_log();
  dllhost::FrameState frame;
  frame.step = 0.05f;
  frame.cars = {car(0)};
  for (int i = 0; i < 2; ++i)
    ASSERT_TRUE(client->request_frame(frame, outputs, values)) << client->last_error();
  const std::string answers =
      "rts104.dll lookup animation Pantograph missing none control Throttle object Pantograph/Throttle "
      "horn 4 bell 0 unscripted 0";
  EXPECT_EQ(take(log, "lookup"), (std::vector<std::string>{answers, answers}));  // the second from the cache
  EXPECT_TRUE(client->running());
  client.reset();
  EXPECT_TRUE(test::names_left().empty());
}

// A Windows DLL that calls the host back with the stack 4 bytes off its 16-byte alignment, as
// code of other compilers may: the host's answer is the one that an aligned call gets.
TEST(RealDllHostCallbacks, AMisalignedCallFromAWindowsDllIsAnswered) {
  test_support::TempDir folder("tarvelo-misaligned");
  const std::filesystem::path log = folder.path() / "calls";
  Environment logging("TARVELO_FAKE_DLL_LOG", log.string());
  std::string error;
  auto client = DllHostClient::start(&error, kHost);
  ASSERT_TRUE(client) << error;
  dllhost::LoadRequest load;
  load.units = {unit(kKit + "/pe", 1, "misaligned.dll")};
  std::vector<dllhost::LoadedDll> loaded;
  ASSERT_TRUE(client->request_load(load, loaded)) << client->last_error();
  ASSERT_EQ(loaded.size(), 1u);
  EXPECT_EQ(loaded[0].status, 0) << client->take_log();
  LegacyConsist::Outputs outputs;
  dllhost::ConsistValues values;
  ASSERT_TRUE(client->request_enter(dllhost::EnterRequest{0, true, {car(0)}, -1}, outputs, values))
      << client->last_error() << client->take_log();
  dllhost::FrameState frame;
  frame.step = 0.05f;
  frame.time_of_day = 3723.5;
  frame.cars = {car(0)};
  ASSERT_TRUE(client->request_frame(frame, outputs, values)) << client->last_error();
  EXPECT_EQ(take(log, "misaligned"),
            (std::vector<std::string>{"misaligned.dll misaligned time 3723 aligned 3723"}));
  EXPECT_EQ(take(log, "Run").size(), 1u);
  EXPECT_TRUE(client->running());
  client.reset();
  EXPECT_TRUE(test::names_left().empty());
}

INSTANTIATE_TEST_SUITE_P(Kinds, RealDllHostConsist, ::testing::Values("", "/pe"),
                         [](const auto& test) { return test.index == 0 ? "Linux" : "Windows"; });

}  // namespace
}  // namespace tarvelo::trainplugin
