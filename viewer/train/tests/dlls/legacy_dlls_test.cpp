// The locomotive-DLL set over the real DLL host and the tests' own DLL, on a demo engine whose
// cab holds what the probe's demo cab does not: a wrapping switch, an analog lever, a spring
// switch with three key names and a pantograph switch. Also the key names, the message list and
// the extraction folder, which need no host.
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "headless_ui.h"
#include "tarvelo/core/installation.h"
#include "tarvelo/core/vfs.h"
#include "tarvelo/demo/dll_cab_content.h"
#include "tarvelo/formats/stock/wagon_definition.h"
#include "tarvelo/test_support/paths.h"
#include "tarvelo/test_support/shell.h"
#include "tarvelo/viewer/shell/text/text_table.h"
#include "tarvelo/viewer/train/dlls/legacy_dlls.h"
#include "train_view_fixture.h"

namespace {

namespace fs = std::filesystem;
using tarvelo::viewer::DllCar;
using tarvelo::viewer::KeyChord;
using tarvelo::viewer::LegacyDlls;
using tarvelo::viewer::parse_cab_key;
using tarvelo::viewer::testing::demo_root;
using tarvelo::viewer::testing::DemoView;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

TEST(LegacyDllKeys, ShortcutNamesGiveGlfwKeysAndModifiers) {
  const struct {
    const char* name;
    KeyChord chord;
  } cases[] = {
      {"Shift+Ctrl+A", {65, true, true}}, {"ctrl+shift+a", {65, true, true}},
      {"shiht+x", {88, true, false}},     {"<", {44, true, false}},
      {">", {46, true, false}},           {"space", {32, false, false}},
      {"9", {57, false, false}},          {"]", {93, false, false}},
      {"f1", {0, false, false}},          {"", {0, false, false}},
      {"shift+", {0, true, false}},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_cab_key(c.name), c.chord) << c.name;
}

TEST(LegacyDllMessages, LineEndsAreCutAndOnlyTheFortyNewestStay) {
  LegacyDlls set;
  for (const char* text : {"\r\n", "", "one\r\n\n", "two\n\r"}) set.take_host_text(text);
  EXPECT_THAT(set.messages, ElementsAre("one", "two"));
  for (int i = 0; i < 39; ++i) set.take_host_text("m" + std::to_string(i));
  EXPECT_EQ(set.messages.size(), 40u);
  EXPECT_EQ(set.messages.front(), "two");
  EXPECT_EQ(set.messages.back(), "m38");
}

// The user's own folder under the temporary folder, refused when anyone else may write in it.
TEST(LegacyDllExtraction, TheFolderIsTheUsersOwnAndPrivate) {
  const fs::path temp = demo_root().folder() / "temp";
  fs::create_directories(temp);
  const char* saved = std::getenv("TMPDIR");
  const std::string own = "tarvelo-" + std::to_string(::geteuid());
  ::setenv("TMPDIR", temp.c_str(), 1);
  std::string error;
  EXPECT_EQ(tarvelo::viewer::legacy_extract_folder(error), temp / own);
  EXPECT_EQ(error, "");
  struct stat info {};
  ASSERT_EQ(::stat((temp / own).c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);

  ::chmod((temp / own).c_str(), 0755);
  EXPECT_EQ(tarvelo::viewer::legacy_extract_folder(error), fs::path());
  EXPECT_EQ(error, (temp / own).string() + " is not a private folder");

  ::setenv("TMPDIR", (temp / "none").c_str(), 1);
  EXPECT_EQ(tarvelo::viewer::legacy_extract_folder(error), fs::path());
  EXPECT_THAT(error, ::testing::StartsWith("temporary folder: "));
  if (saved)
    ::setenv("TMPDIR", saved, 1);
  else
    ::unsetenv("TMPDIR");
}

// An engine that comes from a pack has no installation above its extracted copy: the host runs in
// the folder that holds the packs.
TEST(LegacyDllExtraction, AnEngineFromAPackRunsInTheInstallationThatHoldsIt) {
  namespace ts = tarvelo::test_support;
  const fs::path root = demo_root().folder() / "packed";
  fs::remove_all(root);
  ts::write_file(root / "zip/TRAINS/TRAINSET/Packed/Packed.eng", "engine");
  fs::create_directories(root / "PACKS/base");
  ASSERT_EQ(ts::run("cd " + ts::quote(root / "zip") + " && zip -qr ../PACKS/base/trains.zip TRAINS"), 0);
  ts::write_file(root / "rts1.exe", "");
  tarvelo::core::Vfs vfs;
  tarvelo::core::mount_installation(vfs, root, tarvelo::core::default_vfs_config());
  const tarvelo::formats::WagonDefinition engine = [] {
    tarvelo::formats::WagonDefinition d;
    d.engine.emplace();
    return d;
  }();
  std::string error;
  const fs::path extract = tarvelo::viewer::legacy_extract_folder(error);
  ASSERT_FALSE(extract.empty()) << error;
  EXPECT_EQ(tarvelo::viewer::legacy_host_paths(vfs, {{&engine, "Packed", "Packed", 1, 1}}, extract), root);
}

const char* kCab =
    "SIMISA@@@@@@@@@@JINX0t1t______\n\nshape ( DemoCab.s ESD_Interior ( Switches ( 4\n"
    " Switch ( ID ( 0 ) Name ( Wrap ) States ( 4 0 ) Flags ( Loop ) AssignKey ( A ) )\n"
    " Switch ( ID ( 1 ) Name ( Lever ) States ( 5 0 ) Flags ( ControllerX ) SwitchPrecision ( 2 0 ) )\n"
    " Switch ( ID ( 2 ) Name ( Horn ) Flags ( NonFixed ) AssignKey ( H J L ) )\n"
    " Switch ( ID ( 3 ) Name ( Pantograph ) Hint ( up ) AssignKey ( P ) )\n) ) )\n";

class LegacyDllSet : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(demo_root().ok());
    static const fs::path root = [] {
      const fs::path copy = demo_root().copy("dll-set");
      tarvelo::demo::write_dll_cab(copy);
      tarvelo::test_support::write_file(copy / tarvelo::demo::kDllLoco / "DemoCab.sd", kCab);
      fs::copy_file(tarvelo::test_support::built(TARVELO_DRIVE_DLL),
                    copy / tarvelo::demo::kDllLoco / "drive.dll");
      return copy;
    }();
    tarvelo::viewer::set_language(1);
    demo = std::make_unique<DemoView>(root);
    const std::uint64_t id = demo->place("Demo_Goods", 300);
    ASSERT_NE(id, 0u);
    train = demo->view->train_by_id(id);
    std::vector<DllCar> cars;
    for (const auto& car : demo->view->player_unit().cars)
      cars.push_back({car.definition, car.folder, car.file, car.uid, car.id});
    std::string error;
    const fs::path extract = tarvelo::viewer::legacy_extract_folder(error);
    ASSERT_FALSE(extract.empty()) << error;
    set.consist = tarvelo::trainplugin::LegacyConsist::setup(
        *demo->vfs, extract, tarvelo::viewer::legacy_unit_infos(cars),
        tarvelo::viewer::legacy_host_paths(*demo->vfs, cars, extract), &error,
        tarvelo::test_support::built(TARVELO_DLLHOST_PROGRAM), demo->folder);
    ASSERT_TRUE(set.consist) << error;
    ASSERT_TRUE(set.consist->send_enter(0, *train, true, -1));
    set.load_cab_keys(0);
  }
  void TearDown() override {
    set.consist.reset();
    demo.reset();
  }

