// The signal view's background load: the demo route's signals end to end, a configuration that
// does not load, a task that threw, light textures from the route's and the global folder, and
// the WORLD listing.

#include "tarvelo/viewer/scenes/signals/signal_view.h"

#include "tarvelo/core/installation.h"
#include "tarvelo/demo/demo_root.h"
#include "tarvelo/formats/textures/ace_reader.h"
#include "tarvelo/simulation/track/track_network.h"

#include <tarvelo/test_support/files.h>
#include <tarvelo/test_support/temp_dir.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <regex>
#include <set>
#include <sstream>
#include <stdexcept>

namespace tarvelo::viewer {
namespace {

namespace fs = std::filesystem;

// Each light texture is one case: a damaged route file, two names that differ only in case, a file
// that exists nowhere, a path that climbs out of the root, and a file found only in the global
// folder. Just "glow" and "only" may come through.
const std::string kSigcfg =
    "SIMISA@@@@@@@@@@JINX0h0t______\r\n"
    "LightTextures ( 6\r\n"
    "  LightTex ( \"Lamp\" \"lamp.ace\" 0 0 1 1 )\r\n"
    "  LightTex ( \"Glow\" \"small.ace\" 0 0 1 1 )\r\n"
    "  LightTex ( \"GLOW\" \"large.ace\" 0 0 1 1 )\r\n"
    "  LightTex ( \"Gone\" \"nowhere.ace\" 0 0 1 1 )\r\n"
    "  LightTex ( \"Out\" \"../../../../outside.ace\" 0 0 1 1 )\r\n"
    "  LightTex ( \"Only\" \"only.ace\" 0 0 1 1 )\r\n"
    ")\r\n"
    "SignalTypes ( 1\r\n"
    "  SignalType ( \"Plain\" SignalFnType ( NORMAL ) )\r\n"
    ")\r\n";

const std::string kTileHeader = "SIMISA@@@@@@@@@@JINX0w0t______\r\n\r\n";

// A tile with a single signal, so that a uid in the result tells which file it was read from.
std::string signal_tile(uint32_t uid) {
  return kTileHeader + "Tr_Worldfile ( Signal ( UiD ( " + std::to_string(uid) +
         " ) FileName ( s.s ) Position ( 1 2 3 ) SignalSubObj ( 00000001 ) ) )";
}

// Written once, at the first call, and shared by the tests of this program that ask for it, so
// they must only read from it.
const demo::ScratchDemoRoot& demo_root() {
  static const demo::ScratchDemoRoot root("viewer_signal_tests");
  EXPECT_TRUE(root.ok());
  return root;
}

std::shared_ptr<core::Vfs> mount_demo_root() {
  auto vfs = std::make_shared<core::Vfs>();
  core::mount_installation(*vfs, demo_root().root(), core::read_vfs_config(demo_root().root()));
  return vfs;
}

// The demo's ACE files of two different widths, written by the demo's own generator.
std::pair<fs::path, fs::path> two_ace_widths() {
  // The map is ordered by width, so the pair comes back with the narrowest file first and the
  // widest second. Of several files with one width, the first met is kept.
  std::map<uint32_t, fs::path> by_width;
  for (const auto& entry : fs::recursive_directory_iterator(demo_root().root())) {
    if (entry.path().extension() != ".ace") continue;
    const formats::AceDecodeResult decoded = formats::read_ace_file(entry.path());
    // Files that do not decode have no image and are passed over.
    if (decoded.image) by_width.emplace(decoded.image->width, entry.path());
  }
  EXPECT_GE(by_width.size(), 2u);
  return {by_width.begin()->second, by_width.rbegin()->second};
}

// The index is built here, so a test writes its files first and mounts afterwards.
std::shared_ptr<core::Vfs> mount(const fs::path& root) {
  auto vfs = std::make_shared<core::Vfs>();
  vfs->mount_folder(root, core::MountOptions{});
  vfs->rebuild_index();
  return vfs;
}

// For fixed texts only: the result is dereferenced without a check, so the text has to parse.
core::VirtualPath vpath(std::string_view text) { return *core::VirtualPath::parse(text); }

// Waiting alone is not enough, because the view takes the record from the task inside update. The
// step of 0 seconds does that without moving the signals' time on.
void wait_loaded(SignalView& view) {
  view.load_task.wait();
  view.update(0.0f, nullptr, {}, {});
}

TEST(SignalViewLoad, DemoRouteEndToEnd) {
  std::shared_ptr<core::Vfs> vfs = mount_demo_root();
  std::string error;
  const auto network = simulation::load_track_network(*vfs, vpath("ROUTES/Demo"), &error);
  ASSERT_TRUE(network) << error;
  SignalView view(vfs, vpath("ROUTES/Demo"), {}, *network);
  // This holds even if the task has already ended, since the status changes only when an update
  // takes the result.
  EXPECT_EQ(view.status, "loading signals...");
  ::testing::internal::CaptureStdout();
  wait_loaded(view);
  const std::string out = ::testing::internal::GetCapturedStdout();
  std::istringstream lines(out);
  std::string first;
  std::getline(lines, first);
  std::smatch m;
  // The script count is left open and only has to be at least 1; the object and head counts are
  // fixed.
  ASSERT_TRUE(std::regex_match(first, m, std::regex("signals: 3 objects, 3 heads, (\\d+) scripts"))) << out;
  EXPECT_GE(std::stoi(m[1]), 1);
  EXPECT_EQ(view.status, first);
  // rfind with position 0 tests for a prefix: what follows the summary line must be indented by
  // two spaces.
  for (std::string line; std::getline(lines, line);) EXPECT_EQ(line.rfind("  ", 0), 0u) << line;
  ASSERT_TRUE(view.system);
  EXPECT_EQ(view.object_index.size(), 3u);
  // Light textures are stored under lower-case names.
  EXPECT_EQ(view.loaded->light_textures.count("lamp"), 1u);
  EXPECT_FALSE(view.name_labels.empty());
  EXPECT_FALSE(view.object_name(0).empty()) << "the demo names its signal units";
  // An index past the last signal gives an empty name instead of failing.
  EXPECT_EQ(view.object_name(99), "");
}

TEST(SignalViewLoad, ConfigurationThatDoesNotLoad) {
  test_support::TempDir root("tarvelo-signals");
  // A UTF-16 byte order mark followed by one byte, which is half a character, so the file exists
  // but cannot be read as text.
  test_support::write_file(root / "ROUTES/T/sigcfg.dat", std::string("\xFF\xFE\x41", 3));
  // A good tile beside the bad configuration, to show that no signal objects are reported once the
  // configuration has failed.
  test_support::write_file(root / "ROUTES/T/WORLD/w+000000+000000.w", signal_tile(5));
  const auto vfs = mount(root.path());
  // The direct call supplies the error text expected from the view below, so the test does not
  // depend on its wording.
  const SignalView::Loaded direct = load_signal_view(*vfs, vpath("ROUTES/T"));
  EXPECT_FALSE(direct.error.empty());
  EXPECT_TRUE(direct.signal_objects.empty() && direct.light_textures.empty() && !direct.scripts);

  simulation::TrackNetwork network{formats::TrackDatabase{}, formats::TrackSections{}};
  SignalView view(vfs, vpath("ROUTES/T"), {}, network);
  ::testing::internal::CaptureStdout();
  wait_loaded(view);
  // A second frame after the failure. It must not print the message again, and its 0.1 s must not
  // collect in the accumulator, as there is no system to step.
  view.update(0.1f, nullptr, {}, {});
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "signals: " + direct.error + "\n");
  EXPECT_EQ(view.status, "signals: " + direct.error);
  EXPECT_FALSE(view.system);
  EXPECT_EQ(view.accumulator, 0.0);
}

TEST(SignalViewLoad, LightTexturesAndWorldListing) {
  const auto [small, large] = two_ace_widths();
  test_support::TempDir root("tarvelo-signals");
  test_support::write_file(root / "ROUTES/T/sigcfg.dat", kSigcfg);
  test_support::write_file(root / "ROUTES/T/TEXTURES/lamp.ace", "damaged");
  fs::create_directories(root / "GLOBAL/TEXTURES");
  fs::copy_file(small, root / "GLOBAL/TEXTURES/lamp.ace");
  fs::copy_file(small, root / "GLOBAL/TEXTURES/small.ace");
  fs::copy_file(small, root / "GLOBAL/TEXTURES/only.ace");
  fs::copy_file(large, root / "ROUTES/T/TEXTURES/large.ace");
  // From the route's TEXTURES folder three steps up reach the root and the fourth leaves it. The
  // file lies in the root itself, so a path merely stopped at the root would find it and "out"
  // would appear among the keys.
  fs::copy_file(large, root / "outside.ace");
  // The extension is matched without regard to case, so this tile counts.
  test_support::write_file(root / "ROUTES/T/WORLD/w+000000+000000.W", signal_tile(7));
  test_support::write_file(root / "ROUTES/T/WORLD/w+000001+000000.w", signal_tile(8));
  // A file with the right extension but no tile inside adds no signals and does not fail the load.
  test_support::write_file(root / "ROUTES/T/WORLD/junk.w", "not a tile");
  // Good content under another extension is not read.
  test_support::write_file(root / "ROUTES/T/WORLD/notes.txt", signal_tile(9));
  // The folder's own name ends in .w, and the tile lies one level too deep. Neither may be taken
  // for a tile of the route.
  test_support::write_file(root / "ROUTES/T/WORLD/sub.w/w+000002+000000.w", signal_tile(10));
  const auto vfs = mount(root.path());

  const SignalView::Loaded loaded = load_signal_view(*vfs, vpath("ROUTES/T"));
  ASSERT_EQ(loaded.error, "");
  std::vector<std::string> keys;
  for (const auto& [key, image] : loaded.light_textures) keys.push_back(key);
  // The damaged route file hides the good global one; the outside name is refused; a file only
  // in the global folder is found through "../../GLOBAL/TEXTURES", which stays inside the root.
  EXPECT_EQ(keys, (std::vector<std::string>{"glow", "only"}));
  // "Glow" and "GLOW" share one key. The first names the narrow file and the second the wide one,
  // so the width tells which entry was kept.
  EXPECT_EQ(loaded.light_textures.at("glow").width, formats::read_ace_file(large).image->width)
      << "the later wins";
  std::set<uint32_t> uids;
  for (const auto& o : loaded.signal_objects) uids.insert(o.uid);
  EXPECT_EQ(uids, (std::set<uint32_t>{7, 8}));

  // Set before the load begins, so the load has to notice it and come back without signals instead
  // of reading the tiles.
  std::atomic<bool> cancelled{true};
  EXPECT_TRUE(load_signal_view(*vfs, vpath("ROUTES/T"), &cancelled).signal_objects.empty());
}

TEST(SignalViewLoad, TheSignalsOfEveryTileInOrderAndNothingElse) {
  test_support::TempDir root("tarvelo-signals");
  test_support::write_file(root / "ROUTES/T/sigcfg.dat", kSigcfg);
  // The rest of a signal after its uid, closing the Signal block as well, so the text before it
  // must end inside an open UiD.
  const std::string signal = " ) FileName ( s.s ) Position ( 1 2 3 ) SignalSubObj ( 00000001 ) )";
  // The second Static has no file name and a position that is not a number. It stands between the
  // two signals, so reading must carry on past it to reach uid 4.
  test_support::write_file(
      root / "ROUTES/T/WORLD/w+000000+000000.w",
      kTileHeader + "Tr_Worldfile ( Static ( UiD ( 1 ) FileName ( h.s ) ) Signal ( UiD ( 3" + signal +
          " Static ( UiD ( 2 ) Position ( x ) ) Signal ( UiD ( 4" + signal + " )");
  test_support::write_file(root / "ROUTES/T/WORLD/w+000001+000000.w",
                           kTileHeader + "Tr_Worldfile ( Static ( UiD ( 6 ) FileName ( h.s ) ) )");
  test_support::write_file(root / "ROUTES/T/WORLD/w+000002+000000.w", signal_tile(5));
  const auto vfs = mount(root.path());

  const SignalView::Loaded loaded = load_signal_view(*vfs, vpath("ROUTES/T"));
  ASSERT_EQ(loaded.error, "");
  // A vector, not a set: the order counts here, and a signal read twice would show. Signals keep
  // their order within a tile, and the tiles follow by file name.
  std::vector<uint32_t> uids;
  for (const auto& o : loaded.signal_objects) {
    uids.push_back(o.uid);
    EXPECT_EQ(o.kind, formats::kWorldSignal);
    EXPECT_EQ(o.file_name, "s.s");
    EXPECT_EQ(o.signal_sub_objects, 1u);
  }
  EXPECT_EQ(uids, (std::vector<uint32_t>{3, 4, 5}));
}

// An exception stored with the task (memory running out) is the failed state, never rethrown
// into the frame.
TEST(SignalViewLoad, ALoadTaskThatThrewBecomesTheFailedState) {
  simulation::TrackNetwork network{formats::TrackDatabase{}, formats::TrackSections{}};
  SignalView view(std::make_shared<core::Vfs>(), vpath("ROUTES/T"), {}, network);
  // The view's own load ends first; only then is its future replaced by the failing one.
  view.load_task.wait();
  std::promise<SignalView::Loaded> failing;
  // The future is ready at once, and taking its value throws, as with a task that ended in an
  // exception.
  failing.set_exception(std::make_exception_ptr(std::runtime_error("out of memory")));
  view.load_task = failing.get_future();
  ::testing::internal::CaptureStdout();
  EXPECT_NO_THROW(view.update(0.05f, nullptr, {}, {}));
  // The failed future was used up by the first update, and a second get on it would throw again.
  // The single line of output shows that the failure is handled once.
  EXPECT_NO_THROW(view.update(0.05f, nullptr, {}, {}));
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "signals: task failed: out of memory\n");
  EXPECT_EQ(view.status, "signals: task failed: out of memory");
  EXPECT_FALSE(view.system);
  EXPECT_FALSE(view.loading());
}

}  // namespace
}  // namespace tarvelo::viewer
