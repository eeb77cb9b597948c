// A placed train driven by the tests' own DLL in the real host through the legacy consist and its
// controller: the DLL's force moves the train, a cab switch that the DLL allows raises it, one
// that it refuses stays, and every run sees the speed of the step before.

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <stdlib.h>

#include <signal.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>

#include <tarvelo/core/vfs.h>
#include <tarvelo/test_support/files.h>
#include <tarvelo/test_support/temp_dir.h>

#include "stand_in.h"
#include "tarvelo/test_support/paths.h"
#include "tarvelo/trainplugin/legacy_world.h"
#include "tarvelo/trainplugin/settings/dll_settings.h"
#include "tarvelo/trainplugin/utf16_text.h"
#include "train_fixtures.h"

namespace tarvelo::trainplugin {
namespace {

const std::filesystem::path kHost = test_support::built(TARVELO_DLLHOST_PROGRAM);
const std::string kKit = test_support::built(TARVELO_TRAINPLUGIN_KIT);

// The settings that give `engine` the DLL at `drive`, with a cab of seven switches when `cab`;
// the other cars run none.
LegacyConsist::SettingsReader drive_settings(const formats::WagonDefinition& engine, const std::string& drive,
                                             bool cab) {
  return [&engine, drive, cab](UnitDllSettings& s, const core::Vfs&, const std::filesystem::path&,
                               const LegacyConsist::UnitInfo& unit, const std::optional<core::VirtualPath>&,
                               SoundSetTable&, std::string&) {
    s.car_id = unit.car_id;
    if (unit.wagon != &engine) return;
    s.engine_kind = 2;
    s.dll_path = utf8_to_utf16(drive);
    s.dll_found = true;
    if (!cab) return;
    s.cab.parsed = true;
    for (std::uint32_t i = 0; i < 7; ++i) {
      dllhost::CabSwitch c;
      c.id = i;
      c.state_count = 3;
      c.animation_time = 0.05f;
      s.cab.switches.push_back(c);
    }
  };
}

// The kit's folder: the i386 stand-in, or the same DLL as a Windows DLL.
class LegacyConsistDrive : public ::testing::TestWithParam<const char*> {};

TEST_P(LegacyConsistDrive, TheDllDrivesThePlacedTrainAndItsCabSwitches) {
  const std::string drive = kKit + GetParam() + "/drive.dll";
  test_support::TempDir folder("tarvelo-drive");
  const std::filesystem::path log = folder.path() / "runs";
  ::setenv("TARVELO_DRIVE_DLL_LOG", log.c_str(), 1);

  formats::WagonDefinition engine = simulation::testing::make_engine();
  formats::WagonDefinition wagon = simulation::testing::make_wagon(20000);
  const LegacyConsist::SettingsReader reader = drive_settings(engine, drive, true);
  core::Vfs vfs;
  std::string error;
  auto consist = LegacyConsist::setup(reader, vfs, folder.path(), {{&engine, {}, 1, 1}, {&wagon, {}, 2, 2}},
                                      {}, &error, kHost);
  ASSERT_TRUE(consist) << error;
  ASSERT_EQ(consist->loaded_dlls().size(), 1u);
  EXPECT_EQ(consist->loaded_dlls()[0].status, 0) << consist->take_log();

  const auto network = simulation::testing::straight_line(20);
  simulation::Train train(simulation::testing::specs({&engine, &wagon}), simulation::TrainSettings{});
  ASSERT_TRUE(train.put_on_track(network.get(), 2, 300, true, &error)) << error;
  ASSERT_TRUE(consist->enter(0, train, true, -1)) << consist->host_status_text() << consist->take_log();
  ASSERT_NE(consist->unit_output(0), nullptr);
  EXPECT_TRUE(consist->unit_output(0)->dll_ready);
  train.set_controller(0, consist->make_first_group_controller(0));

  const simulation::Train* trains[] = {&train};
  LegacyWorld world;
  std::vector<float> speeds;
  const auto steps = [&](int n) {
    for (int i = 0; i < n; ++i) {
      speeds.push_back(train.cars()[0].speed);
      ASSERT_TRUE(consist->exchange(0.05, trains, world)) << consist->host_status_text();
      train.step();
      world.time_of_day += 0.05;
    }
  };
  steps(40);
  const double ideal = 20000 * 2.0 / train.total_mass();
  const float first = train.cars()[0].speed;
  EXPECT_GT(first, 0.3 * ideal);
  EXPECT_LE(first, 1.0 * ideal + 1e-4);  // the fixture's cars run without resistance

  EXPECT_TRUE(consist->can_switch(0, 0, 2));
  steps(2);
  EXPECT_EQ(consist->unit_output(0)->controls.at(0).settled, 2);
  steps(1);  // the run before the control moved still pulled with the old position
  EXPECT_EQ(train.car_outputs(0)->force, 60000.0f);
  steps(37);
  EXPECT_GT(train.cars()[0].speed - first, 2.5 * first);

  EXPECT_FALSE(consist->can_switch(0, 6, 1));
  steps(2);
  EXPECT_EQ(consist->unit_output(0)->controls.at(6).settled, 0);

  // One run per exchange, each seeing the speed that the step before left.
  std::istringstream runs(test_support::read_file(log));
  std::size_t n = 0;
  for (std::string line; std::getline(runs, line); ++n) {
    ASSERT_LT(n, speeds.size());
    EXPECT_NEAR(std::stof(line.substr(line.rfind(' ') + 1)), speeds[n], 0.01) << n;
  }
  EXPECT_EQ(n, speeds.size());
  ::unsetenv("TARVELO_DRIVE_DLL_LOG");
  consist.reset();
  EXPECT_TRUE(test::names_left().empty());
}

// The hosts this process started, by the name of their objects on their command line.
// A process of the machine may end while its command line is read: that read fails with ESRCH,
// which a stream would throw.
std::string command_line_of(const std::filesystem::path& process) {
  std::string text;
  const int fd = ::open((process / "cmdline").c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return text;
  char buffer[4096];
  for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
    text.append(buffer, static_cast<std::size_t>(n));
  ::close(fd);
  return text;
}

std::vector<pid_t> own_hosts() {
  std::vector<pid_t> pids;
  const std::string mark = "tarvelo-dllhost-" + std::to_string(::getpid()) + "-";
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator("/proc", ec)) {
    const std::string name = e.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    if (command_line_of(e.path()).find(mark) != std::string::npos)
      pids.push_back(static_cast<pid_t>(std::stoi(name)));
  }
  return pids;
}

// A DLL that fails, whenever it fails, and a host killed from outside: the train is braked and
// stops, the consist says why, and neither a host nor a shared-memory name is left.
TEST_P(LegacyConsistDrive, AFailingDllOrAKilledHostLeavesABrakedStoppedTrain) {
  const std::string drive = kKit + GetParam() + "/drive.dll";
  const struct {
    const char* name;
    const char* fail;  // TARVELO_DRIVE_DLL_FAIL, or empty
    bool kill;         // the host killed after a second
    const char* said;  // in the consist's texts
  } cases[] = {
      {"crash in Init", "init 0", false, "Init crashed"},
      {"crash at the first Run", "write 0", false, "Run crashed"},
      {"crash after a second", "write 1", false, "Run crashed"},
      {"killed from outside", "", true, "tarvelo-dllhost32 ended (exit code 137)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (*c.fail) ::setenv("TARVELO_DRIVE_DLL_FAIL", c.fail, 1);
    formats::WagonDefinition engine = simulation::testing::make_engine();
    formats::WagonDefinition wagon = simulation::testing::make_wagon(20000);
    const LegacyConsist::SettingsReader reader = drive_settings(engine, drive, false);
    test_support::TempDir folder("tarvelo-drive-fails");
    core::Vfs vfs;
    std::string error;
    auto consist = LegacyConsist::setup(reader, vfs, folder.path(), {{&engine, {}, 1, 1}, {&wagon, {}, 2, 2}},
                                        {}, &error, kHost);
    ::unsetenv("TARVELO_DRIVE_DLL_FAIL");
    ASSERT_TRUE(consist) << error;
    const auto network = simulation::testing::straight_line(20);
    simulation::Train train(simulation::testing::specs({&engine, &wagon}), simulation::TrainSettings{});
    ASSERT_TRUE(train.put_on_track(network.get(), 2, 300, true, &error)) << error;
    const bool entered = consist->enter(0, train, true, -1);
    std::string said = consist->take_log();
    if (std::string_view(c.fail) == "init 0") {
      // The DLL never ran: its owner gives the train to another controller (the viewer's keyboard).
      EXPECT_FALSE(entered);
      EXPECT_NE(said.find(c.said), std::string::npos) << said;
      consist.reset();
      EXPECT_TRUE(own_hosts().empty());
      EXPECT_TRUE(test::names_left().empty());
      continue;
    }
    ASSERT_TRUE(entered) << consist->host_status_text() << said;
    train.set_controller(0, consist->make_first_group_controller(0));
    const simulation::Train* trains[] = {&train};
    LegacyWorld world;
    float top = 0;
    for (int i = 0; i < 400; ++i) {
      if (c.kill && i == 20)
        for (const pid_t pid : own_hosts()) ::kill(pid, SIGKILL);
      consist->exchange(0.05, trains, world);
      train.step();
      world.time_of_day += 0.05;
      top = std::max(top, std::abs(train.cars()[0].speed));
    }
    said += consist->take_log() + consist->host_status_text();
    EXPECT_NE(said.find(c.said), std::string::npos) << said;
    // It drove until the DLL failed, unless that was at once.
    if (std::string_view(c.fail) == "write 0")
      EXPECT_EQ(top, 0.0f);
    else
      EXPECT_GT(top, 0.2f);
    EXPECT_EQ(train.cars()[0].speed, 0.0f) << "top " << top;
    EXPECT_GT(std::max(train.cars()[0].brake_cylinder, train.cars()[0].independent_cylinder), 0.0f);
    EXPECT_TRUE(train.car_outputs(0)->emergency);
    EXPECT_EQ(train.car_outputs(0)->force, 0.0f);
    consist.reset();
    EXPECT_TRUE(own_hosts().empty());
    EXPECT_TRUE(test::names_left().empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, LegacyConsistDrive, ::testing::Values("", "/pe"),
                         [](const auto& test) { return test.index == 0 ? "Linux" : "Windows"; });

}  // namespace
}  // namespace tarvelo::trainplugin