  // One exchange, after which the DLL's state of switch `id` shows.
  int state_after_step(std::uint32_t id) {
    std::vector<LegacyDlls::TrainTriggers> triggers;
    tarvelo::viewer::poll_legacy_host(set, {train}, triggers);
    const tarvelo::dllhost::UnitOutput* output = set.output_of(-1);
    return output && id < output->controls.size() ? output->controls[id].settled : -1;
  }

  // After one exchange: the view runs the set, its first Unit driven from car 0 on the DLLs.
  tarvelo::viewer::TrainModel& view_driven_on_the_dlls() {
    std::vector<LegacyDlls::TrainTriggers> triggers;
    tarvelo::viewer::poll_legacy_host(set, {train}, triggers);
    tarvelo::viewer::TrainModel& view = *demo->view;
    view.dlls.install_for_tests(std::make_unique<LegacyDlls>());
    view.dlls.set_for_tests()->consist = std::move(set.consist);
    view.player_unit().role = tarvelo::viewer::kRoleDriven;
    view.player_unit().dll_group = 0;
    view.cabs.set_driven_car_for_tests(0);
    return view;
  }

  std::unique_ptr<DemoView> demo;
  tarvelo::simulation::Train* train = nullptr;
  LegacyDlls set;
};

// A host whose DLL never returns from _Run, and is stopped: one line for its end in the DLL
// messages, not one a frame, and one notice for the player naming the DLL call.
class LegacyDllSetThatHangs : public LegacyDllSet {
 protected:
  void SetUp() override {
    ::setenv("TARVELO_DRIVE_DLL_FAIL", "loop 0.1", 1);
    LegacyDllSet::SetUp();
    ::unsetenv("TARVELO_DRIVE_DLL_FAIL");
  }
};

