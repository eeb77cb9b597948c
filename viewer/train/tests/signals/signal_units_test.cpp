// The route's signal units for the DLLs: the per-item units over a hand-written track database and
// signal database, routes without or with an unreadable database, the lookup through a signal
// system, the build on the loading queue, and the demo route end to end.

#include "tarvelo/viewer/train/signals/signal_units.h"

#include "tarvelo/core/installation.h"
#include "tarvelo/core/vfs.h"
#include "tarvelo/demo/demo_root.h"
#include "tarvelo/formats/signals/signal_config.h"
#include "tarvelo/formats/signals/signal_script_file.h"
#include "tarvelo/simulation/signals/signal_system.h"
#include "tarvelo/simulation/track/track_network.h"

#include <tarvelo/test_support/files.h>
#include <tarvelo/test_support/temp_dir.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "held_tasks.h"

namespace tarvelo::viewer {
namespace {

constexpr std::uint32_t kNone = kNoSignalUnit;

// Items 0 and 4 stand at unit 1 (unit 2, at the same place, comes later), item 1 is a speed post
// there, item 2 lies 0.25 m from unit 0, item 3 has no place, item 5 stands at unit 3 on another
// tile.
const char* const kTrackDb =
    "SIMISA@@@@@@@@@@JINX0T0t______\r\n\r\n"
    "TrackDB (\r\n"
    "\tSerial ( 1 )\r\n"
    "\tTrackNodes ( 0 )\r\n"
    "\tTrItemTable ( 6\r\n"
    "\t\tSignalItem ( TrItemId ( 0 ) TrItemRData ( 10 0 10 1 1 ) )\r\n"
    "\t\tSpeedPostItem ( TrItemId ( 1 ) TrItemRData ( 10 0 10 1 1 ) )\r\n"
    "\t\tSignalItem ( TrItemId ( 2 ) TrItemRData ( 50 0 50 1 1 ) )\r\n"
    "\t\tSignalItem ( TrItemId ( 3 ) )\r\n"
    "\t\tSignalItem ( TrItemId ( 4 ) TrItemRData ( 10.1 0 10 1 1 ) )\r\n"
    "\t\tSignalItem ( TrItemId ( 5 ) TrItemRData ( 5.1 3.1 7.1 2 1 ) )\r\n"
    "\t)\r\n"
    ")\r\n";

// Units are counted from 0 in this order, and the tests name them by that index. Position puts the
// tile pair before x, y and z, while TrItemRData above puts it after. Home stands 0.15 m from item
// 0 and 0.05 m from item 4; Far, 0.25 m from item 2, is out of reach. UnitFlags is hexadecimal, so
// 1F reads back as 31.
const char* const kSignalDb =
    "SIMISA@@@@@@@@@@JINX0D0t______\r\n\r\n"
    "SignalUnits ( 4\r\n"
    "\tSignalUnit ( Position ( 1 1 50.25 0 50 ) NumSigItems ( 1 ) Name ( \"Far\" ) UnitFlags ( 0 ) )\r\n"
    "\tSignalUnit ( Position ( 1 1 10.15 0 10 ) NumSigItems ( 2 ) Name ( \"Home\" ) UnitFlags ( 1F ) )\r\n"
    "\tSignalUnit ( Position ( 1 1 10 0 10 ) NumSigItems ( 1 ) Name ( \"\" ) )\r\n"
    "\tSignalUnit ( Position ( 2 1 5 3 7 ) NumSigItems ( 1 ) Name ( \"Edge\" ) DefaultAspect ( Stop ) )\r\n"
    ")\r\n";

// Routes under ROUTES/: "Hand" with both databases, "Bare" without a signal database, "Odd" with
// one that cannot be converted.
class HandRoutes : public ::testing::Test {
 protected:
  // The files have to be on disk before the folder is mounted and indexed. The three routes share
  // one track database, so a single network, built from Hand, serves them all.
  void SetUp() override {
    for (const char* route : {"Hand", "Bare", "Odd"})
      test_support::write_file(dir_ / "ROUTES" / route / (std::string(route) + ".tdb"), kTrackDb);
    test_support::write_file(dir_ / "ROUTES" / "Hand" / "hand.trk", "Tr_RouteFile ( RouteID ( hand ) )");
    test_support::write_file(dir_ / "ROUTES" / "Hand" / "hand.rtsdb", kSignalDb);
    // FF FE is the UTF-16LE byte order mark; the one byte after it is half a code unit, which
    // makes the conversion fail with the odd byte count that the first test expects.
    test_support::write_file(dir_ / "ROUTES" / "Odd" / "odd.rtsdb", "\xFF\xFE\x41");
    vfs_ = std::make_shared<core::Vfs>();
    vfs_->mount_folder(dir_.path(), core::MountOptions{});
    vfs_->rebuild_index();
    const formats::TrackDatabase db =
        formats::parse_track_db(test_support::read_file(dir_ / "ROUTES/Hand/Hand.tdb"));
    // The expected tables below are written for six items. A fatal failure in SetUp keeps the test
    // body from running, so the tests can dereference network_ unchecked.
    ASSERT_EQ(db.items.size(), 6u);
    network_ = simulation::build_track_network(db, formats::TrackSections{});
    ASSERT_TRUE(network_);
  }

