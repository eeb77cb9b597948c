// The updater against a local HTTPS server: the release commands' lines, the install worker's
// refusals with the folder left as it was, cancelling, and the state record.
#include "tarvelo/update/updater.h"
#include "release_fixture.h"
#include "tarvelo/update/download.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <sstream>
#include <thread>

namespace {

namespace fs = std::filesystem;
using tarvelo::test_support::quote;
using tarvelo::test_support::read_file;
using tarvelo::test_support::TempDir;
using tarvelo::test_support::write_file;
using tarvelo::update::Updater;
using tarvelo::update::UpdateSource;
using tarvelo::update::UpdateState;
using tarvelo::update_tests::make_zip;
using tarvelo::update_tests::ReleaseServer;

// The backslashes are doubled because publish puts this text inside a JSON string: the feed holds
// the escapes, and only the parser turns them into line ends.
constexpr const char* kNotes =
    "Intro\\r\\n### What's new\\r\\n\\r\\nFaster loading\\r\\n  of routes.\\r\\n\\r\\n### Fixes\\r\\n";

// The defaults describe a well-formed asset of the published file, so a test changes only the
// field it is about. The path is both the route on the server and the end of the download address.
struct Asset {
  std::string name = "Tarvelo-linux-x64-0.12.0.zip";
  std::string path = "/Tarvelo-linux-x64-0.12.0.zip";
  std::string size;           // empty: the archive's real size
  std::string digest;         // empty: the archive's real digest; "-": none
  std::string checksum_path;  // a ".sha256" asset at that path
};

// Name and path keep their defaults; an empty size or digest still means that publish works out
// the real one.
Asset asset_with(std::string size, std::string digest, std::string checksum_path = "") {
  Asset a;
  a.size = std::move(size);
  a.digest = std::move(digest);
  a.checksum_path = std::move(checksum_path);
  return a;
}

// Maps each relative path to its mode and, for a regular file, its bytes, so comparing two
// snapshots finds added, removed and altered entries as well as changed permissions. A file of
// mode 0644 gives "33188:old menu", the mode in decimal with the file type bits.
std::map<std::string, std::string> snapshot(const fs::path& folder) {
  std::map<std::string, std::string> out;
  for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it) {
    // lstat describes a link itself, so a file replaced by a link to equal contents would still
    // show up as a difference.
    struct stat st {};
    ::lstat(it->path().c_str(), &st);
    out[fs::relative(it->path(), folder).string()] =
        std::to_string(st.st_mode) + ":" + (S_ISREG(st.st_mode) ? read_file(it->path()) : "");
  }
  return out;
}