TEST_F(LegacyDllSetThatHangs, AHostThatStoppedIsOneMessageAndOneNotice) {
  std::vector<LegacyDlls::TrainTriggers> triggers;
  for (int i = 0; i < 20; ++i) tarvelo::viewer::poll_legacy_host(set, {train}, triggers);
  EXPECT_FALSE(set.consist->host_running());
  std::size_t ends = 0;
  for (const std::string& m : set.messages) ends += m.find("the DLL host stopped: ") != std::string::npos;
  EXPECT_EQ(ends, 1u);
  ASSERT_EQ(set.stop_notices.size(), 1u);
  EXPECT_NE(set.stop_notices[0].log.find("drive.dll._Run did not return"), std::string::npos)
      << set.stop_notices[0].log;
  EXPECT_NE(set.stop_notices[0].log.find("The train is braked."), std::string::npos);
  EXPECT_TRUE(set.consist->outputs()->stopped);
}

TEST_F(LegacyDllSet, OnlyTheFirstTwoKeyNamesBindAndAPushedKeySwitchIsLetGo) {
  std::vector<std::string> keys;
  for (const LegacyDlls::CabKey& k : set.cab_keys)
    keys.push_back(std::to_string(k.id) + ":" + std::to_string(k.key) + ":" + std::to_string(k.step));
  EXPECT_THAT(keys, ElementsAre("0:65:0", "2:72:1", "2:74:-1", "3:80:0"));

  // Leaving the cab with the horn's key still down sends the horn back.
  set.keys_enabled = true;
  set.forward_key({72, true, false, false}, {});
  EXPECT_EQ(state_after_step(2), 1);
  set.sync_switches();
  EXPECT_EQ(state_after_step(2), 0);
}

TEST_F(LegacyDllSet, AWrappingSwitchGoesRoundBothWays) {
  set.set_switch(0, 3);
  EXPECT_EQ(state_after_step(0), 3);
  EXPECT_EQ(set.next_switch_position(0, 1, false, -1), 0u);
  set.set_switch(0, 0);
  EXPECT_EQ(state_after_step(0), 0);
  EXPECT_EQ(set.next_switch_position(0, -1, false, -1), 3u);
}

TEST_F(LegacyDllSet, AnAnalogDragSendsItsMovementAndSettlesAtTheEnd) {
  ASSERT_TRUE(set.begin_switch_drag(1, 10, -1));
  ASSERT_TRUE(set.drag);
  EXPECT_EQ(set.drag->scale, 10.0f);
  // A movement that is no number sends nothing.
  set.drag_switch(std::numeric_limits<float>::quiet_NaN(), 0, false);
  EXPECT_EQ(state_after_step(1), 0);
  set.drag_switch(10, 0, false);  // 10 x 2 / 10: two positions
  set.end_switch_drag();
  EXPECT_FALSE(set.drag);
  EXPECT_EQ(state_after_step(1), 2);
}

TEST_F(LegacyDllSet, AnExchangeGivesATriggerRecordForEveryTrainEntry) {
  std::vector<LegacyDlls::TrainTriggers> triggers;
  tarvelo::viewer::poll_legacy_host(set, {train, nullptr}, triggers);
  ASSERT_EQ(triggers.size(), 2u);
  EXPECT_EQ(triggers[0].exterior.size(), train->cars().size());
  EXPECT_TRUE(triggers[1].exterior.empty());
}

TEST_F(LegacyDllSet, TheWindowFiltersSwitchesAndHoldsTheCheckboxForTheEngineer) {
  tarvelo::viewer::testing::HeadlessUi ui;
  std::strcpy(set.switch_filter, "PANT");
  set.engineer_active = true;
  const std::string text = ui.frame([&] { tarvelo::viewer::draw_legacy_cab_window(set, {}); });
  EXPECT_THAT(text, HasSubstr("| Pantograph up |"));
  EXPECT_THAT(text, Not(HasSubstr("Horn")));
  EXPECT_THAT(text, HasSubstr("[x] Cab keys"));
  EXPECT_FALSE(set.keys_enabled);
}

}  // namespace

