// The settings file as the store reads and rewrites it, and saves that overlap.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "tarvelo/platform/settings_store.h"
#include "tarvelo/test_support/files.h"
#include "tarvelo/test_support/temp_dir.h"

namespace {

using namespace tarvelo::platform;
using tarvelo::test_support::read_file;
using tarvelo::test_support::TempDir;
using tarvelo::test_support::write_file;

// Every oddity of a hand-edited file in one fixture.
constexpr std::string_view odd_file =
    "\xEF\xBB\xBF"
    "volume=0.8\r\n"
    "fov=60\r\n"
    "key_layout = rts\r\n"
    "\r\n"
    "[section]\n"
    "# comment without equals\n"
    "#note=kept\n"
    "url=a=b\n"
    "=empty key\n"
    "fov=70\n"
    "Zeta=capital\n"
    "key_hints=0\r";

TEST(SettingsFile, ReadsEveryLineByTheRulesOfTheFormat) {
  const SettingsMap s = parse_settings(odd_file);
  const SettingsMap expected = {{"\xEF\xBB\xBFvolume", "0.8"},
                                {"fov", "70"},
                                {"key_layout ", " rts"},
                                {"#note", "kept"},
                                {"url", "a=b"},
                                {"", "empty key"},
                                {"Zeta", "capital"},
                                {"key_hints", "0"}};
  EXPECT_EQ(s, expected);
  EXPECT_EQ(s.count("volume"), 0u);
  EXPECT_EQ(s.count("key_layout"), 0u);
}

TEST(SettingsFile, AValueEndingInACarriageReturnKeepsItThroughASave) {
  TempDir dir;
  const auto file = dir / "viewer_state.ini";
  write_file(file, "a=1\r\r\n");
  save_setting_in(file, "b", "2");
  EXPECT_EQ(load_settings_file(file), (SettingsMap{{"a", "1\r"}, {"b", "2"}}));
}

TEST(SettingsFile, ASaveLeavesSortedEntriesWithLineFeedsOnly) {
  TempDir dir;
  const auto file = dir / "viewer_state.ini";
  write_file(file, odd_file);
  save_setting_in(file, "key_hints", "1");
  EXPECT_EQ(read_file(file),
            "=empty key\n#note=kept\nZeta=capital\nfov=70\nkey_hints=1\nkey_layout = rts\nurl=a=b\n"
            "\xEF\xBB\xBFvolume=0.8\n");
  EXPECT_EQ(load_settings_file(file).at("key_hints"), "1");
  // Only the settings file and its lock remain: the temporary file was renamed over it.
  int entries = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
    ++entries;
    EXPECT_TRUE(e.path().filename() == "viewer_state.ini" || e.path().filename() == "viewer_state.ini.lock")
        << e.path();
  }
  EXPECT_EQ(entries, 2);
}

// Stored, these would read back as other entries, one of them a key the caller never set.
TEST(SettingsFile, ASettingThatWouldSplitItsLineIsRefusedAndTheFileKept) {
  TempDir dir;
  const auto file = dir / "viewer_state.ini";
  write_file(file, "fov=60\nvolume=0.8\n");
  const std::pair<std::string_view, std::string_view> refused[] = {
      {"content_root", "/home/a\nfov=1"},
      {"content_root", "\n"},
      {"content_root", "a\r\nvolume=0"},
      {"fov\nvolume", "1"},
      {"fov=1\nvolume", "0"},
      {"a=b", "c"},
  };
  for (const auto& [key, value] : refused) {
    EXPECT_FALSE(save_setting_in(file, key, value)) << key << "=" << value;
    EXPECT_EQ(read_file(file), "fov=60\nvolume=0.8\n") << key << "=" << value;
  }
  // A carriage return alone does not end a line: it is stored and read back.
  EXPECT_TRUE(save_setting_in(file, "nick", "a\rb"));
  EXPECT_EQ(load_settings_file(file), (SettingsMap{{"fov", "60"}, {"nick", "a\rb"}, {"volume", "0.8"}}));
}

TEST(SettingsFile, SavingIntoAMissingFileCreatesItWithTheOneKey) {
  TempDir dir;
  const auto file = dir / "viewer_state.ini";
  EXPECT_TRUE(load_settings_file(file).empty());
  save_setting_in(file, "fps_limit", "60");
  EXPECT_EQ(read_file(file), "fps_limit=60\n");
}

TEST(SettingsFile, APathWithNonAsciiLettersSurvivesASaveAndARead) {
  TempDir dir;
  const auto file = dir / "viewer_state.ini";
  const std::filesystem::path folder = "/home/игрок/Составы ü";
  save_setting_in(file, "consist_folder", folder.string());
  EXPECT_EQ(std::filesystem::path(load_settings_file(file).at("consist_folder")), folder);
}

// Processes that save different keys at the same time lose none of them.
TEST(SettingsFile, OverlappingSavesOfSeveralProcessesKeepEveryKey) {
  TempDir dir;
  const auto file = dir / "viewer_state.ini";
  constexpr int processes = 4, saves = 25;
  std::vector<pid_t> children;
  for (int p = 0; p < processes; ++p) {
    const pid_t pid = fork();
    if (pid == 0) {
      for (int i = 0; i < saves; ++i)
        save_setting_in(file, "p" + std::to_string(p) + "_" + std::to_string(i), "v");
      _exit(0);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  EXPECT_EQ(load_settings_file(file).size(), static_cast<size_t>(processes * saves));
}

// The window layout and the settings are replaced whole, never written into: a second name of the
// old file keeps the old bytes, so a kill in the middle of a save leaves the old file whole.
}  // namespace
