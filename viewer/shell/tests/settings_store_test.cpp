// Interface layouts saved by replacing their file, and the window modes of the settings.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include <imgui.h>

#include "tarvelo/platform/replace_file.h"
#include "tarvelo/test_support/files.h"
#include "tarvelo/test_support/temp_dir.h"
#include "tarvelo/viewer/shell/panels/interface_setup.h"
#include "tarvelo/viewer/shell/settings/settings_store.h"

namespace {

using namespace tarvelo::viewer;
using tarvelo::test_support::read_file;
using tarvelo::test_support::TempDir;
using tarvelo::test_support::write_file;

// Saves over an existing file and checks that the save puts a new file in its place, first through
// replace_file itself and then through save_interface_settings. A hard link to the file's earlier
// content is the probe: it would change along with the file if a save wrote into it. The rest
// covers the leftovers of interrupted saves and the words accepted as window modes.
TEST(SettingsFile, SavesReplaceTheFileAndNeverWriteIntoIt) {
  const TempDir dir("tarvelo-replace-file");
  const std::filesystem::path file = dir / "imgui.ini";
  write_file(file, "old layout");
  std::filesystem::create_hard_link(file, dir / "old");
  ASSERT_TRUE(tarvelo::platform::replace_file(file, "new layout"));
  EXPECT_EQ(read_file(file), "new layout");
  EXPECT_EQ(read_file(dir / "old"), "old layout");

  // After the first save the link still leads to the oldest content. It has to go before a new one
  // is made, because create_hard_link fails on a name that exists.
  std::filesystem::remove(dir / "old");
  std::filesystem::create_hard_link(file, dir / "old");
  // The layout comes from a live ImGui context, so a window is placed and a frame finished before
  // the save, and the context is destroyed only after it.
  ImGuiContext* context = create_headless_imgui(640, 480);
  ImGui::NewFrame();
  ImGui::SetNextWindowPos(ImVec2(12, 34));
  ImGui::Begin("Layout probe");
  ImGui::End();
  ImGui::Render();
  EXPECT_TRUE(save_interface_settings(file.string()));
  ImGui::DestroyContext(context);
  EXPECT_NE(read_file(file).find("[Window][Layout probe]\nPos=12,34\n"), std::string::npos)
      << read_file(file);
  // The link keeps the text from before the layout save, so that save replaced the file as well.
  EXPECT_EQ(read_file(dir / "old"), "new layout");
  EXPECT_FALSE(tarvelo::platform::replace_file(dir / "no such folder" / "imgui.ini", "x"));

  // What a save killed before its rename left is taken away by the next save of that file, once
  // it is a minute old; one of another file or of a save going on now stays.
  for (const char* name : {"imgui.ini.Ab12Cd", "imgui.ini.Zz99zz", "other.ini.Ab12Cd", "imgui.ini.keep"})
    write_file(dir / name, "part");
  const auto long_ago = std::filesystem::file_time_type::clock::now() - std::chrono::minutes(5);
  // Set after the writing, which would make the files new again. "imgui.ini.Zz99zz" is left out
  // and so stands for a save still going on.
  for (const char* name : {"imgui.ini.Ab12Cd", "other.ini.Ab12Cd", "imgui.ini.keep"})
    std::filesystem::last_write_time(dir / name, long_ago);
  ASSERT_TRUE(tarvelo::platform::replace_file(file, "newest layout"));
  EXPECT_FALSE(std::filesystem::exists(dir / "imgui.ini.Ab12Cd"));
  // "imgui.ini.keep" is as old as the file that was removed, so age and the name's beginning are
  // not enough for removal.
  for (const char* name : {"imgui.ini.Zz99zz", "other.ini.Ab12Cd", "imgui.ini.keep"})
    EXPECT_TRUE(std::filesystem::exists(dir / name)) << name;
}

TEST(SettingsFile, WindowModesAreExactWords) {
  EXPECT_EQ(parse_window_mode("windowed"), WindowMode::windowed);
  EXPECT_EQ(parse_window_mode("window"), WindowMode::windowed);
  EXPECT_EQ(parse_window_mode("borderless"), WindowMode::borderless);
  EXPECT_EQ(parse_window_mode("fullscreen"), WindowMode::fullscreen);
  // A capital letter, an inner blank or an empty text gives no mode at all, not a default one.
  for (const char* bad : {"Windowed", "Fullscreen", "full screen", "border less", ""})
    EXPECT_EQ(parse_window_mode(bad), std::nullopt) << bad;
}

}  // namespace