// The cab record of the driven engine: the test DLL shows no indicators, so an indicator the
// engine names is beyond them and the DLL's own record comes back untouched, in every air mode.
TEST_F(LegacyDllSet, TheCabRecordIsTheDllsOwnWhenTheEngineNamesNoIndicatorOfIt) {
  std::vector<LegacyDlls::TrainTriggers> triggers;
  tarvelo::viewer::poll_legacy_host(set, {train}, triggers);
  tarvelo::viewer::TrainModel& view = *demo->view;
  EXPECT_EQ(view.dll_cab_record(0), nullptr);  // no set runs
  view.dlls.install_for_tests(std::make_unique<LegacyDlls>());
  view.dlls.set_for_tests()->consist = std::move(set.consist);
  view.player_unit().role = tarvelo::viewer::kRoleDriven;
  view.player_unit().dll_group = 0;
  view.cabs.set_driven_car_for_tests(0);
  view.keyboard.take(*view.player_unit().train, 0);
  const tarvelo::dllhost::UnitOutput* own = view.dll_car_output(0, 0);
  ASSERT_NE(own, nullptr);
  ASSERT_TRUE(own->displays.empty());
  tarvelo::formats::WagonDefinition* engine = nullptr;
  for (auto& stored : view.consists.definitions_for_tests())
    if (stored.get() == view.player_unit().cars[0].definition) engine = stored.get();
  ASSERT_TRUE(engine && engine->engine);
  const std::pair<std::uint8_t, std::int32_t> cases[] = {{2, 0}, {2, 7}, {2, -1}, {1, 0}, {0, 0}};
  for (const auto& [air, indicator] : cases) {
    view.set_dll_air(air);
    engine->engine->br_manu1 = indicator;
    EXPECT_EQ(view.dll_cab_record(0), own) << int(air) << " " << indicator;
  }
}

// The DLL sounds its own pantographs: an electric engine it drives takes the DLL's pantograph
// byte, whatever its engine file says, and queues no pantograph events here.
TEST_F(LegacyDllSet, ADllDrivenEngineTakesTheDllsPantographsAndQueuesNoEvents) {
  tarvelo::viewer::TrainModel& view = view_driven_on_the_dlls();
  view.player_unit().train->set_asleep(false);
  const tarvelo::dllhost::UnitOutput* own = view.dll_car_output(0, 0);
  ASSERT_NE(own, nullptr);
  ASSERT_TRUE(view.dll_car_flag(0, 0));
  for (auto& stored : view.consists.definitions_for_tests())
    if (stored.get() == view.player_unit().cars[0].definition) {
      stored->engine->type = 0;
      stored->engine->always_use_panto = static_cast<std::uint8_t>(~own->loco_13 & 3);
    }
  auto& car = view.player_unit().cars[0];
  for (int frame = 0; frame < 3; ++frame) view.update_pantographs(0.05f);
  EXPECT_EQ(car.pantograph_bits, own->loco_13);
  for (const std::uint32_t code : car.pending_events)
    EXPECT_TRUE(code != 45 && code != 46 && code != 66 && code != 67) << code;
  for (const std::uint32_t code : car.cab_events)
    EXPECT_TRUE(code != 45 && code != 46 && code != 66 && code != 67) << code;
}

// A door the engineer opened by hand stays open while the DLL keeps the car's doors shut; the
// other door follows the DLL, not the player's door keys.
TEST_F(LegacyDllSet, AHandOpenedDoorStaysOpenWhileTheDllKeepsItsDoorsShut) {
  tarvelo::viewer::TrainModel& view = view_driven_on_the_dlls();
  const tarvelo::dllhost::UnitOutput* own = view.dll_car_output(0, 0);
  ASSERT_NE(own, nullptr);
  for (const auto& door : own->doors) ASSERT_EQ(door.state, 0) << "the test DLL opens no door";
  auto& car = view.player_unit().cars[0];
  car.details.doors.clear();
  for (const std::int32_t id : {1, 2}) {
    tarvelo::viewer::CarShapeDetails::Door door;
    door.name = "door" + std::to_string(id);
    door.index = id - 1;
    door.open_time = 0;  // at once
    door.global_id = id;
    car.details.doors.push_back(door);
  }
  car.details.doors[1].by_hand = 1;
  car.details.doors[1].open = 1;
  view.toggles.turn_doors(1);
  view.toggles.turn_doors(2);
  view.update_car_doors(0.5f);
  EXPECT_EQ(car.details.doors[0].opening, 0.0f) << "the DLL's";
  EXPECT_EQ(car.details.doors[1].opening, 1.0f) << "by hand";
}