  // Dereferences the parsed path unchecked, so name has to form a valid path.
  static core::VirtualPath route(std::string_view name) {
    return *core::VirtualPath::parse("ROUTES/" + std::string(name));
  }

  // Declared first, so destroyed last: the folder object outlives the fixture's hold on the Vfs
  // mounted over it.
  test_support::TempDir dir_{"tarvelo-signal-units"};
  std::shared_ptr<core::Vfs> vfs_;
  std::unique_ptr<simulation::TrackNetwork> network_;
};

TEST_F(HandRoutes, EachSignalItemTakesTheFirstUnitAtItsPlace) {
  const std::shared_ptr<const SignalUnits> table = build_signal_units(*vfs_, route("Hand"), *network_);
  ASSERT_TRUE(table);
  EXPECT_EQ(table->error, "");
  ASSERT_EQ(table->units.size(), 4u);
  EXPECT_EQ(table->units[1].name, "Home");
  EXPECT_EQ(table->units[1].unit_flags, 31u);
  // The index is the track item, the value its unit. Item 0 takes unit 1 although unit 2 lies
  // exactly on it, because the first unit within reach wins, not the nearest. Item 4 shares unit
  // 1, so one unit may serve several items. Item 5 is 0.1 m off unit 3 on each axis and still
  // matches.
  EXPECT_EQ(table->item_units, (std::vector<std::uint32_t>{1, kNone, kNone, kNone, 1, 3}));

  // A missing signal database is no error, an unreadable one is told in error. Either way the
  // caller gets a table with one kNoSignalUnit entry per item, so item_units can be indexed
  // without asking whether the build worked.
  const struct {
    const char* route;
    const char* error;
  } without[] = {{"Bare", ""}, {"Odd", "UTF-16LE file has an odd byte count."}};
  for (const auto& w : without) {
    SCOPED_TRACE(w.route);
    const std::shared_ptr<const SignalUnits> none = build_signal_units(*vfs_, route(w.route), *network_);
    ASSERT_TRUE(none);
    EXPECT_EQ(none->error, w.error);
    EXPECT_TRUE(none->units.empty());
    EXPECT_EQ(none->item_units, std::vector<std::uint32_t>(6, kNone));
  }
}

TEST_F(HandRoutes, SignalUnitOfFollowsTheFirstHeadsItem) {
  const std::shared_ptr<const SignalUnits> table = build_signal_units(*vfs_, route("Hand"), *network_);
  simulation::SignalSystem signals(*network_, std::make_shared<formats::SignalConfig>(),
                                   std::make_shared<formats::SignalScriptFile>(), {});
  signals.heads.resize(3);
  signals.heads[0].track_item = 0;   // unit 1
  signals.heads[1].track_item = 2;   // no unit
  signals.heads[2].track_item = 99;  // beyond the items
  // Each list holds indices into heads, and the lookup goes from signal to first head, track item
  // and unit. {0} leads to item 0 and unit 1; {7} is past the three heads; {1, 0} gives -1 because
  // the second head is not tried when the first has no unit.
  for (const std::vector<std::uint32_t>& heads :
       std::vector<std::vector<std::uint32_t>>{{0}, {}, {7}, {1}, {2}, {1, 0}, {0, 1}}) {
    simulation::SignalObject object;
    object.heads = heads;
    signals.signals.push_back(object);
  }
  const std::int32_t expected[] = {1, -1, -1, -1, -1, -1, 1};
  for (std::uint64_t s = 0; s < std::size(expected); ++s)
    EXPECT_EQ(signal_unit_of(table.get(), &signals, s), expected[s]) << "signal " << s;
  EXPECT_EQ(signal_unit_of(table.get(), &signals, std::size(expected)), -1);
  // The largest index has to be refused as well; a range check that added one to it would wrap
  // round to 0.
  EXPECT_EQ(signal_unit_of(table.get(), &signals, ~0ull), -1);
  EXPECT_EQ(signal_unit_of(nullptr, &signals, 0), -1);
  EXPECT_EQ(signal_unit_of(table.get(), nullptr, 0), -1);

  for (const auto& [kind, kept] :
       {std::pair{formats::TrackItemKind::Signal, false}, std::pair{formats::TrackItemKind::SpeedPost, true},
        std::pair{formats::TrackItemKind::Platform, true}, std::pair{formats::TrackItemKind::Empty, true}}) {
    formats::TrackItem item;
    item.kind = kind;
    EXPECT_EQ(non_signal_item(item), kept) << static_cast<int>(kind);
  }
}

TEST_F(HandRoutes, TaskBuildsOnceAndIsPolledWithoutWaiting) {
  renderer::testing::HeldTasks tasks;
  SignalUnitsTask task;
  EXPECT_EQ(task.poll(), nullptr);
  // Without a Vfs the call leaves the task unstarted, so the next start can still take effect.
  task.start(tasks, nullptr, route("Hand"), *network_);
  EXPECT_FALSE(task.started());
  task.start(tasks, vfs_, route("Hand"), *network_);
  // A second start is ignored: one task is posted, and the four units found later are Hand's,
  // where Bare would have given none.
  task.start(tasks, vfs_, route("Bare"), *network_);
  EXPECT_TRUE(task.started());
  EXPECT_EQ(tasks.posted(), 1u);
  // HeldTasks keeps the build back until run_all(), so these polls have to return null at once;
  // one that waited would hang the test here.
  EXPECT_EQ(task.poll(), nullptr);
  EXPECT_EQ(task.poll(), nullptr);
  tasks.run_all();
  const SignalUnits* table = task.poll();
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->units.size(), 4u);
  EXPECT_EQ(task.poll(), table);
  EXPECT_EQ(task.result().get(), table);

