// Where the settings live, and the one-time copy of an older installation's settings.

#include <gtest/gtest.h>

#include <chrono>

#include "tarvelo/platform/settings_store.h"
#include "tarvelo/test_support/files.h"
#include "tarvelo/test_support/temp_dir.h"

namespace {

using namespace tarvelo::platform;
namespace fs = std::filesystem;
using tarvelo::test_support::read_file;
using tarvelo::test_support::TempDir;
using tarvelo::test_support::write_file;

// A set of folders for one test. The order of the members matters: dir is initialised first and
// the other paths are built from it. The program and work folders are created but data is not, so
// a test can tell whether the code under test made it.
struct Places {
  TempDir dir;
  fs::path program = dir / "program";
  fs::path work = dir / "work";
  fs::path data = dir / "data" / "Tarvelo";
  Places() {
    fs::create_directories(program);
    fs::create_directories(work);
  }
  SettingsFolderPlaces places() const { return {program, data, work}; }
};

// Moves the write time back by a fixed step, so which file is newer does not depend on how quickly
// the test wrote them.
void age(const fs::path& file, int seconds) {
  fs::last_write_time(file, fs::last_write_time(file) - std::chrono::seconds(seconds));
}

TEST(SettingsFolder, PortableTxtBesideTheProgramKeepsTheSettingsThere) {
  // portable.txt counts by its presence, whether it is a file or a folder.
  for (bool as_folder : {false, true}) {
    Places p;
    if (as_folder)
      fs::create_directories(p.program / "portable.txt");
    else
      write_file(p.program / "portable.txt", "");
    // Settings that would be copied on a first start. That the data folder stays absent shows that
    // portable.txt is decided on before any copying.
    write_file(p.work / "viewer_state.ini", "fov=60\n");
    // googletest allows one capture of stdout at a time, so each CaptureStdout needs its
    // GetCapturedStdout before the next one begins.
    testing::internal::CaptureStdout();
    EXPECT_EQ(settings_folder_from(p.places()), p.program);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_FALSE(fs::exists(p.data)) << "nothing is created or migrated";
  }
}

TEST(SettingsFolder, WithoutAUserFolderTheProgramFolderThenTheWorkingDirectory) {
  Places p;
  // The fields are the program folder, the user's data folder and the working directory, in that
  // order; {} leaves a place out.
  EXPECT_EQ(settings_folder_from({p.program, {}, p.work}), p.program);
  EXPECT_EQ(settings_folder_from({{}, {}, p.work}), p.work);
  // A user folder that cannot be made (a file in its way) is passed over too.
  write_file(p.dir / "blocked", "");
  EXPECT_EQ(settings_folder_from({p.program, p.dir / "blocked" / "Tarvelo", p.work}), p.program);
}

TEST(SettingsFolder, FirstStartCopiesTheNewerSettingsWithTheirFoldersOnce) {
  Places p;
  write_file(p.program / "viewer_state.ini", "from=program\n");
  write_file(p.program / "imgui.ini", "program layout");
  write_file(p.work / "viewer_state.ini", "from=work\n");
  write_file(p.work / "imgui.ini", "work layout");
  write_file(p.work / "debug_views" / "dusk.view", "mode = route\n");
  write_file(p.work / "user_paths" / "deep" / "a.pat", "path");
  // Makes the program folder's settings 100 seconds older, so those of the working directory are
  // the newer ones.
  age(p.program / "viewer_state.ini", 100);

  testing::internal::CaptureStdout();
  EXPECT_EQ(settings_folder_from(p.places()), p.data);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "settings: copied from " + p.work.string() + " to " + p.data.string() + "\n");
  EXPECT_EQ(read_file(p.data / "viewer_state.ini"), "from=work\n");
  // The layout comes from the same folder as the settings: the source is chosen once, by
  // viewer_state.ini, and files of the two places are not mixed.
  EXPECT_EQ(read_file(p.data / "imgui.ini"), "work layout");
  EXPECT_EQ(read_file(p.data / "debug_views" / "dusk.view"), "mode = route\n");
  EXPECT_EQ(read_file(p.data / "user_paths" / "deep" / "a.pat"), "path");

  testing::internal::CaptureStdout();
  // The data folder now has its own viewer_state.ini, which is what ends the copying, although
  // both old places still hold theirs.
  EXPECT_EQ(settings_folder_from(p.places()), p.data);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "the second start copies nothing";
}

TEST(SettingsFolder, EqualTimesPreferTheProgramFolderAndExistingFilesStay) {
  Places p;
  write_file(p.program / "viewer_state.ini", "from=program\n");
  write_file(p.program / "imgui.ini", "program layout");
  write_file(p.work / "viewer_state.ini", "from=work\n");
  // Sets the two times exactly equal, so the choice rests on the order of the places and not on
  // the clock.
  fs::last_write_time(p.work / "viewer_state.ini", fs::last_write_time(p.program / "viewer_state.ini"));
  // A layout without a viewer_state.ini does not count as existing settings: the copy still runs,
  // but it leaves this file as it is.
  write_file(p.data / "imgui.ini", "own layout");

  testing::internal::CaptureStdout();
  settings_folder_from(p.places());
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "settings: copied from " + p.program.string() + " to " + p.data.string() + "\n");
  EXPECT_EQ(read_file(p.data / "viewer_state.ini"), "from=program\n");
  EXPECT_EQ(read_file(p.data / "imgui.ini"), "own layout");
}

TEST(SettingsFolder, NoCandidateOrTheTargetItselfCopiesNothingSilently) {
  Places p;
  testing::internal::CaptureStdout();
  // At this point neither folder holds a viewer_state.ini, so there is nothing to copy from.
  migrate_settings_from({p.program, p.work}, p.data);
  write_file(p.work / "viewer_state.ini", "a=1\n");
  // Here the only source is the target itself; it is passed over without a message.
  migrate_settings_from({p.work}, p.work);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST(SettingsFolder, TheUserFolderFollowsXdgDataHome) {
  const char* saved = std::getenv("XDG_DATA_HOME");
  // The text is copied because setenv may invalidate the pointer from getenv. Afterwards saved
  // only tells whether the variable was set at all.
  const std::string keep = saved ? saved : "";
  setenv("XDG_DATA_HOME", "/srv/data", 1);
  EXPECT_EQ(local_app_data_folder(), fs::path("/srv/data/Tarvelo"));
  setenv("XDG_DATA_HOME", "relative/data", 1);
  // The fallback can be checked only when HOME is an absolute path; on a machine without one this
  // part is left out.
  if (const char* home = std::getenv("HOME"); home && *home == '/') {
    EXPECT_EQ(local_app_data_folder(), fs::path(home) / ".local/share/Tarvelo");
  }
  // A variable that was not set before is removed again rather than left behind with a value, so
  // later tests in the process see the same environment.
  if (saved)
    setenv("XDG_DATA_HOME", keep.c_str(), 1);
  else
    unsetenv("XDG_DATA_HOME");
}

}  // namespace
