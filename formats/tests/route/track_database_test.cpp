/*
 * Exercises the reader of track databases, from finding the .tdb of a route to the nodes and items
 * parsed out of it. Part of the tests read the shared fixture route, and the others feed small
 * texts built by db_text() or files written to a scratch directory. Nodes and items are stored at
 * the index they give themselves, so the sizes checked here are the highest accepted index plus
 * one, gaps included. Damaged records are expected to be dropped or zeroed without failing the
 * whole file.
 */
#include "tarvelo/formats/route/track_database.h"

#include "route_content.h"

#include <gtest/gtest.h>

namespace f = tarvelo::formats;
using namespace tarvelo::formats::testing;

namespace {

// The 9 after each table name is a stated count that matches none of the texts passed in. The
// tables still come out as long as their records need, so the count must not size them.
std::string db_text(std::string_view nodes, std::string_view items = "") {
  return "SIMISA@@@@@@@@@@JINX0T0t______\r\n\r\nTrackDB ( TrackNodes ( 9 " + std::string(nodes) +
         " ) TrItemTable ( 9 " + std::string(items) + " ) )";
}

}  // namespace

TEST(TrackDatabase, FixtureDatabase) {
  const auto vfs = mount_root(content_fixture_root());
  const f::TrackDatabase db = f::find_track_db(*vfs, vpath("ROUTES/Demo"));
  ASSERT_EQ(db.error, "");
  EXPECT_EQ(db.serial, 42u);
  // Seven entries means the highest index kept is 6. Unused slots stay in the vector, and node()
  // returns null for them as it does past the end.
  ASSERT_EQ(db.nodes.size(), 7u);  // 4294967295 is refused, node 0 dropped
  EXPECT_EQ(db.node(0), nullptr);
  EXPECT_EQ(db.node(5), nullptr);  // a gap
  EXPECT_EQ(db.node(7), nullptr);

  const f::TrackNode* end = db.node(1);
  ASSERT_NE(end, nullptr);
  EXPECT_EQ(end->kind, f::kTrackEndNode);
  EXPECT_TRUE(end->has_uid);
  EXPECT_EQ(end->uid.world_tile_x, -1);
  EXPECT_EQ(end->uid.world_id, 7u);
  EXPECT_EQ(end->uid.tile_z, 2);
  EXPECT_FLOAT_EQ(end->uid.y, 20.25f);
  EXPECT_FLOAT_EQ(end->uid.ay, 0.5f);
  EXPECT_EQ(end->in_pins, 1u);
  EXPECT_EQ(end->out_pins, 0u);
  ASSERT_EQ(end->pins.size(), 1u);
  EXPECT_EQ(end->pins[0].node, 2u);
  EXPECT_EQ(end->pins[0].end, 1u);

  const f::TrackNode* vec = db.node(2);
  ASSERT_NE(vec, nullptr);
  EXPECT_EQ(vec->kind, f::kTrackVectorNode);
  ASSERT_EQ(vec->sections.size(), 2u);
  const f::TrackVectorSection& s = vec->sections[1];
  EXPECT_EQ(s.section, 101u);
  EXPECT_EQ(s.shape, 41u);
  EXPECT_EQ(s.world_tile_x, -1);
  EXPECT_EQ(s.world_id, 8u);
  EXPECT_EQ(s.flag1, 1u);
  EXPECT_EQ(s.flag2, 2u);
  EXPECT_EQ(s.tile_x, -1);
  EXPECT_EQ(s.tile_z, 2);
  EXPECT_FLOAT_EQ(s.x, 60.5f);
  EXPECT_FLOAT_EQ(s.ax, 0.01f);
  EXPECT_FLOAT_EQ(s.az, -0.25f);
  EXPECT_EQ(vec->item_refs, (std::vector<uint32_t>{0, 1}));
  EXPECT_EQ(vec->pins.size(), 2u);

  const f::TrackNode* junction = db.node(3);
  ASSERT_NE(junction, nullptr);
  EXPECT_EQ(junction->kind, f::kTrackJunctionNode);
  EXPECT_EQ(junction->shape, 41u);
  EXPECT_EQ(junction->first_value, 0u);
  EXPECT_EQ(junction->third_value, 5u);
  // The id is unsigned, so a negative one becomes 0 instead of wrapping to a huge value. Tile
  // coordinates are signed and keep their sign.
  EXPECT_EQ(junction->uid.world_id, 0u);  // negative in the file
  EXPECT_EQ(junction->uid.world_tile_x, -1);
  EXPECT_EQ(junction->pins.size(), 3u);
  EXPECT_EQ(junction->out_pins, 2u);

  EXPECT_EQ(db.node(4)->in_pins, 1u);  // TrPins ( 1 2 ): the word before ")" is dropped
  EXPECT_EQ(db.node(4)->out_pins, 0u);
  EXPECT_EQ(db.node(6)->pins.size(), 2u);  // one-line node

  ASSERT_EQ(db.items.size(), 5u);  // id 4000000000 is refused
  const f::TrackItem& signal = db.items[0];
  EXPECT_EQ(signal.kind, f::TrackItemKind::Signal);
  EXPECT_EQ(signal.block_name, "SignalItem");
  EXPECT_FLOAT_EQ(signal.distance, 25.5f);
  EXPECT_EQ(signal.sdata_flags, 2u);
  EXPECT_EQ(signal.signal_flags, 2u);
  EXPECT_EQ(signal.signal_direction, 1u);
  EXPECT_EQ(signal.name, "Home Signal");
  ASSERT_EQ(signal.signal_dirs.size(), 1u);
  EXPECT_EQ(signal.signal_dirs[0].junction_node, 3u);
  EXPECT_EQ(signal.signal_dirs[0].branch, 1u);
  EXPECT_TRUE(signal.has_position && signal.has_rdata && !signal.has_pdata);
  EXPECT_FLOAT_EQ(signal.y, 21.0f);

  const f::TrackItem& post = db.items[1];
  EXPECT_EQ(post.kind, f::TrackItemKind::SpeedPost);
  // With no RData the position comes from PData, which has no height, so y stays 0.
  EXPECT_TRUE(post.has_position && post.has_pdata && !post.has_rdata);
  EXPECT_FLOAT_EQ(post.x, 55.0f);
  EXPECT_FLOAT_EQ(post.z, -30.0f);
  EXPECT_EQ(post.y, 0.0f);
  const auto decoded = f::decode_speed_post(post);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->speed, 16.666668f);
  EXPECT_EQ(decoded->angle, 0.5f);

  const f::TrackItem& platform = db.items[2];
  EXPECT_EQ(platform.kind, f::TrackItemKind::Platform);
  EXPECT_EQ(platform.sdata_flags, 0xFFFFu);
  EXPECT_EQ(platform.name, "Main Platform");
  EXPECT_EQ(platform.station, "Demo");
  EXPECT_EQ(platform.platform_flags, 1u);
  EXPECT_EQ(platform.linked_item, 3u);
  EXPECT_EQ(platform.min_waiting_time, 30u);
  EXPECT_EQ(platform.passengers_waiting, 5u);
  EXPECT_FLOAT_EQ(platform.x, 7.0f);  // RData after PData takes the position
  EXPECT_FLOAT_EQ(platform.y, 8.0f);
  // The PData values keep fields of their own, so they can still be read after RData has set the
  // position.
  EXPECT_FLOAT_EQ(platform.pdata_x, 1.0f);

  EXPECT_EQ(db.items[3].kind, f::TrackItemKind::Other);
  EXPECT_EQ(db.items[3].block_name, "TurntableItem");
  EXPECT_EQ(db.items[3].linked_item, 0xFFFFFFFFu);
  EXPECT_EQ(db.items[4].kind, f::TrackItemKind::CarSpawner);

  // The UTF-16LE copy reads the same.
  const std::string utf16 = utf16_copy(content_fixture_root() / "ROUTES/Demo/Demo.tdb");
  // This compares the whole database, so a field that only one of the encodings fills would show
  // up here.
  EXPECT_EQ(f::parse_track_db(utf16), db);
}