  // A build dropped by its queue answers with the reason instead of throwing on the poll.
  SignalUnitsTask dropped;
  dropped.start(tasks, vfs_, route("Hand"), *network_);
  tasks.drop_next();
  const SignalUnits* broken = dropped.poll();
  ASSERT_NE(broken, nullptr);
  // rfind() with position 0 tests for a prefix: it gives 0 when the text starts with these words.
  EXPECT_EQ(broken->error.rfind("task failed: ", 0), 0u) << broken->error;
  EXPECT_TRUE(broken->units.empty());
}

TEST(SignalUnitsDemo, DemoRouteOnTheLoadingQueue) {
  static const demo::ScratchDemoRoot root("viewer_train_pose_tests");
  ASSERT_TRUE(root.ok());
  auto vfs = std::make_shared<core::Vfs>();
  core::mount_installation(*vfs, root.root(), core::read_vfs_config(root.root()));
  const core::VirtualPath demo = *core::VirtualPath::parse("ROUTES/Demo");
  std::string error;
  const auto network = simulation::load_track_network(*vfs, demo, &error);
  ASSERT_TRUE(network) << error;

  SignalUnitsTask task;
  task.start(vfs, demo, *network);
  const SignalUnits* table = nullptr;
  // The build runs while this thread polls, so the loop allows it up to 6000 waits of 10 ms, about
  // a minute, and ends at the first table.
  for (int i = 0; i < 6000 && !(table = task.poll()); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->error, "");
  ASSERT_EQ(table->units.size(), 3u);
  EXPECT_EQ(table->units.front().name, "Demo 1");
  // The demo's signal items are items 0, 4 and 5, one unit each in that order.
  std::vector<std::uint32_t> expected(network->database().items.size(), kNone);
  // The writes below reach index 5, so a shorter item table has to stop the test before them.
  ASSERT_GE(expected.size(), 6u);
  expected[0] = 0;
  expected[4] = 1;
  expected[5] = 2;
  EXPECT_EQ(table->item_units, expected);
}

}  // namespace
}  // namespace tarvelo::viewer