// A re-layout hands every train of the set over again: this player's standing train runs on its
// DLLs on exactly the cars they drive, another player's train gets no controller here.
TEST_F(LegacyDllSet, ARestartDrivesOnlyThePlayersStandingTrainsOnTheirDlls) {
  tarvelo::viewer::TrainModel& view = *demo->view;
  view.dlls.install_for_tests(std::make_unique<LegacyDlls>());
  view.dlls.set_for_tests()->consist = std::move(set.consist);
  view.player_unit().role = tarvelo::viewer::kRoleDriven;
  ASSERT_NE(demo->place("Demo_Goods", 400), 0u);
  ASSERT_NE(demo->place("Demo_Goods", 480), 0u);
  view.units[1].in_dll_set = true;
  view.units[2].in_dll_set = true;
  view.units[2].remote = true;
  ASSERT_TRUE(view.restart_legacy_dlls());
  ASSERT_EQ(view.dlls.groups().size(), 3u);
  EXPECT_EQ(view.units[1].dll_group, 1);
  EXPECT_EQ(view.units[2].dll_group, 2);
  const auto& own = view.units[1].train->state().controllers;
  std::size_t flagged = 0;
  for (std::size_t j = 0; j < own.size(); ++j) {
    const bool dll = view.dlls.set()->consist->group_flag(1, j);
    flagged += dll ? 1 : 0;
    EXPECT_EQ(own[j] != nullptr, dll) << "car " << j;
  }
  EXPECT_GT(flagged, 0u);
  for (const auto& controller : view.units[2].train->state().controllers) EXPECT_FALSE(controller);
}

// The player takes back his train whose DLLs ran on: its first DLL engine with a cab is driven,
// from the keyboards' handles and the set's driven unit.
TEST_F(LegacyDllSet, TheTrainLeftOnItsDllsIsTakenBackFromItsFirstDllEngine) {
  tarvelo::viewer::TrainModel& view = *demo->view;
  view.dlls.install_for_tests(std::make_unique<LegacyDlls>());
  view.dlls.set_for_tests()->consist = std::move(set.consist);
  view.player_unit().role = tarvelo::viewer::kRoleDriven;
  EXPECT_FALSE(view.resume_left_train_dlls()) << "not in the set";
  view.player_unit().in_dll_set = true;
  ASSERT_TRUE(view.restart_legacy_dlls());
  ASSERT_EQ(view.player_unit().dll_group, 0);
  ::testing::internal::CaptureStderr();
  const bool taken = view.resume_left_train_dlls();
  const std::string said = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(taken) << said;
  EXPECT_NE(said.find("locomotive DLLs: the player takes car 1 of a train they had left\n"),
            std::string::npos)
      << said;
  EXPECT_TRUE(view.keyboard.handles());
  EXPECT_EQ(view.dlls.set()->driven_unit(), 0);
  // A wagon is no engine to drive; the set stays on its engine.
  const std::int64_t driven = view.cabs.driven_car();
  view.drive_car(1);
  EXPECT_EQ(view.cabs.driven_car(), driven);
  EXPECT_EQ(view.dlls.set()->driven_unit(), 0);
}

namespace {

using tarvelo::viewer::kRoleDriven;
using tarvelo::viewer::TrainModel;
using tarvelo::viewer::TrainToPlace;

std::vector<std::uint32_t> car_ids(const TrainModel::Unit& unit) {
  std::vector<std::uint32_t> ids;
  for (const auto& car : unit.cars) ids.push_back(car.id);
  return ids;
}

// The set runs with the fixture's train as the player's, group 0, and holds what the Units say.
TrainModel& view_running_the_set(std::unique_ptr<DemoView>& demo, LegacyDlls& set) {
  tarvelo::viewer::TrainModel& view = *demo->view;
  view.dlls.install_for_tests(std::make_unique<LegacyDlls>());
  view.dlls.set_for_tests()->consist = std::move(set.consist);
  view.player_unit().role = kRoleDriven;
  EXPECT_TRUE(view.restart_legacy_dlls());
  return view;
}

TrainToPlace network_train(const std::string& name, double offset) {
  TrainToPlace train;
  train.name = name;
  train.place = tarvelo::simulation::TrackLocation{2, offset, true};
  train.cars = {tarvelo::viewer::testing::entry("DemoLoco", true),
                tarvelo::viewer::testing::entry("DemoFlat")};
  train.cars[1].uid = 1;
  return train;
}

}  // namespace