// Each database holds one node with an index of its own, so the node that is found tells which
// file was read.
TEST(TrackDatabase, FindingTheFileAndItsErrors) {
  const auto root = scratch_root();
  // Both files in Foo qualify by extension. The one named after the directory must win, whatever
  // the case of its letters, although bar.tdb sorts first.
  write_file(root / "ROUTES/Foo/foo.TDB", db_text("TrackNode ( 1 TrEndNode ( ) )"));
  write_file(root / "ROUTES/Foo/bar.tdb", db_text("TrackNode ( 2 TrEndNode ( ) )"));
  // Writing inner.txt makes x.tdb a directory, which must not be taken for a database.
  // Main.Tdb.old must lose too, because .tdb has to end the name.
  write_file(root / "ROUTES/Main/x.tdb/inner.txt", "");
  write_file(root / "ROUTES/Main/Main.Tdb.old", db_text("TrackNode ( 3 TrEndNode ( ) )"));
  write_file(root / "ROUTES/Main/Main.Tdb", db_text("TrackNode ( 4 TrEndNode ( ) )"));
  write_file(root / "ROUTES/Main2/x.tdb/inner.txt", "");
  // No file here is named after the route, so the search falls back to another .tdb file.
  write_file(root / "ROUTES/Main2/Other.Tdb", db_text("TrackNode ( 5 TrEndNode ( ) )"));
  // TrackDBX begins like the wanted block, so this fails if names are matched by prefix.
  write_file(root / "ROUTES/NoDb/NoDb.tdb", "SIMISA@@@@@@@@@@JINX0T0t______\r\n\r\nTrackDBX ( )");
  const auto vfs = mount_root(root);
  EXPECT_NE(f::find_track_db(*vfs, vpath("ROUTES/Foo")).node(1), nullptr);
  EXPECT_NE(f::find_track_db(*vfs, vpath("ROUTES/Main")).node(4), nullptr);
  EXPECT_NE(f::find_track_db(*vfs, vpath("ROUTES/Main2")).node(5), nullptr);
  const f::TrackDatabase missing = f::find_track_db(*vfs, vpath("ROUTES/Nothing"));
  EXPECT_EQ(missing.error, "No .tdb in ROUTES/Nothing");
  const f::TrackDatabase no_db = f::find_track_db(*vfs, vpath("ROUTES/NoDb"));
  EXPECT_EQ(no_db.error, "No TrackDB block.");
  EXPECT_TRUE(no_db.nodes.empty());
  // The length is given explicitly: two bytes of byte order mark and one left over, which is half
  // a UTF-16 unit.
  EXPECT_EQ(f::parse_track_db(std::string("\xFF\xFE\x41", 3)).error, "UTF-16LE file has an odd byte count.");
}

