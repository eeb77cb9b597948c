// The menu's folder chooser on real folders: where it opens, moving through it, and its answers.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "headless_ui.h"
#include "tarvelo/game/folder_picker.h"
#include "tarvelo/test_support/files.h"
#include "tarvelo/test_support/temp_dir.h"
#include "tarvelo/viewer/shell/text_table.h"

namespace {

namespace fs = std::filesystem;
using tarvelo::game::FolderPicker;

// A small folder tree made afresh for each test. The names mix upper and lower case to show the
// order of the list, and the file must not appear in it.
struct Tree {
  tarvelo::test_support::TempDir dir;
  Tree() {
    fs::create_directories(dir / "RTS/ROUTES");
    fs::create_directories(dir / "RTS/TRAINS");
    fs::create_directories(dir / "b");
    fs::create_directories(dir / "A");
    tarvelo::test_support::write_file(dir / "file.txt", "x");
  }
};

TEST(FolderPicker, OpensInTheFolderOrTheParentOfAFileAndListsSubFoldersOnly) {
  const Tree tree;
  FolderPicker picker;
  EXPECT_FALSE(picker.is_open());
  picker.open(tree.dir.path(), "Choose the RTS folder (the one with ROUTES and TRAINS)");
  EXPECT_TRUE(picker.is_open());
  EXPECT_EQ(picker.folder(), tree.dir.path());
  // The order is by bytes, capitals first, so "b" comes after "RTS".
  EXPECT_EQ(picker.sub_folders(), (std::vector<std::string>{"A", "RTS", "b"}));
  // The file need not exist: its parent does, and the picker opens there.
  picker.open(tree.dir / "RTS/ROUTES/missing.trk", "");
  EXPECT_EQ(picker.folder(), tree.dir / "RTS/ROUTES");
  picker.open(tree.dir / "file.txt", "");
  EXPECT_EQ(picker.folder(), tree.dir.path());
}

TEST(FolderPicker, MovesDownUpAndToATypedFolderAndAnswersOnlyOnConfirm) {
  const Tree tree;
  FolderPicker picker;
  // Without an open picker there is nothing to confirm, even though the call itself is allowed.
  EXPECT_EQ(picker.confirm(), std::nullopt) << "not open";
  picker.open(tree.dir.path(), "");
  picker.enter("RTS");
  EXPECT_EQ(picker.folder(), tree.dir / "RTS");
  EXPECT_EQ(picker.sub_folders(), (std::vector<std::string>{"ROUTES", "TRAINS"}));
  // Neither call moves the picker: "nothing" does not exist, and "../b" exists but is a path and
  // not the name of a listed sub-folder. Only the plain ".." goes up.
  picker.enter("nothing");
  picker.enter("../b");
  EXPECT_EQ(picker.folder(), tree.dir / "RTS");
  picker.enter("..");
  EXPECT_EQ(picker.folder(), tree.dir.path());
  // Typing the path of a file leaves the picker in the folder that holds it.
  picker.type_path((tree.dir / "file.txt").string());
  EXPECT_EQ(picker.folder(), tree.dir.path());
  // The slash at the end has to be dropped, because fs::path treats "ROUTES/" and "ROUTES" as
  // different.
  picker.type_path((tree.dir / "RTS/ROUTES/").string());
  EXPECT_EQ(picker.folder(), tree.dir / "RTS/ROUTES");
  EXPECT_EQ(picker.confirm(), tree.dir / "RTS/ROUTES");
  EXPECT_FALSE(picker.is_open());
  picker.open(tree.dir.path(), "");
  // After a cancel the folder is not given out, even by a later confirm.
  picker.cancel();
  EXPECT_FALSE(picker.is_open());
  EXPECT_EQ(picker.confirm(), std::nullopt);
}

TEST(FolderPicker, DrawsItsWindowWhileOpenAndAnswersNothingUntilConfirmed) {
  const Tree tree;
  // The language is shared by the whole program, so it is set to English for the texts below and
  // put back at the end.
  tarvelo::viewer::set_language(1);
  tarvelo::viewer::testing::HeadlessUi ui;
  FolderPicker picker;
  std::optional<fs::path> answer;
  // A closed picker may be asked in each frame: it draws no window, so no OK button is in the log.
  EXPECT_EQ(ui.frame([&] { answer = picker.pick_folder(); }).find("OK"), std::string::npos);
  picker.open(tree.dir.path(), "Choose the RTS folder (the one with ROUTES and TRAINS)");
  std::string log;
  // Two frames, since ImGui needs one to measure a window that has just appeared.
  for (int frame = 0; frame < 2; ++frame) log = ui.frame([&] { answer = picker.pick_folder(); });
  EXPECT_EQ(answer, std::nullopt);
  EXPECT_TRUE(picker.is_open());
  for (const char* text :
       {"Choose the RTS folder (the one with ROUTES and TRAINS)", "..", "A/", "RTS/", "b/", "OK", "Cancel"})
    EXPECT_NE(log.find(text), std::string::npos) << text << " in\n" << log;
  EXPECT_EQ(log.find("file.txt"), std::string::npos);
  // ImGui takes the id only from the part starting at "###", so the window is found although its
  // visible title is longer than the one given here.
  ImGuiWindow* window = ImGui::FindWindowByName("Choose the RTS folder###folder_picker");
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->Active);
  tarvelo::viewer::set_language(0);
}

}  // namespace