// One server and its two archives serve the whole suite, while each test gets its own temporary
// folders. Routes and files on the server outlive a test, so a test sets the routes it needs
// before it asks for anything.
class UpdaterRun : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server_ = new ReleaseServer();
    ASSERT_TRUE(server_->ok());
    // This archive keeps its files under a top folder and big.zip has them at the root; the
    // installs below expect both to end up directly in the game folder.
    ASSERT_TRUE(make_zip(server_->folder() / "release.zip", R"([
        {"name": "Tarvelo-0.12.0/tarvelo_game", "data": "new menu", "mode": "100755"},
        {"name": "Tarvelo-0.12.0/lib/data.bin", "data": "data", "mode": "100640"}])"));
    // The blob's 20971520 bytes are 20 times 1048576, which the progress lines report as 20 MB.
    ASSERT_TRUE(make_zip(server_->folder() / "big.zip", R"([
        {"name": "tarvelo_game", "data": "big menu", "mode": "100755"},
        {"name": "blob", "data": "0123456789abcdefghij", "size": 20971520}])"));
  }
  static void TearDownTestSuite() { delete server_; }

  void SetUp() override {
    write_file(game_ / "tarvelo_game", "old menu");
    write_file(game_ / "lib/data.bin", "old data");
    // tmp_ and game_ are already made when this runs, so they do not lie inside the folder that
    // TMPDIR names from here on.
    setenv("TMPDIR", tmp_.path().c_str(), 1);
  }
  void TearDown() override { unsetenv("TMPDIR"); }

  static std::string archive(const std::string& file = "release.zip") {
    return read_file(server_->folder() / file);
  }

  // Publishes a release of `file` with the asset and extra routes, as the feed "/feed".
  void publish(const Asset& a, const std::string& file = "release.zip", const std::string& tag = "v0.12.0",
               const std::string& more_routes = "") {
    // The digest is that of the file really served, so a truncated or hostile archive passes the
    // digest check unless the test gives another value.
    const std::string digest =
        a.digest.empty() ? tarvelo::update::sha256_file(server_->folder() / file) : a.digest;
    std::string assets = R"({"name":")" + a.name + R"(","browser_download_url":")" + server_->url(a.path) +
                         R"(","size":)" + (a.size.empty() ? std::to_string(archive(file).size()) : a.size);
    // Anything but "-" is written behind the prefix unchecked, which lets a test publish a
    // malformed digest such as "abc".
    if (digest != "-") assets += R"(,"digest":"sha256:)" + digest + "\"";
    assets += "}";
    if (!a.checksum_path.empty())
      assets += R"(,{"name":")" + a.name + R"(.sha256","browser_download_url":")" +
                server_->url(a.checksum_path) + "\"}";
    server_->put("feed.json", R"({"tag_name":")" + tag + R"(","html_url":"https://example.org/r","body":")" +
                                  kNotes + R"(","assets":[)" + assets + "]}");
    // This replaces the whole route table, so routes of an earlier publish are gone. more_routes
    // is joined on as it is and must begin with a comma.
    server_->set_routes(R"({"/feed": {"file": "feed.json"}, ")" + a.path + R"(": {"file": ")" + file + "\"}" +
                        more_routes + "}");
  }

  UpdateSource source(bool trusted = true, const std::string& feed = "/feed") const {
    // A feed beginning with "http" is used unchanged, so a test can name an address outside the
    // server. Without trust the certificate path is empty and the server's self-signed certificate
    // is refused.
    return UpdateSource{feed.starts_with("http") ? feed : server_->url(feed),
                        trusted ? server_->cert().string() : std::string()};
  }

  // The menu program's release command, with the source in its settings and the temporary folder
  // of the test; its output lines, without the settings folder's first-start report.
  int command(const std::vector<std::string>& args, UpdateSource s) {
    // The program finds this file through XDG_DATA_HOME, set below to the same data folder. The
    // update_ca line is left out when there is no certificate file, and the whole file is
    // rewritten on each call.
    write_file(
        tmp_ / "data/Tarvelo/viewer_state.ini",
        "update_url=" + s.feed_url + "\n" + (s.ca_file.empty() ? "" : "update_ca=" + s.ca_file + "\n"));
    std::string line = "env XDG_DATA_HOME=" + quote(tmp_ / "data") + " TMPDIR=" + quote(tmp_.path()) + " " +
                       quote(tarvelo::test_support::built(TARVELO_GAME_EXE));
    for (const std::string& a : args) line += " " + quote(a);
    // Both output streams go to one file, so error lines are part of out_ and are compared too.
    const int code = tarvelo::test_support::run(line + " > " + quote(tmp_ / "out.txt") + " 2>&1");
    std::istringstream all(read_file(tmp_ / "out.txt"));
    out_.clear();
    for (std::string l; std::getline(all, l);) {
      if (!l.starts_with("settings: ")) out_ += l + "\n";
    }
    return code;
  }

  // A check, then an install of what it offers; the state at the end.
  tarvelo::update::UpdaterSnapshot update(UpdateSource s, std::uint64_t cancel_at = 0) {
    // Each call makes a new Updater with its own copy of the source, so no release or state
    // carries over from an earlier update.
    Updater updater([s] { return s; });
    updater.start_check("0.11.0");
    while (updater.busy()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // An ASSERT cannot be used in a function that returns a value. After a failed check the run
    // goes on, and without a release the install is dropped.
    EXPECT_EQ(updater.state().state, UpdateState::available) << updater.state().detail;
    updater.start_install(game_.path(), downloads_, list_);
    while (updater.busy()) {
      // The flag is set from this thread while the worker downloads, so somewhat more than
      // cancel_at bytes may have arrived by then. A cancel_at of 0 never cancels.
      if (cancel_at && updater.received() >= cancel_at) updater.cancel() = true;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return updater.state();
  }

  static ReleaseServer* server_;
  // tmp_ must stay declared before downloads_ and list_, whose initial values are built from it.
  TempDir tmp_{"tarvelo-tmp"};
  TempDir game_{"tarvelo-game"};
  fs::path downloads_ = tmp_ / "downloads";
  fs::path list_ = tmp_ / "list/old_files.txt";
  std::string out_;
};
ReleaseServer* UpdaterRun::server_ = nullptr;

TEST_F(UpdaterRun, CheckPrintsTheLatestReleaseAndWhetherItIsNewer) {
  publish(Asset{});
  const std::string digest = tarvelo::update::sha256_file(server_->folder() / "release.zip");
  const std::string size = std::to_string(archive().size());
  ASSERT_EQ(command({"--check-update"}, source()), 0) << out_;
  EXPECT_EQ(out_, "latest v0.12.0 (Tarvelo-linux-x64-0.12.0.zip, " + size + " bytes, sha256 " + digest +
                      "); this build 0.11.0: newer, offered\nsummary: Faster loading of routes.\n");

  // With the digest left out, the line names the .sha256 file as its source. No route serves /sum
  // here and the check still succeeds. The tag equals the build's 0.11.0, so the release is not
  // offered, yet the exit code stays 0.
  Asset checksum;
  checksum.digest = "-";
  checksum.checksum_path = "/sum";
  publish(checksum, "release.zip", "v0.11.0");
  ASSERT_EQ(command({"--check-update"}, source()), 0);
  EXPECT_EQ(out_, "latest v0.11.0 (Tarvelo-linux-x64-0.12.0.zip, " + size +
                      " bytes, sha256 from the .sha256 file); this build 0.11.0: not newer\n"
                      "summary: Faster loading of routes.\n");

  publish(Asset{});
  // Without a folder the command still checks and prints the release, then ends with its usage
  // line and exit code 1.
  ASSERT_EQ(command({"--install-latest"}, source()), 1);
  EXPECT_TRUE(out_.ends_with("\nsummary: Faster loading of routes.\n--install-latest <folder>\n")) << out_;
}

TEST_F(UpdaterRun, CheckFailuresPrintOneLine) {
  publish(Asset{});
  // That is 8388609 bytes, one more than the 8 MiB that an answer may have.
  server_->put("eight-plus", std::string(8 * 1048576 + 1, ' '));
  server_->put("path-asset", R"({"tag_name":"v0.12.0","assets":[{"name":"Tarvelo-linux-x64/../../x.zip",)"
                             R"("browser_download_url":"https://h/x"}]})");
  const std::string ask = "check failed: Could not ask GitHub for the latest version: ";
  const std::string read = "check failed: Could not read the latest release: ";
  // Failures to fetch the feed and failures to read it begin differently. The comparison covers
  // the whole output, so a second line would fail the case as well.
  const std::pair<UpdateSource, std::string> cases[] = {
      {source(false), ask + "SSL certificate problem: self-signed certificate (60)"},
      {source(true, "http://127.0.0.1:1/feed"), ask + "not an https address: http://127.0.0.1:1/feed"},
      {source(true, "/status500"), ask + "HTTP 500"},
      {source(true, "/huge"), ask + "the answer is larger than 8 MiB"},
      {source(true, "/array"), read + "not a release's JSON"},
      {source(true, "/object"), read + "no tag_name"},
      {source(true, "/path-asset"),
       read + "an asset name that is no plain file name in the release: Tarvelo-linux-x64/../../x.zip"},
  };
  server_->set_routes(R"({"/status500": {"status": 500}, "/huge": {"file": "eight-plus"},
                          "/array": {"body": "[]"}, "/object": {"body": "{}"},
                          "/path-asset": {"file": "path-asset"},
                          "/to-http": {"status": 301, "location": "http://127.0.0.1:1/feed"}})");
  for (const auto& [s, line] : cases) {
    EXPECT_EQ(command({"--check-update"}, s), 1) << line;
    EXPECT_EQ(out_, line + "\n");
  }
  EXPECT_EQ(command({"--check-update"}, source(true, "/to-http")), 1);
  // Only the beginning is compared, since the text after it comes from the transfer library. The
  // feed itself is https, so this shows that a redirect cannot lead on to http.
  EXPECT_TRUE(out_.starts_with(ask + "Protocol \"http\" not supported")) << out_;
}

TEST_F(UpdaterRun, InstallLatestReplacesTheFolderAndReportsProgress) {
  Asset big;
  big.path = "/big.zip";
  // The extra route names the asset's path again, now with the file sent in chunks of 131072
  // bytes, 160 of them for the blob alone.
  publish(big, "big.zip", "v0.12.0", R"(, "/big.zip": {"file": "big.zip", "chunk": 131072, "delay": 0.04})");
  ASSERT_EQ(command({"--install-latest", game_.path().string()}, source()), 0) << out_;
  const fs::path list = tmp_ / "tarvelo_update/old_files.txt";
  // The text is searched as one piece, so no line may stand between the two progress lines or
  // before the install line: progress is reported every 8 MB, with nothing more at the end of 20.
  EXPECT_NE(out_.find("\ndownloaded 8 of 20 MB\ndownloaded 16 of 20 MB\ninstalled into " +
                      game_.path().string() + "; old files listed in " + list.string() + "\n"),
            std::string::npos)
      << out_;
  EXPECT_EQ(read_file(game_ / "tarvelo_game"), "big menu");
  // Only tarvelo_game was replaced, so only its .old file is listed; the blob is new, and
  // lib/data.bin is not in this archive.
  EXPECT_EQ(read_file(list), (game_ / "tarvelo_game.old").string() + "\n");
  EXPECT_FALSE(fs::exists(tmp_ / "tarvelo_update/Tarvelo-linux-x64-0.12.0.zip"));

  // The second install runs over the first, with tarvelo_game.old already there, and must still
  // succeed. The permissions come from the archive's modes: "100640" is a regular file with 0640.
  publish(Asset{});
  ASSERT_EQ(command({"--install-latest", game_.path().string()}, source()), 0) << out_;
  EXPECT_EQ(read_file(game_ / "lib/data.bin"), "data");
  EXPECT_EQ(fs::status(game_ / "lib/data.bin").permissions(), fs::perms(0640));
  EXPECT_EQ(fs::status(game_ / "tarvelo_game").permissions(), fs::perms(0755));
}

TEST_F(UpdaterRun, RefusedDownloadsLeaveTheFolderAsItWas) {
  const std::string real = archive();
  // Publishing gives short.zip its own matching digest, while the case below claims the full
  // archive's size. Only the length is wrong, which is why the message is "incomplete" and not
  // "damaged".
  server_->put("short.zip", real.substr(0, real.size() / 2));
  server_->put("sum-upper", "  " + tarvelo::update::sha256_file(server_->folder() / "release.zip"));
  const std::string damaged = "The download is damaged (its SHA-256 does not match)";
  const std::string unchecked = "The download cannot be checked (the release gives no SHA-256)";
  struct Case {
    Asset asset;
    std::string file;
    std::string message;
    std::string detail;
  };
  // A well-formed digest that does not match means damage, but a malformed one such as "abc"
  // counts as none at all. The same goes for a checksum file that cannot be fetched. A size of 100
  // ends the download once more bytes than that arrive.
  const Case cases[] = {
      {asset_with("", std::string(64, '0')), "release.zip", damaged, ""},
      {asset_with(std::to_string(real.size()), "-", "/sum-upper"), "release.zip", unchecked,
       ""},  // a body beginning with a blank names no digest
      {asset_with("", "-"), "release.zip", unchecked, ""},
      {asset_with("", "-", "/no-such-sum"), "release.zip", unchecked, ""},
      {asset_with("", "abc"), "release.zip", unchecked, ""},
      {asset_with(std::to_string(real.size()), ""), "short.zip", "The download is incomplete", ""},
      {asset_with("100", ""), "release.zip", "The download failed",
       "the download is larger than the release says"},
  };
  // Taken once for all cases, so a change made by any of them would also show in those after it.
  const auto before = snapshot(game_.path());
  for (const Case& c : cases) {
    publish(c.asset, c.file, "v0.12.0", R"(, "/sum-upper": {"file": "sum-upper"})");
    const auto s = update(source());
    EXPECT_EQ(s.state, UpdateState::failed) << c.message;
    EXPECT_EQ(s.message, c.message);
    EXPECT_EQ(s.detail, c.detail);
    EXPECT_TRUE(s.release.has_value());  // the offer stays for "Try again"
    EXPECT_EQ(snapshot(game_.path()), before) << c.message;
    // is_empty throws if the folder does not exist, so this also requires that the worker made the
    // folder and then removed its file.
    EXPECT_TRUE(fs::is_empty(downloads_)) << c.message;
  }
}

TEST_F(UpdaterRun, ArchivesThatWouldWriteOutsideTheFolderAreRefusedNamingTheEntry) {
  // In the first three cases this valid entry stands before the bad one. The unchanged folder
  // therefore shows that the entries are checked before the first is written.
  const std::string menu = R"({"name": "tarvelo_game", "data": "evil menu", "mode": "100755"})";
  // Mode "120777" marks a symbolic link, with its target as the data. In the last case
  // tarvelo_game.new is refused because the install uses that name itself while it replaces
  // tarvelo_game.
  const std::pair<std::string, std::string> cases[] = {
      {"[" + menu + R"(, {"name": "../outside", "data": "x"}])",
       "a path outside the folder in the archive: ../outside"},
      {"[" + menu + R"(, {"name": "/tmp/outside", "data": "x"}])",
       "a path outside the folder in the archive: /tmp/outside"},
      {"[" + menu + R"(, {"name": "lib", "data": "/etc", "mode": "120777"}])", "a link in the archive: lib"},
      {R"([{"name": "tarvelo_game.new", "data": "x"}, )" + menu + "]",
       "a name the install gives another entry's files in the archive: tarvelo_game.new"},
  };
  const auto before = snapshot(game_.path());
  for (const auto& [spec, detail] : cases) {
    ASSERT_TRUE(make_zip(server_->folder() / "bad.zip", spec));
    // The asset carries this archive's real size and digest, so the download passes and the
    // refusal comes from its entries.
    publish(Asset{}, "bad.zip");
    const auto s = update(source());
    EXPECT_EQ(s.state, UpdateState::failed) << detail;
    EXPECT_EQ(s.message, "The update could not be installed");
    EXPECT_EQ(s.detail, detail);
    EXPECT_EQ(snapshot(game_.path()), before) << detail;
    // From the game folder "../outside" would land in its parent, which the snapshot does not
    // cover.
    EXPECT_FALSE(fs::exists(game_.path().parent_path() / "outside")) << detail;
    fs::remove_all(downloads_);  // a refused archive stays in the download folder
  }
}

TEST_F(UpdaterRun, ChecksumAssetInCapitalsIsAcceptedAndACancelledDownloadReturnsToTheOffer) {
  server_->put("sum", tarvelo::update::sha256_file(server_->folder() / "release.zip") + "  Tarvelo.zip\n");
  std::string upper = read_file(server_->folder() / "sum");
  // The whole line is put in capitals, file name included. The install still succeeds, so the
  // digest is the first word, compared without regard to case, and the name after it need not
  // match the asset.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  server_->put("sum", upper);
  publish(asset_with("", "-", "/sum"), "release.zip", "v0.12.0", R"(, "/sum": {"file": "sum"})");
  const auto installed = update(source());
  EXPECT_EQ(installed.state, UpdateState::installed) << installed.message << ": " << installed.detail;
  EXPECT_EQ(read_file(game_ / "tarvelo_game"), "new menu");

  Asset big;
  big.path = "/slow.zip";
  publish(big, "big.zip", "v0.12.0", R"(, "/slow.zip": {"file": "big.zip", "chunk": 65536, "delay": 0.05})");
  // Cancelling at 1 MiB of about 20 leaves the offer open with no message, since a cancel is no
  // failure. The count of received bytes stays readable, and the partial file is gone.
  const auto cancelled = update(source(), 1048576);
  EXPECT_EQ(cancelled.state, UpdateState::available);
  EXPECT_EQ(cancelled.message, "");
  EXPECT_EQ(cancelled.detail, "");
  EXPECT_GE(cancelled.received, 1048576u);
  EXPECT_TRUE(fs::is_empty(downloads_));
}

TEST_F(UpdaterRun, DownloadsOnlyIntoAFolderOfItsOwn) {
  publish(Asset{});
  TempDir elsewhere("tarvelo-elsewhere");
  // The link leads to a real, writable folder, so the refusal is due to the link and not to a
  // failed write.
  fs::create_directory_symlink(elsewhere.path(), downloads_);
  const auto linked = update(source());
  EXPECT_EQ(linked.message, "The download failed");
  EXPECT_EQ(linked.detail, "cannot write " + (downloads_ / "Tarvelo-linux-x64-0.12.0.zip").string());
  EXPECT_TRUE(fs::is_empty(elsewhere.path()));

  // This removes the link and not the folder it leads to, freeing the path for the plain file of
  // the second case.
  fs::remove(downloads_);
  write_file(downloads_, "a file where the folder should be");
  EXPECT_EQ(update(source()).message, "The download failed");
}

TEST_F(UpdaterRun, EndingTheUpdaterEndsAStalledCheck) {
  // The answer is 21 bytes long and is sent one byte at a time with a delay of 20, so the check
  // cannot finish within this test.
  server_->set_routes(R"({"/stalled": {"body": "{\"tag_name\":\"v1.0.0\"}", "chunk": 1, "delay": 20}})");
  const auto started = std::chrono::steady_clock::now();
  {
    Updater updater([s = source(true, "/stalled")] { return s; });
    updater.start_check("0.11.0");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(updater.busy());
  }
  // The limit includes the 300 ms of waiting above. A destructor that let the transfer run to its
  // end would go past it.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
}

TEST_F(UpdaterRun, StartsAreDroppedWhileBusyOrWithoutARelease) {
  publish(Asset{});
  Updater updater([s = source()] { return s; });
  updater.start_install(game_.path(), downloads_, list_);  // no release held yet
  EXPECT_EQ(updater.state().state, UpdateState::idle);
  updater.start_check("0.11.0");
  // Had this check replaced the first, the state would be up_to_date, because v0.12.0 is older
  // than 0.99.0.
  updater.start_check("0.99.0");  // dropped: the first check runs
  updater.join_worker();
  EXPECT_EQ(updater.state().state, UpdateState::available);
  // The offered tag equals this version, so the state changes to up_to_date, but the release that
  // was read stays available in the state.
  updater.start_check("0.12.0");
  updater.join_worker();
  const auto s = updater.state();
  EXPECT_EQ(s.state, UpdateState::up_to_date);
  ASSERT_TRUE(s.release.has_value());
  EXPECT_EQ(s.release->tag, "v0.12.0");
}

}  // namespace