TEST(TrackDatabase, SectionsPinsAndNumbers) {
  std::string sixteen = " 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16";
  std::string thirty_one = sixteen + " 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15";
  // The first word is the count and each section takes 16 values. With a count of 2, 31 values
  // give one whole section and 32 give two. A count of 1e12 is held down by the values present,
  // while -1 and 0.5 give none.
  const auto sections = [&](std::string values) {
    const auto db =
        f::parse_track_db(db_text("TrackNode ( 1 TrVectorNode ( TrVectorSections ( " + values + " ) ) )"));
    return db.node(1)->sections.size();
  };
  EXPECT_EQ(sections("2" + thirty_one), 1u);
  EXPECT_EQ(sections("2" + thirty_one + " 16"), 2u);
  EXPECT_EQ(sections("-1" + sixteen), 0u);
  EXPECT_EQ(sections("0.5" + sixteen), 0u);
  EXPECT_EQ(sections("1e12" + sixteen), 1u);

  // Indices that are negative or no number add no node, so the table ends at 5 and has six slots.
  // Node 1 shows that the out count survives when TrPin blocks follow it, unlike in node 2.
  const auto db = f::parse_track_db(
      db_text("TrackNode ( 1 TrPins ( 1 2 TrPin ( 2 0 ) TrPin ( 3 1 ) TrPin ( 4 0 ) ) ) "
              "TrackNode ( 2 TrPins ( 1 2 ) ) "
              "TrackNode ( 5 TrJunctionNode ( 0 41 5 ) UiD ( -3 4 -7 0 -3 4 1 2 3 0 0 0 ) ) "
              "TrackNode ( -1 TrEndNode ( ) ) TrackNode ( abc TrEndNode ( ) )",
              "SignalItem ( TrItemId ( 0 ) TrSignalType ( 1FFFFFFFF 1 0.0 ) ) "
              "SignalItem ( TrSignalType ( 2 1 0 ) ) "
              "SomethingItem ( TrItemId ( 3 ) ) "
              "SpeedPostItem ( TrItemId ( 4 ) SpeedpostTrItemData ( 2 60 ) SpeedpostTrItemData ( 0.5 ) "
              "TrItemRData ( 1 2 3 4 5 ) TrItemPData ( 9 9 9 9 ) )"));
  EXPECT_EQ(db.node(1)->in_pins, 1u);
  EXPECT_EQ(db.node(1)->out_pins, 2u);
  EXPECT_EQ(db.node(1)->pins.size(), 3u);
  EXPECT_EQ(db.node(2)->out_pins, 0u);
  EXPECT_EQ(db.nodes.size(), 6u);
  EXPECT_EQ(db.node(5)->uid.world_id, 0u);
  EXPECT_EQ(db.node(5)->uid.tile_x, -3);
  // node() hands out a pointer into the vector, not a copy, so it is valid only while the vector
  // is left alone.
  EXPECT_EQ(db.node(2), &db.nodes[2]);
  ASSERT_EQ(db.items.size(), 5u);
  // The flags are read as hexadecimal. 1FFFFFFFF needs 33 bits and becomes 0, not its low 32 bits.
  EXPECT_EQ(db.items[0].signal_flags, 0u);               // more than 32 bits
  EXPECT_EQ(db.items[1].kind, f::TrackItemKind::Empty);  // the item without an id was dropped
  EXPECT_EQ(db.items[3].kind, f::TrackItemKind::Other);
  // Values of repeated blocks are joined in file order: 2 60 and then 0.5.
  EXPECT_EQ(db.items[4].speedpost_values, (std::vector<float>{2, 60, 0.5f}));
  EXPECT_EQ(db.items[4].x, 1.0f);  // the RData position stays when PData follows
  EXPECT_EQ(db.items[4].tile_z, 5);
  EXPECT_EQ(db.items[4].pdata_x, 9.0f);
}

