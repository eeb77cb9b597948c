// The update probe's protocol: one answer a request line, in the formats scripts rely on, with the
// settings store naming the local HTTPS server's certificate.
#include "release_fixture.h"

#include <tarvelo/test_support/line_session.h>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using tarvelo::test_support::LineSession;
using tarvelo::test_support::TempDir;
using tarvelo::test_support::write_file;
using tarvelo::update_tests::make_zip;
using tarvelo::update_tests::ReleaseServer;

// The loop variable is unsigned, so bytes from 0x80 up print as two digits instead of a
// sign-extended number; the buffer holds these and the terminating zero.
std::string hex(std::string_view bytes) {
  std::string out;
  char t[3];
  for (unsigned char c : bytes) std::snprintf(t, sizeof t, "%02x", c), out += t;
  return out;
}

class UpdateProbe : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure here makes GoogleTest skip the test body, so no test uses the probe pointer
    // while it is still null.
    ASSERT_TRUE(server_.ok());
    write_file(dir_ / "data/Tarvelo/viewer_state.ini",
               "update_url=" + server_.url("/feed") + "\nupdate_ca=" + server_.cert().string() + "\n");
    // XDG_DATA_HOME points the probe at the settings written above instead of the user's own. The
    // version request needs neither network nor files, so its answer is known beforehand.
    probe_ = std::make_unique<LineSession>(
        tarvelo::test_support::built(TARVELO_UPDATE_PROBE_EXE), std::vector<std::string>{},
        std::vector<std::string>{"XDG_DATA_HOME=" + (dir_ / "data").string()}, "version 7.7.7",
        "version 7 7 7");
  }
  // Members are destroyed in reverse order: the probe session goes first, then its folder, then
  // the server.
  ReleaseServer server_;
  TempDir dir_{"tarvelo-update-probe"};
  std::unique_ptr<LineSession> probe_;
};

