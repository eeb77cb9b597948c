// The player's own paths saved from a traffic train's path: names that are nothing but cleaned
// characters, and folders or files in the way, which leave what was there as it was.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tarvelo/viewer/train/paths/user_paths.h"
#include "train_view_fixture.h"

namespace tarvelo::viewer {
namespace {

namespace fs = std::filesystem;
using testing::DemoView;
using ::testing::ElementsAre;
using testing::settings_home;

std::vector<std::string> path_names(const TrainModel& view) {
  std::vector<std::string> out;
  for (const formats::TrackPath& path : view.paths.route()) out.push_back(path.name);
  return out;
}

std::vector<std::string> files_in(const fs::path& folder) {
  std::vector<std::string> out;
  for (const auto& entry : fs::directory_iterator(folder)) out.push_back(entry.path().filename().string());
  return out;
}

class SavePath : public ::testing::Test {
 protected:
  void SetUp() override {
    settings_home();
    folder_ = user_paths_folder(settings_folder_cached(), *core::VirtualPath::parse("ROUTES/Demo"));
    fs::remove_all(folder_);
    train_ = demo_.place("Demo_Goods", 300, kRoleAi);
    ASSERT_NE(train_, 0u);
    ASSERT_EQ(demo_.view->send_train_on_path(train_, *demo_.view->route_path("Demo_Main")), "");
  }
  void TearDown() override { fs::remove_all(folder_); }

  DemoView demo_;
  fs::path folder_;
  std::uint64_t train_ = 0;
};

TEST_F(SavePath, ANameOfCleanedCharactersAloneIsStillAName) {
  ASSERT_EQ(demo_.view->save_path(train_, "::?"), "");
  EXPECT_THAT(files_in(folder_), ElementsAre("___.pat"));
  EXPECT_THAT(path_names(*demo_.view), ElementsAre("Demo_Loop", "Demo_Main", "user/___"));
  // Both of the file's own names are the cleaned one.
  const formats::TrackPath& saved = demo_.view->paths.route().back();
  EXPECT_EQ(saved.path_name, "___");
  EXPECT_EQ(saved.display_name, "___");
  EXPECT_GE(saved.nodes.size(), 2u);
}

TEST_F(SavePath, WhatStandsInTheWayIsReportedAndLeftAsItWas) {
  // A folder where the file would go: the rename cannot replace it.
  fs::create_directories(folder_ / "taken.pat");
  EXPECT_EQ(demo_.view->save_path(train_, "taken"), "cannot write " + (folder_ / "taken.pat").string());
  EXPECT_TRUE(fs::is_directory(folder_ / "taken.pat"));
  EXPECT_THAT(files_in(folder_), ElementsAre("taken.pat"));  // nothing half written beside it
  EXPECT_THAT(path_names(*demo_.view), ElementsAre("Demo_Loop", "Demo_Main"));

  // A file where the folder would go.
  fs::remove_all(folder_);
  test_support::write_file(folder_, "not a folder");
  EXPECT_EQ(demo_.view->save_path(train_, "mine"), "cannot write " + (folder_ / "mine.pat").string());
  EXPECT_EQ(test_support::read_file(folder_), "not a folder");
}

}  // namespace
}  // namespace tarvelo::viewer
