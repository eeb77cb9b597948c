// The menu's updater side through the probe, against a local HTTPS server of releases: the first
// frame's check and its window, the skip rule, Check now, installing, the restart and the message
// after an update, and the offer a source build gets.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "release_fixture.h"
#include "tarvelo/test_support/line_session.h"
#include "tarvelo/test_support/paths.h"
#include "tarvelo/test_support/temp_dir.h"
#include "tarvelo/update/download.h"

namespace tarvelo::tools {
namespace {

namespace fs = std::filesystem;
using test_support::read_file;
using test_support::write_file;

// One release server serves the whole suite, while the two temporary folders are members and so
// are made anew for each test. Settings and installed files therefore do not carry over from test
// to test, but within one test several probes share both folders.
class MenuUpdateTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server_ = new update_tests::ReleaseServer();
    ASSERT_TRUE(server_->ok());
    // The release's menu is a stand-in that notes how it was started: its working folder, then
    // one line per argument.
    ASSERT_TRUE(update_tests::make_zip(server_->folder() / "release.zip", R"([
        {"name": "Tarvelo-0.12.0/tarvelo_game", "mode": "100755",
         "data": "#!/bin/sh\nprintf '%s\\n' \"$(pwd -P)\" \"$@\" > \"$(dirname \"$0\")/started.part\"\nmv \"$(dirname \"$0\")/started.part\" \"$(dirname \"$0\")/started.txt\"\n"}])"));
    // The feed has to quote the true size and SHA-256 of the archive, so the zip is made and read
    // before the feed text is put together.
    const std::string zip = read_file(server_->folder() / "release.zip");
    server_->put(
        "feed.json",
        R"({"tag_name":"v0.12.0","html_url":"https://example.org/r","body":"### What's new\nFaster.",)"
        R"("assets":[{"name":"Tarvelo-linux-x64-0.12.0.zip","browser_download_url":")" +
            server_->url("/release.zip") + R"(","size":)" + std::to_string(zip.size()) +
            R"(,"digest":"sha256:)" + update::sha256_file(server_->folder() / "release.zip") + "\"}]}");
    server_->set_routes(R"({"/feed": {"file": "feed.json"}, "/release.zip": {"file": "release.zip"}})");
  }
  static void TearDownTestSuite() { delete server_; }

  // Rewrites the settings file whole before starting a session, so a second probe in the same test
  // begins from these four settings plus the given extra lines, whatever the first one saved. The
  // extra text has to end its own lines.
  std::unique_ptr<test_support::LineSession> probe(const fs::path& folder, const std::string& more = "") {
    write_file(data_ / "Tarvelo/viewer_state.ini",
               "language=en\nupdate_check=1\nupdate_url=" + server_->url("/feed") +
                   "\nupdate_ca=" + server_->cert().string() + "\n" + more);
    return std::make_unique<test_support::LineSession>(
        test_support::built(TARVELO_MENU_PROBE_EXE), std::vector<std::string>{folder.string()},
        std::vector<std::string>{"XDG_DATA_HOME=" + data_.path().string()}, "get game_folder",
        "game_folder " + folder.string());
  }

  static update_tests::ReleaseServer* server_;
  test_support::TempDir data_{"menu-update-data"};
  test_support::TempDir menu_{"menu-update-folder"};
};
update_tests::ReleaseServer* MenuUpdateTest::server_ = nullptr;

TEST_F(MenuUpdateTest, OffersInstallsAndRestartsIntoTheNewRelease) {
  write_file(menu_ / "tarvelo_game", "old menu");
  {
    auto p = probe(menu_.path());
    EXPECT_EQ(p->ask("uwait 20"), "update available popup 1 message  detail ");
    // Later closes the window but leaves the state at "available".
    EXPECT_EQ(p->ask("uclick Later"), "ok");
    EXPECT_EQ(p->ask("uwait 1"), "update available popup 0 message  detail ");
  }
  {
    // The skipped name is the feed's tag with its "v". The check at the first frame still finds
    // the release, but the window stays closed.
    auto p = probe(menu_.path(), "update_skip=v0.12.0\n");
    EXPECT_EQ(p->ask("uwait 20"), "update available popup 0 message  detail ");
    // A check asked for by hand opens the window even for the skipped release.
    EXPECT_EQ(p->ask("ucheck"), "ok");
    EXPECT_EQ(p->ask("uwait 20"), "update available popup 1 message  detail ");
    const std::vector<std::string> frame = p->lines("uframe");
    EXPECT_NE(std::find(frame.begin(), frame.end(), "v0.12.0 is out; you have 0.11.0."), frame.end());
    EXPECT_NE(std::find(frame.begin(), frame.end(), "Faster."), frame.end());
    // A label without a button gives an error, so the "ok" for Update below proves that this
    // button is there.
    EXPECT_EQ(p->ask("uclick Cancel"), "error no button");
    EXPECT_EQ(p->ask("uclick Update"), "ok");
    EXPECT_EQ(p->ask("uwait 30"), "update installed popup 1 message  detail ");
    EXPECT_EQ(p->ask("restart"), "wants_close 1");
    // The new menu runs as a process of its own, so its note can appear after the reply. The
    // script writes started.part and then renames it, which means that started.txt is complete as
    // soon as it exists.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!fs::exists(menu_ / "started.txt") && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // The note lies directly in the menu folder, so the archive's top folder was dropped and the
    // text "old menu" was replaced by the script. The script prints its folder with links
    // resolved, hence the canonical path here.
    EXPECT_EQ(read_file(menu_ / "started.txt"),
              fs::canonical(menu_.path()).string() + "\n--updated\n0.11.0\n");
    EXPECT_EQ(p->ask("updated 0.10.0"), "status Tarvelo is updated: 0.10.0 -> 0.11.0.");
  }
}

TEST_F(MenuUpdateTest, ASourceBuildIsOfferedOnlyTheReleasePage) {
  // The cache file lies two folders above the one the probe is given, as in a build tree.
  write_file(menu_ / "CMakeCache.txt", "");
  fs::create_directories(menu_ / "game/bin");
  auto p = probe(menu_ / "game/bin");
  EXPECT_EQ(p->ask("uwait 20"), "update available popup 1 message  detail ");
  std::string frame;
  for (const std::string& line : p->lines("uframe")) frame += line + "\n";
  // The line breaks on both sides make this the complete button row, so one more button in it
  // would fail the test.
  EXPECT_NE(frame.find("\n[ Release page ] [ Later ] [ Skip this version ]\n"), std::string::npos) << frame;
  EXPECT_EQ(frame.find("[ Update ]"), std::string::npos) << frame;
  EXPECT_EQ(p->ask("uclick Update"), "error no button");
}

}  // namespace
}  // namespace tarvelo::tools
