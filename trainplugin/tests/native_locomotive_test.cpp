// Native train plug-ins loaded from the fake plug-ins that the build makes (tests/kit): what
// loading refuses, a table without destroy, a control without animation time, the outputs that a
// plug-in cannot be trusted with.
#include <sys/stat.h>

#include <cmath>
#include <filesystem>

#include <gtest/gtest.h>

#include <tarvelo/formats/cabs/cab_interior.h>
#include <tarvelo/formats/stock/wagon_definition.h>
#include <tarvelo/test_support/files.h>
#include <tarvelo/test_support/paths.h>
#include <tarvelo/test_support/temp_dir.h>

#include "tarvelo/trainplugin/plugin/native_locomotive.h"

namespace tarvelo::trainplugin {
namespace {

// Each fake is a separate library, so a test picks the plug-in's behaviour by file name alone.
std::filesystem::path fake(const std::string& name) {
  return test_support::built(TARVELO_FAKE_PLUGINS) + "/" + name + ".so";
}

// The cab has switches with ids 0 and 3 only. The gap is deliberate: the tests count on a control
// list of four, indexed by id, in which 1 and 2 belong to no switch.
class NativePlugin : public ::testing::Test {
 protected:
  void SetUp() override {
    wagon_.name = "loco";
    formats::InteriorDetails::Switch throttle;
    throttle.id = 0;
    throttle.name = "Throttle";
    throttle.state_count = 10;
    cab_.switches.push_back(throttle);
    // The copy keeps the ten states, so a test can set it to 4. The initial state of 1 is the old
    // value that the switch message must later report.
    formats::InteriorDetails::Switch far = throttle;
    far.id = 3;
    far.name = "far";
    far.initial_state = 1;
    cab_.switches.push_back(far);
    // Must be set before a plug-in logs its first call. The path lies in the test's own temporary
    // directory, so calls from one test never show up in another.
    setenv("TARVELO_FAKE_PLUGIN_LOG", (dir_ / "calls").c_str(), 1);
  }
  void TearDown() override { unsetenv("TARVELO_FAKE_PLUGIN_LOG"); }
  std::string calls() { return test_support::read_file(dir_ / "calls"); }

