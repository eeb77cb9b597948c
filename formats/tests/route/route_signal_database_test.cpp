// The route signal database: reading units, finding the file, pairing units with signal items.

#include <gtest/gtest.h>

#include <string>

#include "route_content.h"
#include "tarvelo/formats/route/route_signal_database.h"
#include "test_files.h"

namespace tarvelo::formats {
namespace {

TEST(RouteSignalDatabase, ReadsUnits) {
  const RouteSignalDatabase db = parse_route_signal_database(testing::read_fixture("signal/demo.rtsdb"));
  EXPECT_EQ(db.error, "");
  ASSERT_EQ(db.units.size(), 3u);
  const SignalUnit& a = db.units[0];
  EXPECT_EQ(a.tile_x, 10);
  EXPECT_EQ(a.tile_z, -4);
  EXPECT_EQ(a.x, 100.5);
  EXPECT_EQ(a.y, 12.25);
  EXPECT_EQ(a.z, -300.0);
  EXPECT_EQ(a.num_sig_items, 2u);
  EXPECT_EQ(a.name, "Signal 12");
  EXPECT_EQ(a.unit_flags, 31u);
  EXPECT_EQ(a.default_aspect, "Stop_And_Proceed");
  // Four position values leave the position at zero; quoted brackets are not counted.
  const SignalUnit& b = db.units[1];
  EXPECT_EQ(b.tile_x, 0);
  EXPECT_EQ(b.x, 0.0);
  EXPECT_EQ(b.name, "bracket ) inside");
  EXPECT_EQ(b.unit_flags, 16u);
  EXPECT_EQ(db.units[2].num_sig_items, 7u);
  EXPECT_EQ(db.units[2].name, "Plain");

  const RouteSignalDatabase utf16 =
      parse_route_signal_database(testing::utf16_copy(testing::fixture_path("signal/demo.rtsdb")));
  ASSERT_EQ(utf16.units.size(), 3u);
  EXPECT_EQ(utf16.units[0].name, "Signal 12");

  EXPECT_EQ(parse_route_signal_database("\xFF\xFE\x41").error, "UTF-16LE file has an odd byte count.");
  for (const std::string text :
       {"", "S", "SignalUnits", "SignalUnits (", "SignalUnits ( SignalUnit ( Name ( x",
        "Tr_Other ( SignalUnit ( Name ( x ) ) )"}) {
    SCOPED_TRACE(text);
    const RouteSignalDatabase db2 = parse_route_signal_database(text);
    EXPECT_EQ(db2.error, "");
    EXPECT_LE(db2.units.size(), 1u);
  }
}

TEST(RouteSignalDatabase, FindsTheFile) {
  const auto root = testing::scratch_root();
  const auto route = root / "ROUTES" / "Demo";
  const std::string unit = "SignalUnits ( SignalUnit ( Name ( ";
  testing::write_file(route / "demo.trk", "Tr_RouteFile ( RouteID ( demo2 ) )");
  testing::write_file(route / "Demo.RTSDB", unit + "listed ) ) )");
  testing::write_file(route / ".rtsdb", unit + "too short ) ) )");
  std::filesystem::create_directories(route / "dir.rtsdb");
  auto vfs = testing::mount_root(root);
  // No demo2.rtsdb: the first .rtsdb file of the listing is read.
  RouteSignalDatabase db = load_route_signal_database(*vfs, testing::vpath("routes/demo"));
  EXPECT_EQ(db.error, "");
  ASSERT_EQ(db.units.size(), 1u);
  EXPECT_EQ(db.units[0].name, "listed");

  testing::write_file(route / "demo2.rtsdb", unit + "named ) ) )");
  vfs = testing::mount_root(root);
  db = load_route_signal_database(*vfs, testing::vpath("routes/demo"));
  ASSERT_EQ(db.units.size(), 1u);
  EXPECT_EQ(db.units[0].name, "named");

  // Without a route file the folder is still searched; without any file there is no error.
  std::filesystem::remove(route / "demo.trk");
  std::filesystem::remove(route / "demo2.rtsdb");
  vfs = testing::mount_root(root);
  EXPECT_EQ(load_route_signal_database(*vfs, testing::vpath("routes/demo")).units.size(), 1u);
  const RouteSignalDatabase none = load_route_signal_database(*vfs, testing::vpath("routes/other"));
  EXPECT_EQ(none.error, "");
  EXPECT_TRUE(none.units.empty());
}

TrackItem signal_item(std::int32_t tx, std::int32_t tz, float x, float y, float z) {
  TrackItem it;
  it.kind = TrackItemKind::Signal;
  it.has_position = true;
  it.tile_x = tx;
  it.tile_z = tz;
  it.x = x;
  it.y = y;
  it.z = z;
  return it;
}

SignalUnit unit_at(const char* name, std::int32_t tx, std::int32_t tz, double x, double y, double z) {
  SignalUnit u;
  u.name = name;
  u.tile_x = tx;
  u.tile_z = tz;
  u.x = x;
  u.y = y;
  u.z = z;
  return u;
}

TEST(RouteSignalDatabase, PairsUnitsWithItems) {
  TrackDatabase tdb;
  tdb.items.push_back(TrackItem{});                   // 0: empty slot
  tdb.items.push_back(signal_item(1, 1, 10, 0, 10));  // 1
  tdb.items.push_back(signal_item(1, 1, 50, 0, 50));  // 2
  TrackItem speed = signal_item(1, 1, 10, 0, 10);
  speed.kind = TrackItemKind::SpeedPost;
  tdb.items.push_back(speed);                           // 3: not a signal
  tdb.items.push_back(signal_item(11, 0, 0.1f, 0, 5));  // 4
  RouteSignalDatabase db;
  db.units.push_back(unit_at("near", 1, 1, 50.25, 0, 50));   // 0: 0.25 m from item 2
  db.units.push_back(unit_at("exact", 1, 1, 10.15, 0, 10));  // 1: 0.15 m from item 1
  db.units.push_back(unit_at("", 1, 1, 10, 0, 10));          // 2: no name
  db.units.push_back(unit_at("edge", 10, 0, 2047.9, 0, 5));  // 3: across the tile edge from item 4

  EXPECT_EQ(match_signal_units(tdb, db, 0.1), (std::map<std::uint32_t, std::uint32_t>{{1, 1}}));
  EXPECT_EQ(match_signal_units(tdb, db, 30.0),
            (std::map<std::uint32_t, std::uint32_t>{{1, 1}, {2, 0}, {4, 3}}));

  // Per item: the first unit at its place, names not looked at, one unit for several items.
  tdb.items.push_back(signal_item(1, 1, 10.1f, 0, 10));  // 5
  EXPECT_EQ(signal_unit_indices(tdb.items, db), (std::vector<std::int32_t>{-1, 1, -1, -1, -1, 1}));
  db.units.erase(db.units.begin() + 1);
  EXPECT_EQ(signal_unit_indices(tdb.items, db), (std::vector<std::int32_t>{-1, 1, -1, -1, -1, 1}));
}

TEST(RouteSignalDatabase, EqualDistancesGoToTheLowerUnit) {
  TrackDatabase tdb;
  tdb.items.push_back(signal_item(0, 0, 0, 0, 0));
  tdb.items.push_back(signal_item(0, 0, 0, 0, 5));
  RouteSignalDatabase db;
  db.units.push_back(unit_at("a", 0, 0, 1, 0, 0));
  db.units.push_back(unit_at("b", 0, 0, -1, 0, 0));
  // Both are 1 m from item 0: unit 0 takes it; unit 1 then takes item 1, about 5.1 m away.
  EXPECT_EQ(match_signal_units(tdb, db, 10.0), (std::map<std::uint32_t, std::uint32_t>{{0, 0}, {1, 1}}));
  EXPECT_EQ(match_signal_units(tdb, db, 2.0), (std::map<std::uint32_t, std::uint32_t>{{0, 0}}));
}

TEST(RouteSignalDatabase, ARouteIdAboveTheRootIsNotJoined) {
  const auto root = testing::scratch_root();
  const auto route = root / "ROUTES" / "Demo";
  const std::string unit = "SignalUnits ( SignalUnit ( Name ( ";
  testing::write_file(route / "demo.trk", "Tr_RouteFile ( RouteID ( ../../../routes/demo/named ) )");
  testing::write_file(route / "named.rtsdb", unit + "named ) ) )");
  testing::write_file(route / "a.rtsdb", unit + "listed ) ) )");
  const auto vfs = testing::mount_root(root);
  // The id would climb out of the root: the folder is searched instead.
  const RouteSignalDatabase db = load_route_signal_database(*vfs, testing::vpath("routes/demo"));
  ASSERT_EQ(db.units.size(), 1u);
  EXPECT_EQ(db.units[0].name, "listed");
}

}  // namespace
}  // namespace tarvelo::formats