TEST_F(UpdateProbe, AnswersTheReaderRequests) {
  // In the first case 61 and 62 are the letters a and b in hex, and c3a9 is the escaped letter in
  // UTF-8. The name a occurs twice and both members must come back, in order. "[1,]" fails in the
  // parser, "zz" already in the hex decoding.
  const std::pair<std::string, std::string> cases[] = {
      {"json " + hex(R"({"a":[1,true,null],"b":"\u00e9","a":-0.5})"),
       "json ok {61=[1,true,null],62=s:c3a9,61=-0.5}"},
      {"json " + hex("0.1"), "json ok 0.10000000000000001"},
      {"json " + hex("[1,]"), "json fail"},
      {"json zz", "json fail"},
      {"version v0.12.0", "version 0 12 0"},
      {"version 1.x", "version none"},
      {"newer v0.12.0 0.11.0", "newer 1"},
      {"newer v0.11.0 0.11.0", "newer 0"},
      {"sha256 " + (dir_ / "missing").string(), "sha256 empty"},
      {"source " + dir_.path().string(), "source 0"},
      {"writable " + dir_.path().string(), "writable 1"},
      {"cleanup " + (dir_ / "no-list.txt").string(), "ok"},
      {"frobnicate", "error unknown request"},
  };
  for (const auto& [request, answer] : cases) EXPECT_EQ(probe_->ask(request), answer) << request;

  // The digest expected for these three bytes is the well-known SHA-256 test vector, and the next
  // test expects it again for the same content fetched over HTTPS.
  write_file(dir_ / "abc", "abc");
  EXPECT_EQ(probe_->ask("sha256 " + (dir_ / "abc").string()),
            "sha256 ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // The answer shows what the reader changes: the digest loses its "sha256:" prefix and turns to
  // lower case, and the notes lose their heading. The field after the last bar is empty because no
  // asset carries a checksum file.
  write_file(
      dir_ / "release.json",
      R"({"tag_name":"v0.12.0","html_url":"https://example.org/r","body":"### What's new\nFaster.",)"
      R"("assets":[{"name":"Tarvelo-linux-x64-0.12.0.zip","browser_download_url":"https://example.org/a",)"
      R"("size":9,"digest":"sha256:AB"}]})");
  EXPECT_EQ(probe_->ask("release " + (dir_ / "release.json").string()),
            "release v0.12.0|https://example.org/r|Tarvelo-linux-x64-0.12.0.zip|https://example.org/a|9|ab| "
            "summary Faster.");
  // Valid JSON without the required member, so the error is the release reader's and not the JSON
  // parser's.
  write_file(dir_ / "empty.json", "{}");
  EXPECT_EQ(probe_->ask("release " + (dir_ / "empty.json").string()), "error no tag_name");
  write_file(dir_ / "not.zip", "PK");
  EXPECT_EQ(probe_->ask("install " + (dir_ / "not.zip").string() + " " + dir_.path().string() + " " +
                        (dir_ / "list").string()),
            "error Not a ZIP archive (too small).");
}

TEST_F(UpdateProbe, FetchesAndRunsTheUpdaterAgainstTheServer) {
  server_.put("abc", "abc");
  ASSERT_TRUE(
      make_zip(server_.folder() / "big.zip", R"([{"name": "tarvelo_game", "data": "m", "mode": "100755"},
      {"name": "blob", "data": "0123456789abcdefghij", "size": 20971520}])"));
  // Measured from the finished archive, because the feed has to state the size of the ZIP file and
  // not that of its contents.
  const auto size = fs::file_size(server_.folder() / "big.zip");
  // The digest is 64 hex digits, the right form but not the archive's own; the run below is
  // cancelled, so it does not have to match.
  server_.put("feed.json",
              R"({"tag_name":"v0.12.0","assets":[{"name":"Tarvelo-linux-x64.zip","browser_download_url":")" +
                  server_.url("/slow.zip") + R"(","size":)" + std::to_string(size) + R"(,"digest":"sha256:)" +
                  std::string(64, 'a') + "\"}]}");
  // The archive goes out in small delayed chunks, so the probe's polling has time to act: the
  // 1048576 bytes at which it cancels are 16 chunks of 65536.
  server_.set_routes(R"({"/abc": {"file": "abc"}, "/feed": {"file": "feed.json"},
                         "/slow.zip": {"file": "big.zip", "chunk": 65536, "delay": 0.05}})");
  EXPECT_EQ(probe_->ask("get " + server_.url("/abc")),
            "get 3 ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(probe_->ask("get " + server_.url("/none")), "error HTTP 404");
  EXPECT_EQ(probe_->ask("download " + server_.url("/abc") + " " + (dir_ / "got").string()), "download ok 3");
  // "left 0" checks that a failed download leaves no file at the target.
  EXPECT_EQ(probe_->ask("download " + server_.url("/none") + " " + (dir_ / "none").string()),
            "error HTTP 404 left 0");

  const fs::path downloads = dir_ / "downloads";
  // The probe splits this request at white space and needs exactly seven words, so the temporary
  // folder's path must not contain any.
  const std::string answer =
      probe_->ask("update 0.11.0 " + (dir_ / "game").string() + " " + downloads.string() + " " +
                  (dir_ / "list").string() + " cancel 1048576");
  // Cancelling brings the updater back to available, ready for another try. The received count
  // depends on timing and is left out of the check.
  EXPECT_TRUE(answer.starts_with("state available received ")) << answer;
  EXPECT_TRUE(answer.ends_with(" total " + std::to_string(size) + " message  detail ")) << answer;
  // is_empty throws for a path that does not exist, so this also requires that the run made the
  // folder, besides having removed the partial download.
  EXPECT_TRUE(fs::is_empty(downloads));
  // The run was cancelled during the download, so nothing may have been installed.
  EXPECT_FALSE(fs::exists(dir_ / "game"));
}

}  // namespace