  test_support::TempDir dir_{"native-plugin"};
  formats::WagonDefinition wagon_;
  formats::InteriorDetails cab_;
};

TEST_F(NativePlugin, LoadingRefusesWhatItCannotTrust) {
  // The same plug-in loads in other tests, so the refusal here comes from where it lies: the
  // directory is opened to everyone, and the file's own mode is not touched. The chmod is needed
  // because the umask would trim the mode of a newly created directory.
  const std::filesystem::path open = dir_ / "open";
  std::filesystem::create_directories(open);
  std::filesystem::copy_file(fake("plugin"), open / "plugin.so");
  ::chmod(open.c_str(), 0777);
  const struct {
    std::filesystem::path path;
    std::string error;
  } cases[] = {
      {fake("size48"),
       fake("size48").string() + ": the plugin table is incomplete or newer than this tarvelo"},
      {fake("no_export"), fake("no_export").string() + ": no tarv_train_plugin export"},
      {fake("create_fails"), "fake plugin: create failed"},
      {dir_ / "missing.so", "cannot load " + (dir_ / "missing.so").string()},
      {open / "plugin.so", (open / "plugin.so").string() + ": writable by others"},
  };
  for (const auto& c : cases) {
    // Fresh for each case, so a message left by the case before cannot satisfy the comparison.
    std::string error;
    EXPECT_EQ(load_native_locomotive(c.path, wagon_, &cab_, &error), nullptr) << c.path;
    EXPECT_EQ(error, c.error);
  }
  EXPECT_EQ(calls(), "") << "an instance that was never made is not destroyed";
}

TEST_F(NativePlugin, ALargerTableLoadsAndTheNameIsBounded) {
  std::string error;
  auto wide = load_native_locomotive(fake("size64"), wagon_, &cab_, &error);
  ASSERT_NE(wide, nullptr) << error;
  EXPECT_EQ(wide->name(), "fake plugin");
  // Without a cab there are no switches to build controls from, hence the empty list and the
  // throttle index of -1 in the message.
  auto named = load_native_locomotive(fake("long_name"), wagon_, nullptr, &error);
  ASSERT_NE(named, nullptr) << error;
  EXPECT_EQ(named->name(), std::string(255, 'n'));
  EXPECT_TRUE(named->controls().empty());
  EXPECT_EQ(named->take_messages(),
            (std::vector<std::string>{"made for loco kind 1 throttle -1", "error: a level-2 line"}));
}

TEST_F(NativePlugin, WithoutDestroyOnlyTheLibraryGoes) {
  auto plugin = load_native_locomotive(fake("no_destroy"), wagon_, &cab_);
  ASSERT_NE(plugin, nullptr);
  plugin.reset();
  EXPECT_EQ(calls(), "");
  // The counterpart: the same load and reset with a table that has destroy does leave a line,
  // which shows that the empty log above means something.
  plugin = load_native_locomotive(fake("plugin"), wagon_, &cab_);
  plugin.reset();
  EXPECT_EQ(calls(), "destroy\n");
}

TEST_F(NativePlugin, AControlWithoutAnimationTimeJumpsAndTellsItsOldValue) {
  auto plugin = load_native_locomotive(fake("plugin"), wagon_, &cab_);
  ASSERT_NE(plugin, nullptr);
  // The highest id, 3, sets the length: 3 + 1 = 4.
  ASSERT_EQ(plugin->controls().size(), 4u);
  EXPECT_EQ(plugin->controls()[1].name, "") << "an index that no switch uses";
  EXPECT_EQ(plugin->controls()[3].value, 1.0f);
  // Drops what loading queued, so that the two messages counted below come from the steps that
  // follow.
  plugin->take_messages();
  simulation::LocomotiveInputs in;
  simulation::ControllerOutputs out;
  EXPECT_TRUE(plugin->set_parameter(3, 4));
  EXPECT_FALSE(plugin->set_parameter(4, 1)) << "past the list";
  EXPECT_FALSE(plugin->set_parameter(-1, 1));
  // One step of 0.05 s takes the control all the way from 1 to 4, value and position alike.
  plugin->update(0.05f, in, out);
  EXPECT_EQ(plugin->controls()[3].value, 4.0f);
  EXPECT_EQ(plugin->controls()[3].position, 4.0);
  const std::vector<std::string> messages = plugin->take_messages();
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[1], "switched 3 from 1.000");
  // The flag selects one of two separate lists. Taking one empties it but leaves the other, so 103
  // is still there afterwards and a second take of the first finds nothing.
  EXPECT_EQ(plugin->take_values(true), (std::vector<std::uint32_t>{3}));
  EXPECT_EQ(plugin->take_values(false), (std::vector<std::uint32_t>{103}));
  EXPECT_TRUE(plugin->take_values(true).empty());
}

TEST_F(NativePlugin, NonFiniteOutputsCountAsTheirDefaults) {
  auto plugin = load_native_locomotive(fake("plugin"), wagon_, &cab_);
  ASSERT_NE(plugin, nullptr);
  simulation::LocomotiveInputs in;
  simulation::ControllerOutputs out;
  // 9 is the last of the throttle's ten states, counted from 0.
  ASSERT_TRUE(plugin->set_parameter(0, 9));
  plugin->update(0.05f, in, out);  // the throttle arrives at 9
  plugin->update(0.05f, in, out);
  // The plug-in's raw output keeps the infinity; only the copy handed to the simulation is
  // replaced, field by field, with 0 for force and -1 for the other two.
  EXPECT_TRUE(std::isinf(plugin->last_output().force));
  EXPECT_EQ(out.force, 0.0f);
  EXPECT_EQ(out.independent_target, -1.0f);
  EXPECT_EQ(out.power, -1.0f);
}

}  // namespace
}  // namespace tarvelo::trainplugin