TEST(TrackDatabase, HugeIndicesAreRefused) {
  // One line must not be able to demand a vector of billions of records.
  const auto db = f::parse_track_db(
      db_text("TrackNode ( 2000000000 TrEndNode ( ) ) TrackNode ( 4294967295 TrEndNode ( ) ) "
              "TrackNode ( 3 TrEndNode ( ) ) TrackNode ( 1e30 TrEndNode ( ) )",
              "SignalItem ( TrItemId ( 3000000000 ) ) SignalItem ( TrItemId ( 2 ) )"));
  // A refused index costs its own record only. The file still counts as read, and nodes after the
  // refused one are kept.
  EXPECT_EQ(db.error, "");
  EXPECT_EQ(db.nodes.size(), 4u);
  EXPECT_NE(db.node(3), nullptr);
  EXPECT_EQ(db.items.size(), 3u);
  // The limit has a floor of 1024, so short texts can still use small indices such as 3, and a
  // fixed ceiling however large the argument.
  EXPECT_EQ(f::track_db_entry_limit(0), 1024u);
  EXPECT_EQ(f::track_db_entry_limit(size_t{1} << 40), f::kMaxTrackDbEntries);
}

TEST(TrackDatabase, TruncatedAndFlippedFilesStaySafe) {
  const std::string file = read_file(content_fixture_root() / "ROUTES/Demo/Demo.tdb");
  // Cutting every 7 bytes ends the text at many points inside words, numbers and blocks. Whatever
  // survives must still hold the rule that a node's index equals its slot.
  for (size_t cut = 0; cut < file.size(); cut += 7) {
    const auto db = f::parse_track_db(std::string_view(file).substr(0, cut));
    for (uint32_t i = 0; i < db.nodes.size(); ++i) {
      if (const auto* n = db.node(i)) {
        ASSERT_EQ(n->index, i);
      }
    }
  }
  std::string flipped = file;
  for (size_t i = 0; i < flipped.size(); i += 13) {
    // The damage adds up, since earlier flips are not undone: the third pass has bytes 0, 13 and
    // 26 changed. The result is ignored because returning at all is what is tested.
    flipped[i] = static_cast<char>(flipped[i] ^ 0x5A);
    (void)f::parse_track_db(flipped);
  }
}