// The player's train that the server hands over runs its DLLs in the set beside his own; one that
// the set cannot take runs without them, and without a set nothing is tried.
TEST_F(LegacyDllSet, ANetworkTrainTakenInJoinsTheRunningSet) {
  TrainModel& view = view_running_the_set(demo, set);
  std::string error;
  const std::uint64_t id = view.take_in_network_train(network_train("mine", 420), &error);
  ASSERT_NE(id, 0u) << error;
  const TrainModel::Unit* unit = view.unit_of(id);
  ASSERT_NE(unit, nullptr);
  EXPECT_TRUE(unit->in_dll_set);
  EXPECT_EQ(unit->dll_group, 1);
  EXPECT_EQ(view.dlls.groups(),
            (std::vector<std::vector<std::uint32_t>>{car_ids(view.player_unit()), car_ids(*unit)}));
  EXPECT_EQ(view.dlls.set()->dll_host_train_count(), 2u);
  EXPECT_TRUE(view.dll_groups_match());
  // Standing, it is driven by its DLL on its engine.
  ASSERT_TRUE(view.dlls.set()->consist->group_flag(1, 0));
  EXPECT_TRUE(unit->train->state().controllers[0]);

  // A set whose host is gone takes nothing in.
  view.dlls.set_for_tests()->consist.reset();
  ::testing::internal::CaptureStderr();
  const std::uint64_t refused = view.take_in_network_train(network_train("other", 520), &error);
  const std::string said = ::testing::internal::GetCapturedStderr();
  ASSERT_NE(refused, 0u) << error;
  EXPECT_THAT(said, HasSubstr("locomotive DLLs: train other not taken in\n"));
  EXPECT_FALSE(view.unit_of(refused)->in_dll_set);
  EXPECT_EQ(view.unit_of(refused)->dll_group, -1);

  view.dlls.install_for_tests(nullptr);
  ::testing::internal::CaptureStderr();
  const std::uint64_t plain = view.take_in_network_train(network_train("plain", 180), &error);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  ASSERT_NE(plain, 0u) << error;
  EXPECT_FALSE(view.unit_of(plain)->in_dll_set);
}

// A cut of a train in the set stays in it, and the set is laid out anew at once; a cut of a
// train outside it stays out.
TEST_F(LegacyDllSet, ACutKeepsItsTrainsPlaceInTheSet) {
  TrainModel& view = view_running_the_set(demo, set);
  ASSERT_NE(demo->place("Demo_Goods", 420), 0u);
  ASSERT_NE(demo->place("Demo_Goods", 540), 0u);
  view.units[1].in_dll_set = true;
  ASSERT_TRUE(view.restart_legacy_dlls());
  ASSERT_EQ(view.dlls.groups().size(), 2u);

  view.split_unit(1, 2, true, true);
  ASSERT_EQ(view.units.size(), 4u);
  const TrainModel::Unit& cut = view.units[3];
  EXPECT_EQ(cut.name, view.units[1].name + " (cut)");
  EXPECT_TRUE(cut.in_dll_set);
  EXPECT_EQ(cut.dll_group, 2);
  ASSERT_EQ(view.dlls.groups().size(), 3u);
  EXPECT_EQ(view.dlls.groups()[1], car_ids(view.units[1]));
  EXPECT_EQ(view.dlls.groups()[2], car_ids(cut));
  EXPECT_EQ(view.dlls.set()->dll_host_train_count(), 3u);
  EXPECT_TRUE(view.dll_groups_match());

  view.split_unit(2, 3, true, true);
  ASSERT_EQ(view.units.size(), 5u);
  EXPECT_FALSE(view.units[4].in_dll_set);
  EXPECT_EQ(view.units[4].dll_group, -1);
  EXPECT_EQ(view.dlls.groups().size(), 3u);
  EXPECT_TRUE(view.dll_groups_match());
}

// A cut of the player's own train, while he is in its cab, stays in the set beside it: the set is
// laid out anew with both trains and keeps the player on his driven car, and the steps after it
// find nothing to lay out again.
TEST_F(LegacyDllSet, ACutOfThePlayersTrainStaysInTheSetBesideIt) {
  TrainModel& view = view_running_the_set(demo, set);
  view.cabs.set_driven_car_for_tests(0);
  view.cabs.set_driven_for_tests(std::make_unique<tarvelo::viewer::CabView>());
  ASSERT_TRUE(view.player_unit().in_dll_set);
  ASSERT_EQ(view.dlls.groups().size(), 1u);
  const std::uint32_t driven = view.player_unit().cars[0].id;

  view.split_unit(0, 2, true, true);
  ASSERT_EQ(view.units.size(), 2u);
  const TrainModel::Unit& cut = view.units[1];
  EXPECT_TRUE(cut.in_dll_set);
  EXPECT_EQ(view.player_unit().cars.size(), 2u);
  EXPECT_EQ(view.player_unit().cars[0].id, driven);
  EXPECT_EQ(view.player_unit().role, kRoleDriven);
  ASSERT_TRUE(view.dlls.running()) << "kept through the cut";
  EXPECT_EQ(view.dlls.set()->driven_unit(), 0);
  EXPECT_EQ(view.cabs.driven_car(), 0);

  view.step_legacy_dlls();
  EXPECT_TRUE(view.dll_groups_match());
  ASSERT_EQ(view.dlls.groups().size(), 2u);
  EXPECT_EQ(view.dlls.groups()[0], car_ids(view.player_unit()));
  EXPECT_EQ(view.dlls.groups()[1], car_ids(cut));
  EXPECT_EQ(view.player_unit().dll_group, 0);
  EXPECT_EQ(cut.dll_group, 1);
  EXPECT_EQ(view.dlls.set()->dll_host_train_count(), 2u);
}

