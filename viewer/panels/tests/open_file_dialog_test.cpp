// The file chooser on a folder made by the test: what it lists, a file taken by name or path,
// a missing one refused, a cancelled chooser, the folder picker and where it opens, links back
// up, and the process's current folder left alone.

#include "tarvelo/viewer/panels/file_dialog/open_file_dialog.h"

#include "headless_ui.h"
#include "tarvelo/viewer/shell/text/text_table.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <fstream>

namespace tarvelo::viewer {
namespace {

// The process id in the path keeps parallel runs apart, and the extra "top" level gives the tree a
// parent that belongs to the test. Typed text and clicks are queued in `inputs` and taken by the
// chooser while it draws a frame.
struct ChooserFolder : ::testing::Test {
  testing::HeadlessUi ui;
  std::filesystem::path root =
      std::filesystem::temp_directory_path() / ("chooser-" + std::to_string(getpid())) / "top";
  FileDialogState state;
  QueuedInputs inputs;
  FileDialogRequest request{root, "Consists (*.con)", "*.con", false};

  void SetUp() override {
    set_language(1);
    std::filesystem::create_directories(root / "sub");
    // The names cover a match, a match in upper case, a file of another type and one a level down.
    for (const char* name : {"a.con", "B.CON", "c.txt", "sub/d.con"}) std::ofstream(root / name) << "x";
    state.inputs = &inputs;
  }
  void TearDown() override {
    set_language(0);
    // Removes the parent of `root`, so the folder with the process id goes as well.
    std::filesystem::remove_all(root.parent_path());
  }
  FileDialogAnswer frame() {
    ImGui::NewFrame();
    const FileDialogAnswer answer = open_file_dialog(state, request);
    ImGui::Render();
    return answer;
  }
  static std::vector<std::string> names(const std::vector<ChooserEntry>& entries) {
    // The slash marks folders, so one comparison covers order, names and kind.
    std::vector<std::string> out;
    for (const auto& e : entries) out.push_back(e.folder ? e.name + "/" : e.name);
    return out;
  }
};

TEST_F(ChooserFolder, FoldersFirstThenTheMatchingFilesCaseIgnored) {
  using List = std::vector<std::string>;
  EXPECT_EQ(names(list_chooser_folder(root, "*.con", false)), (List{"sub/", "a.con", "B.CON"}));
  // The third argument lists files whatever the pattern; the fourth, used below, leaves only
  // folders.
  EXPECT_EQ(names(list_chooser_folder(root, "*.con", true)), (List{"sub/", "a.con", "B.CON", "c.txt"}));
  EXPECT_EQ(names(list_chooser_folder(root, "*.txt;*.CON", false)),
            (List{"sub/", "a.con", "B.CON", "c.txt"}));
  EXPECT_EQ(names(list_chooser_folder(root, "", false, true)), (List{"sub/"}));
  // A folder that is not there gives an empty list and no exception.
  EXPECT_TRUE(list_chooser_folder(root / "missing", "*", true).empty());
  const std::pair<const char*, const char*> patterns[] = {
      {"a.con", "?.con"}, {"abc", "a*c"}, {"a", "*"}, {"x.tar.gz", "*.gz"}};
  for (const auto& [name, pattern] : patterns) EXPECT_TRUE(matches_file_pattern(name, pattern)) << pattern;
  // The pattern has to cover the whole name, not just its start.
  EXPECT_FALSE(matches_file_pattern("a.cone", "*.con"));
  // Thirty stars over sixty letters with no "c" at the end: a matcher that tries every split would
  // practically never finish, so this also guards the running time.
  EXPECT_FALSE(matches_file_pattern(std::string(60, 'a').append("b"), std::string(30, '*').append("c")));
}

TEST_F(ChooserFolder, LinksBackUpAreNotListed) {
  // "up" leads to a folder that contains it and would let the user descend in circles. "down"
  // leads to a folder below and is kept, while the link without a target is dropped.
  std::filesystem::create_directory_symlink(root, root / "sub" / "up");
  std::filesystem::create_directory_symlink(root / "sub", root / "down");
  std::filesystem::create_symlink(root / "nowhere", root / "broken.con");
  using List = std::vector<std::string>;
  EXPECT_EQ(names(list_chooser_folder(root / "sub", "*.con", false)), (List{"d.con"}));
  EXPECT_EQ(names(list_chooser_folder(root, "*.con", false)), (List{"down/", "sub/", "a.con", "B.CON"}));
}

TEST_F(ChooserFolder, AnswersOnTheFrameOfTheChoiceAndLeavesTheCurrentFolder) {
  const std::filesystem::path before = std::filesystem::current_path();
  EXPECT_FALSE(frame().done);
  EXPECT_TRUE(state.open);
  // A missing file is refused and the chooser stays.
  inputs.typed.emplace_back("path", "missing.con");
  // The text and the click are both taken in the next frame, the text first, so Open sees the
  // typed name.
  inputs.clicks.push_back("Open");
  EXPECT_FALSE(frame().done);
  EXPECT_EQ(state.message, "There is no such file.");
  // Into the sub-folder by its entry, then a file by name: its full path.
  inputs.clicks.push_back("sub/");
  frame();
  // Compared in canonical form, because the system's temporary folder may itself be reached
  // through a link.
  EXPECT_EQ(state.folder, std::filesystem::canonical(root / "sub"));
  // A click on a file only picks it; the answer comes with Open.
  inputs.clicks.push_back("d.con");
  frame();
  inputs.clicks.push_back("Open");
  FileDialogAnswer answer = frame();
  ASSERT_TRUE(answer.done);
  EXPECT_EQ(answer.path, std::filesystem::canonical(root / "sub" / "d.con"));
  EXPECT_FALSE(state.open);
  // Opened again; a relative path climbing out; any file under "All files" is taken as named.
  frame();
  // Reopening starts from the request's folder, not from "sub" where the last choice was made.
  EXPECT_EQ(state.folder, std::filesystem::canonical(root));
  inputs.typed.emplace_back("path", "sub/../c.txt");
  inputs.clicks.push_back("Open");
  answer = frame();
  EXPECT_EQ(answer.path, std::filesystem::canonical(root / "c.txt"));
  // Cancelled: done, and no path at all.
  frame();
  inputs.clicks.push_back("Cancel");
  answer = frame();
  EXPECT_TRUE(answer.done);
  // The missing path tells a cancel from a choice, as `done` is true for both.
  EXPECT_FALSE(answer.path);
  EXPECT_EQ(std::filesystem::current_path(), before);
}

TEST_F(ChooserFolder, TheFolderPickerTakesTheFolderShownOrTyped) {
  request.choose_folder = true;
  frame();
  // With nothing typed, OK takes the folder being shown.
  inputs.clicks.push_back("OK");
  FileDialogAnswer answer = frame();
  EXPECT_EQ(answer.path, std::filesystem::canonical(root));
  frame();
  inputs.typed.emplace_back("path", "a.con");
  inputs.clicks.push_back("OK");
  EXPECT_FALSE(frame().done) << "a file is no folder";
  EXPECT_EQ(state.message, "There is no such folder.");
  // The refusal left the chooser open, so no opening frame is needed before this input. A full
  // path replaces the shown folder.
  inputs.typed.emplace_back("path", (root / "sub").string());
  inputs.clicks.push_back("OK");
  answer = frame();
  EXPECT_EQ(answer.path, std::filesystem::canonical(root / "sub"));
}

TEST_F(ChooserFolder, TheFolderPickerOpensBesideAFileOrAMissingNameUnderItsSubtitle) {
  request = {root / "a.con", "", "", true, "Choose the RTS folder (the one with ROUTES and TRAINS)"};
  FileDialogAnswer answer;
  // Drawn inside a window, as the menu's settings tab draws it.
  const auto drawn = [&] { return ui.frame([&] { answer = open_file_dialog(state, request); }); };
  const std::string log = drawn();
  EXPECT_EQ(state.folder, std::filesystem::canonical(root));
  for (const char* text : {request.subtitle.c_str(), "sub/", "OK", "Cancel"})
    EXPECT_NE(log.find(text), std::string::npos) << text << " in\n" << log;
  EXPECT_EQ(log.find("a.con"), std::string::npos) << "no files in the folder picker";
  // ImGui takes a window's id from "###" onwards, so this finds the picker by "folder_picker"
  // whatever title stands before it.
  const ImGuiWindow* window = ImGui::FindWindowByName("Choose the RTS folder###folder_picker");
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->Active);
  inputs.clicks.push_back("Cancel");
  drawn();
  EXPECT_TRUE(answer.done);
  EXPECT_FALSE(answer.path);
  // A missing name opens its parent folder. If the parent is missing too, or the path is empty,
  // the process's current folder is shown.
  const std::pair<std::filesystem::path, std::filesystem::path> starts[] = {
      {root / "sub" / "none.con", root / "sub"},
      {root / "missing" / "x.con", std::filesystem::current_path()},
      {"", std::filesystem::current_path()}};
  for (const auto& [asked, shown] : starts) {
    // The previous answer closed the chooser, so the next frame opens it anew and reads the folder
    // asked for.
    request.folder = asked;
    drawn();
    EXPECT_EQ(state.folder, std::filesystem::weakly_canonical(shown)) << asked;
    inputs.clicks.push_back("OK");
    drawn();
    EXPECT_EQ(answer.path, std::filesystem::weakly_canonical(shown)) << asked;
  }
}

}  // namespace
}  // namespace tarvelo::viewer
