// What the route scene asks of the trains for the window loop: whether the player is in a cab
// or seated there, and whether the driven locomotive's cab keys have the keyboard.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "tarvelo/test_support/paths.h"
#include "tarvelo/trainplugin/plugin/native_locomotive.h"
#include "tarvelo/viewer/train/cabs/cab_view.h"
#include "tarvelo/viewer/train/dlls/legacy_dlls.h"
#include "tarvelo/viewer/train/scene/scene_trains_adapter.h"
#include "train_view_fixture.h"

namespace tarvelo::viewer {
namespace {

// A copy of the demo with the fake plug-in beside DemoLoco's engine file.
const std::filesystem::path& plugin_root() {
  static const std::filesystem::path root = [] {
    const std::filesystem::path copy = testing::demo_root().copy("cab-slots-plugin");
    std::filesystem::copy_file(test_support::built(TARVELO_FAKE_PLUGIN),
                               copy / "TRAINS/TRAINSET/DemoLoco/fake.so");
    return copy;
  }();
  return root;
}

struct Trains {
  testing::DemoView demo;
  std::unique_ptr<SceneTrains> trains;
  TrainModel* view = nullptr;
  Trains() : demo(plugin_root()) {
    trains = make_scene_trains(demo.vfs, demo.folder, {}, demo.network.get());
    view = train_model_of(*trains);
  }
};

TEST(CabSlots, InTheCabAndSeatedFollowTheEngineerUnlessACarViewIsOn) {
  Trains t;
  struct Case {
    EngineerMode mode;
    std::uint8_t car_view;
    bool in_cab, seated;
  };
  const Case cases[] = {
      {kEngineerOff, 0, false, false},      {kEngineerSeated, 0, true, true},
      {kEngineerStanding, 0, true, false},  {kEngineerOnGround, 0, false, false},
      {kEngineerOnCar, 0, false, false},    {kEngineerSeated, 1, false, false},
      {kEngineerStanding, 2, false, false},
  };
  for (const Case& c : cases) {
    t.view->engineer.state_for_tests().mode = c.mode;
    t.view->car_views.set_for_tests(c.car_view);
    EXPECT_EQ(t.trains->is_in_cab(), c.in_cab) << int(c.mode) << " " << int(c.car_view);
    EXPECT_EQ(t.trains->seated_in_cab(), c.seated) << int(c.mode) << " " << int(c.car_view);
  }
  t.view->engineer.state_for_tests().mode = kEngineerOff;
  t.view->car_views.set_for_tests(0);
}

// The keys belong to the DLL set while its cab keys are on or the engineer is about, and to a
// native plug-in always; but only with the engineer off or in the driven car's cab, and never
// while another player drives the train.
TEST(CabSlots, TheCabKeysTakeTheKeyboardFromTheDriverOnlyInTheDrivenCab) {
  Trains t;
  TrainModel& view = *t.view;
  EXPECT_FALSE(t.trains->cab_keys_take_keyboard());  // no train
  ASSERT_EQ(view.place_consist("Demo_Goods", {2, 300, true}, kRoleDriven), "");
  formats::WagonDefinition* engine = nullptr;
  for (auto& stored : view.consists.definitions_for_tests())
    if (stored.get() == view.player_unit().cars[0].definition) engine = stored.get();
  ASSERT_TRUE(engine && engine->engine);
  engine->engine->train_plugin = "fake.so";
  view.cabs.set_driven_car_for_tests(0);
  view.attach_native();
  ASSERT_TRUE(view.plugin.present()) << view.windows.message();
  const std::shared_ptr<trainplugin::NativeLocomotive> plugin = view.plugin.plugin_for_tests();

  enum Set { none, keys_off, keys_on, engineer_about };
  struct Case {
    Set set;
    bool plugin;
    EngineerMode mode;
    std::int64_t viewed;
    bool remote;
    bool takes;
  };
  const Case cases[] = {
      {none, false, kEngineerOff, 0, false, false},
      {keys_off, false, kEngineerOff, 0, false, false},
      {keys_on, false, kEngineerOff, 0, false, true},
      {engineer_about, false, kEngineerSeated, 0, false, true},
      {engineer_about, false, kEngineerStanding, 0, false, true},
      {engineer_about, false, kEngineerSeated, 2, false, false},  // in another car's cab
      {engineer_about, false, kEngineerOnGround, 0, false, false},
      {keys_on, false, kEngineerOnCar, 0, false, false},
      {none, true, kEngineerOff, 0, false, true},
      {none, true, kEngineerSeated, 0, false, true},
      {none, true, kEngineerOnGround, 0, false, false},
      {keys_on, true, kEngineerOff, 0, true, false},
  };
  for (const Case& c : cases) {
    view.dlls.install_for_tests(nullptr);
    if (c.set != none) {
      view.dlls.install_for_tests(std::make_unique<LegacyDlls>());
      view.dlls.set_for_tests()->keys_enabled = c.set == keys_on;
      view.dlls.set_for_tests()->engineer_active = c.set == engineer_about;
    }
    view.plugin.set_for_tests(c.plugin ? plugin : nullptr);
    view.engineer.state_for_tests().mode = c.mode;
    view.cabs.set_viewed_car_for_tests(c.viewed);
    view.player_unit().remote = c.remote;
    EXPECT_EQ(t.trains->cab_keys_take_keyboard(), c.takes)
        << c.set << " " << c.plugin << " " << int(c.mode) << " " << c.viewed << " " << c.remote;
  }
  view.dlls.install_for_tests(nullptr);
  view.plugin.set_for_tests(plugin);
  view.engineer.state_for_tests().mode = kEngineerOff;
  view.cabs.set_viewed_car_for_tests(0);
  view.player_unit().remote = false;
}

// A cab switch asked of a train whose driven car runs a native plug-in reaches the plug-in, and
// its state is the plug-in's; an index without a switch has none.
TEST(CabSlots, CabSwitchesGoToTheNativePlugin) {
  Trains t;
  TrainModel& view = *t.view;
  ASSERT_EQ(view.place_consist("Demo_Goods", {2, 300, true}, kRoleDriven), "");
  auto cab = std::make_unique<CabView>();
  formats::InteriorDetails::Switch control;
  control.id = 2;
  control.name = "C2";
  control.state_count = 5;
  cab->interior.switches.push_back(control);
  view.cabs.set_driven_for_tests(std::move(cab));
  for (auto& stored : view.consists.definitions_for_tests())
    if (stored.get() == view.player_unit().cars[0].definition && stored->engine)
      stored->engine->train_plugin = "fake.so";
  view.cabs.set_driven_car_for_tests(0);
  view.attach_native();
  ASSERT_TRUE(view.plugin.present()) << view.windows.message();
  t.trains->set_cab_switch(2, 3);
  EXPECT_EQ(view.plugin.plugin_for_tests()->controls().at(2).target, 3.0f);
  // The state is read from the plug-in's cab record, which each frame makes anew.
  view.refresh_plugin_cab_record();
  const auto state = t.trains->cab_switch_state(2);
  ASSERT_TRUE(state);
  EXPECT_EQ(state->second, 3u);
  EXPECT_EQ(state->first, static_cast<std::uint32_t>(view.plugin.plugin_for_tests()->controls()[2].value));
  EXPECT_FALSE(t.trains->cab_switch_state(99));  // beyond the plug-in's controls
}

}  // namespace
}  // namespace tarvelo::viewer