// Out of the cab the set starts again at a cut of the player's train, and the cut part stays in it.
TEST_F(LegacyDllSet, ACutOfThePlayersTrainOutOfTheCabStaysInTheSetStartedAgain) {
  TrainModel& view = view_running_the_set(demo, set);
  view.cabs.set_driven_car_for_tests(0);
  view.cabs.set_driven_for_tests(nullptr);
  ASSERT_TRUE(view.player_unit().in_dll_set);
  view.dlls.use_host_for_tests(tarvelo::test_support::built(TARVELO_DLLHOST_PROGRAM));

  view.split_unit(0, 2, true, true);
  ASSERT_EQ(view.units.size(), 2u);
  ASSERT_TRUE(view.dlls.running()) << view.dlls.problem();
  EXPECT_TRUE(view.player_unit().in_dll_set);
  EXPECT_TRUE(view.units[1].in_dll_set);
  view.step_legacy_dlls();
  EXPECT_TRUE(view.dll_groups_match());
  ASSERT_EQ(view.dlls.groups().size(), 2u);
  EXPECT_EQ(view.dlls.groups()[1], car_ids(view.units[1]));
  EXPECT_EQ(view.dlls.set()->dll_host_train_count(), 2u);
}

// A train just built from a start-up consist enters its DLLs with the brake values they give
// back (the test DLL's own cylinder); a train that only becomes the driven one keeps its own.
TEST_F(LegacyDllSet, AStartUpTrainEntersItsDllsWithTheBrakeValuesTheyGive) {
  tarvelo::viewer::TrainModel& view = *demo->view;
  view.dlls.use_host_for_tests(tarvelo::test_support::built(TARVELO_DLLHOST_PROGRAM));
  // The host takes the DLL's setting with it when it starts.
  ::setenv("TARVELO_DRIVE_DLL_CYLINDER", "2.5", 1);
  const std::string loaded = view.load_startup_consist("Demo_Goods");
  ::unsetenv("TARVELO_DRIVE_DLL_CYLINDER");
  ASSERT_EQ(loaded, "");
  ASSERT_TRUE(view.dlls.running()) << view.dlls.problem();
  EXPECT_EQ(view.player_unit().train->cars()[0].brake_cylinder, 2.5f);

  tarvelo::simulation::Train& driven = *view.player_unit().train;
  driven.apply_dll_brake_outputs(0, {5.0f, 0.0f, 1.0f, 5.0f, 5.0f, 8.0f});
  const std::uint64_t id = driven.id();
  ASSERT_EQ(view.set_train_role(id, tarvelo::viewer::kRoleStanding), "");
  ::setenv("TARVELO_DRIVE_DLL_CYLINDER", "2.5", 1);
  const std::string driven_again = view.set_train_role(id, tarvelo::viewer::kRoleDriven);
  ::unsetenv("TARVELO_DRIVE_DLL_CYLINDER");
  ASSERT_EQ(driven_again, "");
  ASSERT_TRUE(view.dlls.running()) << view.dlls.problem();
  EXPECT_EQ(view.player_unit().train->cars()[0].brake_cylinder, 1.0f);
}

// The start the command line, the trains window or the server chose is the state the player's
// DLLs are entered in; without one, the host gives its own (2 or 3: a train entered, running).
TEST_F(LegacyDllSet, TheStartChosenIsTheStateTheDllsAreEnteredIn) {
  tarvelo::viewer::TrainModel& view = *demo->view;
  view.dlls.use_host_for_tests(tarvelo::test_support::built(TARVELO_DLLHOST_PROGRAM));
  const fs::path log = demo_root().folder() / "dll-init-states.log";
  for (const std::int32_t mode : {0, 1, -1}) {
    fs::remove(log);
    view.player_start.choose(mode, 0, false);
    ::setenv("TARVELO_DRIVE_DLL_INIT_LOG", log.c_str(), 1);
    const std::string loaded = view.load_startup_consist("Demo_Goods");
    ::unsetenv("TARVELO_DRIVE_DLL_INIT_LOG");
    ASSERT_EQ(loaded, "") << mode;
    ASSERT_TRUE(view.dlls.running()) << view.dlls.problem();
    std::ifstream in(log);
    std::vector<unsigned> states;
    for (std::string line; std::getline(in, line);) {
      unsigned state = 0;
      ASSERT_EQ(std::sscanf(line.c_str(), "init state %u", &state), 1) << line;
      states.push_back(state & 0xFFu);
    }
    ASSERT_FALSE(states.empty()) << mode;
    for (const unsigned state : states) {
      if (mode >= 0)
        EXPECT_EQ(state, static_cast<unsigned>(mode));
      else
        EXPECT_TRUE(state == 2 || state == 3) << state;
    }
  }
}

// A train of the set taken off the track leaves it at once.
TEST_F(LegacyDllSet, ARemovedTrainLeavesTheSet) {
  TrainModel& view = view_running_the_set(demo, set);
  const std::uint64_t first = demo->place("Demo_Goods", 420);
  ASSERT_NE(demo->place("Demo_Goods", 540), 0u);
  view.units[1].in_dll_set = view.units[2].in_dll_set = true;
  ASSERT_TRUE(view.restart_legacy_dlls());
  ASSERT_EQ(view.dlls.set()->dll_host_train_count(), 3u);
  EXPECT_EQ(view.remove_train(first), "");
  ASSERT_EQ(view.units.size(), 2u);
  EXPECT_EQ(view.units[1].dll_group, 1);
  EXPECT_EQ(view.dlls.set()->dll_host_train_count(), 2u);
  EXPECT_TRUE(view.dll_groups_match());
}

// Coupling Units that are not the player's: the joined train is in the set when either was, and
// the set is laid out anew with its cars.
class LegacyDllCoupling : public LegacyDllSet, public ::testing::WithParamInterface<std::pair<bool, bool>> {};

TEST_P(LegacyDllCoupling, ACoupledSecondUnitRestartsTheSet) {
  const auto [front_in, back_in] = GetParam();
  TrainModel& view = view_running_the_set(demo, set);
  const std::uint64_t front = demo->place("Demo_Goods", 540);
  const std::uint64_t back = demo->place("Demo_Goods", 460);
  ASSERT_NE(front, 0u);
  ASSERT_NE(back, 0u);
  view.units[1].in_dll_set = front_in;
  view.units[2].in_dll_set = back_in;
  ASSERT_TRUE(view.restart_legacy_dlls());
  tarvelo::simulation::Train* a = view.train_by_id(front);
  tarvelo::simulation::Train* b = view.train_by_id(back);
  ASSERT_TRUE(a->merge(*b, false, true, 0.0));
  ASSERT_EQ(view.couple_units(a, b, false, false), 1u);
  ASSERT_EQ(view.units.size(), 2u);
  const bool in = front_in || back_in;
  EXPECT_EQ(view.units[1].in_dll_set, in);
  EXPECT_EQ(view.units[1].cars.size(), 10u);
  EXPECT_TRUE(view.dll_groups_match());
  ASSERT_EQ(view.dlls.groups().size(), in ? 2u : 1u);
  if (!in) return;
  EXPECT_EQ(view.dlls.groups()[1], car_ids(view.units[1]));
  EXPECT_EQ(view.units[1].dll_group, 1);
  EXPECT_EQ(view.dlls.set()->dll_host_train_count(), 2u);
}

INSTANTIATE_TEST_SUITE_P(EitherOrNeither, LegacyDllCoupling,
                         ::testing::Values(std::pair{true, false}, std::pair{false, true},
                                           std::pair{false, false}));

// The test DLL raises trigger 120 on its engine's sound and 121 on its cab's: a step hands them to
// the car's queues, which the train sounds take, and leaves the other cars' alone.
class LegacyDllTriggers : public LegacyDllSet {
 protected:
  void SetUp() override {
    ::setenv("TARVELO_DRIVE_DLL_TRIGGER", "120", 1);
    LegacyDllSet::SetUp();
    ::unsetenv("TARVELO_DRIVE_DLL_TRIGGER");
  }
};

TEST_F(LegacyDllTriggers, TheTriggersADllRaisesReachItsCarsSoundQueues) {
  TrainModel& view = view_running_the_set(demo, set);
  for (auto& car : view.player_unit().cars) {
    car.pending_events.clear();
    car.cab_events.clear();
  }
  view.step_legacy_dlls();
  const auto& cars = view.player_unit().cars;
  EXPECT_THAT(cars[0].pending_events, ::testing::Contains(120u));
  EXPECT_THAT(cars[0].cab_events, ::testing::Contains(121u));
  EXPECT_THAT(cars[0].pending_events, ::testing::Not(::testing::Contains(121u)));
  for (std::size_t i = 1; i < cars.size(); ++i) {
    EXPECT_THAT(cars[i].pending_events, ::testing::Not(::testing::Contains(120u))) << i;
    EXPECT_THAT(cars[i].cab_events, ::testing::Not(::testing::Contains(121u))) << i;
  }
}
