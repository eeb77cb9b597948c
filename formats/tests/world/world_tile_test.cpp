/*
 * Checks the world tile parser on a fixture tile and on short bodies written in the tests. A tile
 * is read object by object: one that is damaged or incomplete is left out, in some cases with a
 * warning, and reading goes on with the next. An error text is kept for failures of the whole
 * file, such as a bad name, a missing file or binary content. The tests also cover reading only
 * chosen kinds, parsing one object from a cursor, and files that are cut or altered.
 */
#include "tarvelo/formats/world/world_tile.h"

#include "route/route_content.h"
#include "tarvelo/formats/text/text_cursor.h"

#include <gtest/gtest.h>

namespace f = tarvelo::formats;
using namespace tarvelo::formats::testing;

namespace {

// Returns the first object with this UiD, or null if there is none. The pointer leads into
// tile.objects, so the tile must outlive it and its object list must not change meanwhile.
const f::WorldObjectPlacement* by_uid(const f::WorldTile& tile, uint32_t uid) {
  for (const auto& o : tile.objects) {
    if (o.uid == uid) return &o;
  }
  return nullptr;
}

// Wraps the body in the text header and the Tr_Worldfile block, so a test needs to write only the
// objects. The fixed name puts each such tile at 0, 0. Without a value for only, objects of all
// kinds are read.
f::WorldTile parse(std::string_view body, std::optional<f::WorldObjectKinds> only = std::nullopt) {
  return f::parse_world_tile(
      "SIMISA@@@@@@@@@@JINX0w0t______\r\n\r\nTr_Worldfile ( " + std::string(body) + " )", "w+000000+000000.w",
      only);
}

}  // namespace

TEST(WorldTile, FixtureTile) {
  const auto vfs = mount_root(content_fixture_root());
  const f::WorldTile tile = f::load_world_tile(*vfs, vpath("ROUTES/Demo/WORLD/w-000001+000002.w"));
  ASSERT_EQ(tile.error, "");
  EXPECT_EQ(tile.tile_x, -1);
  EXPECT_EQ(tile.tile_z, 2);
  std::vector<uint32_t> uids;
  for (const auto& o : tile.objects) uids.push_back(o.uid);
  // 2 has no file name, 4 is dynamic track without sections, 15 has a short Position. The
  // objects after 4 and 15 are still read.
  EXPECT_EQ(uids, (std::vector<uint32_t>{1, 3, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 16}));
  // The object without a file name is left out silently; only the empty dynamic track and the
  // short Position are worth a warning.
  ASSERT_EQ(tile.warnings.size(), 2u);
  EXPECT_EQ(tile.warnings[0], "Dyntrack UiD 4: no track sections; object left out");
  EXPECT_EQ(tile.warnings[1], "Static UiD 15: field Position holds too few values; object left out");

  const auto* house = by_uid(tile, 1);
  EXPECT_EQ(house->kind, f::kWorldStatic);
  EXPECT_EQ(house->file_name, std::filesystem::path("house.s"));
  // The file's name supplies the tile coordinates, and each object gets a copy of them.
  EXPECT_EQ(house->tile_x, -1);
  EXPECT_EQ(house->x, 10.5);
  EXPECT_EQ(house->z, -20.25);
  EXPECT_EQ(house->rotation, (std::array<float, 4>{0, 0.707f, 0, 0.707f}));  // "bad" keeps 0
  EXPECT_EQ(house->static_flags, 0x00200100u);
  EXPECT_EQ(house->collide_flags, 3u);

  const auto* track = by_uid(tile, 3);
  EXPECT_EQ(track->kind, f::kWorldTrackObj);
  // Road and track items are kept in separate lists, and one object may have entries in both.
  EXPECT_EQ(track->road_items, (std::vector<uint32_t>{42}));
  EXPECT_EQ(track->track_items, (std::vector<uint32_t>{7}));

  const auto* signal = by_uid(tile, 5);
  EXPECT_EQ(signal->file_name, std::filesystem::path("signals/home signal.s"));
  EXPECT_EQ(signal->signal_sub_objects, 3u);
  ASSERT_EQ(signal->signal_units.size(), 2u);
  EXPECT_EQ(signal->signal_units[0].index, 0u);
  EXPECT_EQ(signal->signal_units[0].track_item, 15u);
  EXPECT_EQ(signal->signal_units[1].index, 1u);
  EXPECT_EQ(signal->signal_units[1].track_item, 16u);

  EXPECT_EQ(by_uid(tile, 6)->track_items, (std::vector<uint32_t>{1}));

  const auto* forest = by_uid(tile, 7);
  EXPECT_TRUE(forest->forest_valid);
  EXPECT_EQ(forest->population, 10000u);
  EXPECT_EQ(forest->tree_texture, "pine.ace");
  EXPECT_EQ(forest->area_width, 200.0f);
  EXPECT_EQ(forest->scale_max, 1.25f);
  EXPECT_EQ(forest->tree_height, 12.0f);
  const auto* thin = by_uid(tile, 8);
  EXPECT_EQ(thin->population, 12u);     // 12trees
  // The population and the default width are still filled in, so forest_valid has to be looked at
  // before a forest's values are used.
  EXPECT_FALSE(thin->forest_valid);     // no scale range
  EXPECT_EQ(thin->area_width, 100.0f);  // default

  const auto* transfer = by_uid(tile, 9);
  EXPECT_EQ(transfer->transfer_width, 12.0f);
  EXPECT_EQ(transfer->transfer_height, 8.5f);

  const auto* crossing = by_uid(tile, 10);
  EXPECT_EQ(crossing->crossing_parameters, (std::array<float, 2>{20, 40}));
  EXPECT_EQ(crossing->crash_probability, 0.25f);
  EXPECT_EQ(crossing->crossing_data, (std::array<uint32_t, 2>{1, 2}));
  EXPECT_EQ(crossing->crossing_timing, (std::array<float, 3>{30, 45, 2.5f}));
  EXPECT_EQ(crossing->road_items, (std::vector<uint32_t>{3, 4}));

  const auto* spawner = by_uid(tile, 11);
  EXPECT_EQ(spawner->kind, f::kWorldCarSpawner);
  EXPECT_TRUE(spawner->file_name.empty());
  EXPECT_EQ(spawner->car_frequency, 12.0f);
  EXPECT_EQ(spawner->car_average_speed, 15.5f);
  EXPECT_EQ(spawner->road_items, (std::vector<uint32_t>{42, 43}));
  EXPECT_TRUE(spawner->track_items.empty());
  EXPECT_EQ(by_uid(tile, 13)->kind, f::kWorldGantry);
  // Every kind of object the format has is in the fixture, each read as its own kind.
  const std::pair<uint32_t, f::WorldObjectKind> kinds[] = {
      {1, f::kWorldStatic},  {3, f::kWorldTrackObj}, {5, f::kWorldSignal},         {6, f::kWorldSpeedpost},
      {7, f::kWorldForest},  {9, f::kWorldTransfer}, {10, f::kWorldLevelCr},       {11, f::kWorldCarSpawner},
      {12, f::kWorldPickup}, {13, f::kWorldGantry},  {14, f::kWorldCollideObject},
  };
  // The UiD in the message tells which row of the table failed.
  for (const auto& [uid, kind] : kinds) EXPECT_EQ(by_uid(tile, uid)->kind, kind) << "UiD " << uid;
  EXPECT_EQ(by_uid(tile, 12)->file_name, std::filesystem::path("water.s"));
  EXPECT_EQ(by_uid(tile, 14)->y, 7.0);

  // The UTF-16LE copy reads the same.
  const f::WorldTile utf16 = f::parse_world_tile(
      utf16_copy(content_fixture_root() / "ROUTES/Demo/WORLD/w-000001+000002.w"), "w-000001+000002.w");
  // Compares the tiles as a whole. The same name has to be passed for both, since the coordinates
  // come from it.
  EXPECT_EQ(utf16, tile);
}

TEST(WorldTile, NamesAndErrors) {
  // A bad name is an error even when the content holds an object; here one digit is lacking in the
  // first group.
  EXPECT_EQ(f::parse_world_tile("Static ( FileName ( a.s ) Position ( 1 2 3 ) )", "w+00000+000000.w").error,
            "Invalid world tile filename.");
  const f::WorldTile bad = f::parse_world_tile("", "x-000001+000001.w");
  EXPECT_EQ(bad.error, "Invalid world tile filename.");
  EXPECT_TRUE(bad.objects.empty());
  const auto vfs = mount_root(content_fixture_root());
  EXPECT_EQ(f::load_world_tile(*vfs, vpath("ROUTES/Demo/WORLD/w+000009+000009.w")).error,
            "Not found: ROUTES/Demo/WORLD/w+000009+000009.w");
  // The length is passed explicitly: two bytes of UTF-16 mark and one stray byte. The name was
  // already parsed when the content failed, so the coordinates 3 and -4 are kept along with the
  // error.
  const f::WorldTile odd = f::parse_world_tile(std::string("\xFF\xFE\x41", 3), "w+000003-000004.w");
  EXPECT_EQ(odd.error, "UTF-16LE file has an odd byte count.");
  EXPECT_EQ(odd.tile_x, 3);
  EXPECT_EQ(odd.tile_z, -4);
  // The kind is passed as a plain number, so values outside the known range must give a name as
  // well.
  EXPECT_EQ(f::world_object_kind_name(13), "Unknown");
  EXPECT_EQ(f::world_object_kind_name(-1), "Unknown");
  EXPECT_EQ(f::world_object_kind_name(8), "LevelCr");
  // A binary tile is an error, not an empty tile.
  EXPECT_EQ(f::parse_world_tile("SIMISA@@@@@@@@@@JINX0w1b______\x01\x02\x03", "w+000000+000000.w").error,
            "binary SIMIS file; only text files can be read");
}

TEST(WorldTile, ObjectsAndFields) {
  // UiD 4 lies two unknown blocks deep and is still found. The word x after Static means that no
  // object opens there, and the TrackObj behind it is read as usual. In the last object the second
  // UiD of -3 cannot be used, so the 10 read before it stays.
  const f::WorldTile tile = parse(
      "Static ( UiD ( 1 ) Position ( 1 2 3 ) ) "                   // no file name
      "Static ( UiD ( 2 ) FileName ( a.s ) Position ( 1 x 3 ) ) "  // no usable position
      "CarSpawner ( UiD ( 3 ) Position ( 1 2 3 ) TrItemId ( 0 42 ) ) "
      "Outer ( Inner ( TrackObj ( UiD ( 4 ) FileName ( t.s ) Position ( 0 0 0 ) ) ) ) "
      "Static x TrackObj ( UiD ( 5 ) FileName ( t.s ) Position ( 0 0 0 ) Stray ) "
      "Signal ( UiD ( 6 ) FileName ( s.s ) Position ( 0 0 0 ) SignalUnits ( 1 SignalUnit ( 7 "
      "TrItemId ( 0 bad ) ) ) ) "
      "Forest ( UiD ( 7 ) Position ( 0 0 0 ) TreeTexture ( t.ace ) Population ( 5 ) "
      "TreeSize ( 1 1 ) ScaleRange ( nan 0 ) ) "
      "LevelCr ( UiD ( 8 ) FileName ( l.s ) Position ( 0 0 0 ) SignalSubObj ( ff ) ) "
      "Static ( UiD ( 9 ) FileName ( q.s ) Position ( 0 0 0 ) QDirection ( 1 2 ) ) "
      "Static ( UiD ( 10 ) FileName ( ok.s ) Position ( 0 0 0 ) UiD ( -3 ) )");
  std::vector<uint32_t> uids;
  for (const auto& o : tile.objects) uids.push_back(o.uid);
  EXPECT_EQ(uids, (std::vector<uint32_t>{3, 4, 5, 6, 7, 8, 10}));
  // For a car spawner, TrItemId ( 0 42 ) goes to the road items. The same form in a platform goes
  // to the track items, as the platform with UiD 24 further down shows, so the kind of object has
  // a say in it.
  EXPECT_EQ(by_uid(tile, 3)->road_items, (std::vector<uint32_t>{42}));
  ASSERT_EQ(by_uid(tile, 6)->signal_units.size(), 1u);
  EXPECT_EQ(by_uid(tile, 6)->signal_units[0].index, 7u);
  // The item number "bad" cannot be read, which leaves 0 but keeps the signal unit.
  EXPECT_EQ(by_uid(tile, 6)->signal_units[0].track_item, 0u);
  EXPECT_TRUE(by_uid(tile, 7)->forest_valid);          // NaN counts as non-zero
  EXPECT_EQ(by_uid(tile, 8)->signal_sub_objects, 0u);  // not read for level crossings
  // UiD 1 and 2 are dropped without a word; UiD 9, with two of the four QDirection values, is the
  // only one reported.
  ASSERT_EQ(tile.warnings.size(), 1u);
  EXPECT_EQ(tile.warnings[0], "Static UiD 9: field QDirection holds too few values; object left out");
}

// Objects of one kind read alone are those the whole read gives, and the objects after one passed
// over (nested blocks, brackets in quotes, a stray word) are still found.
TEST(WorldTile, ObjectsOfOneKind) {
  constexpr const char* kFixtureTile = "ROUTES/Demo/WORLD/w-000001+000002.w";
  // Each object is there to make passing over it hard: a bracket inside quotes must not count
  // towards the nesting, Extra has blocks without names, and UiD 4 and 6 are damaged and give
  // warnings.
  const std::string body =
      "Static ( UiD ( 1 ) FileName ( \"a ( b.s\" ) Position ( 1 2 3 ) Extra ( ( ) ( x ) ) ) "
      "TrackObj ( UiD ( 2 ) FileName ( t.s ) Position ( 0 0 0 ) ) "
      "Signal ( UiD ( 3 ) FileName ( s.s ) Position ( 0 0 0 ) SignalUnits ( 1 SignalUnit ( 7 "
      "TrItemId ( 0 5 ) ) ) ) "
      "Static ( UiD ( 4 ) FileName ( q.s ) Position ( 0 0 0 ) QDirection ( 1 2 ) ) "
      "Static x TrackObj ( UiD ( 5 ) FileName ( t.s ) Position ( 0 0 0 ) Stray ) "
      "Dyntrack ( UiD ( 6 ) Position ( 0 0 0 ) TrackSections ( TrackSection ( x ) ) ) "
      "TrackObj ( UiD ( 7 ) FileName ( t.s ) Position ( 1 1 1 ) )";
  const auto vfs = mount_root(content_fixture_root());
  const std::vector<f::WorldTile> tiles = {parse(body), f::load_world_tile(*vfs, vpath(kFixtureTile))};
  for (size_t t = 0; t < tiles.size(); ++t) {
    const f::WorldTile& whole = tiles[t];
    ASSERT_EQ(whole.error, "");
    // Walks the numeric range from kWorldStatic to kWorldPlatform, so a kind numbered outside it
    // would not be covered.
    for (int32_t k = f::kWorldStatic; k <= f::kWorldPlatform; ++k) {
      SCOPED_TRACE(std::string(f::world_object_kind_name(k)) + " in tile " + std::to_string(t));
      const auto kind = static_cast<f::WorldObjectKind>(k);
      const f::WorldTile alone =
          t == 0 ? parse(body, kind) : f::load_world_tile(*vfs, vpath(kFixtureTile), kind);
      // The expected objects are filtered from the whole read, so the two ways of reading are held
      // against each other and not against a list kept by hand.
      std::vector<f::WorldObjectPlacement> expected;
      for (const auto& o : whole.objects)
        if (o.kind == kind) expected.push_back(o);
      EXPECT_EQ(alone.objects, expected);
      // Warnings begin with the name of the kind, as in "Static UiD 4: ...", which is what sorts
      // them by kind here. A damaged object of a kind that was not asked for must give no warning.
      std::vector<std::string> warnings;
      for (const auto& w : whole.warnings)
        if (w.starts_with(std::string(f::world_object_kind_name(k)) + " ")) warnings.push_back(w);
      EXPECT_EQ(alone.warnings, warnings);
      EXPECT_EQ(alone.tile_x, whole.tile_x);
      EXPECT_EQ(alone.tile_z, whole.tile_z);
    }
  }
  // UiD 5 follows the stray "Static x", so it is found only if passing over that word does not
  // swallow the next object.
  std::vector<uint32_t> tracks;
  for (const auto& o : parse(body, f::kWorldTrackObj).objects) tracks.push_back(o.uid);
  EXPECT_EQ(tracks, (std::vector<uint32_t>{2, 5, 7}));
  // Two kinds at once: the objects and warnings of both, in file order.
  const f::WorldTile two = parse(body, f::WorldObjectKinds{f::kWorldTrackObj, f::kWorldDyntrack});
  std::vector<f::WorldObjectPlacement> expected;
  for (const auto& o : parse(body).objects)
    if (o.kind == f::kWorldTrackObj || o.kind == f::kWorldDyntrack) expected.push_back(o);
  EXPECT_EQ(two.objects, expected);
  // The damaged Static with UiD 4 is not mentioned because its kind was not asked for.
  EXPECT_EQ(two.warnings,
            (std::vector<std::string>{"Dyntrack UiD 6: track section damaged; object left out"}));
}

TEST(WorldTile, ParseOneObjectFromACursor) {
  // The text starts just behind the opening bracket of an object, where the parser expects the
  // cursor. The kind and the tile are not in the text and are passed in.
  const std::string text = "UiD ( 4 ) FileName ( a.s ) Position ( 1 2 3 ) ) Static";
  f::TextCursor cursor{text, 0};
  const auto object = f::parse_world_objects(cursor, {5, 6}, f::kWorldPickup);
  ASSERT_TRUE(object);
  EXPECT_EQ(object->kind, f::kWorldPickup);
  EXPECT_EQ(object->tile_x, 5);
  EXPECT_EQ(object->tile_z, 6);
  EXPECT_EQ(cursor.next_token(), "Static");  // up to and including the closing bracket
}

TEST(WorldTile, TruncatedAndFlippedFilesStaySafe) {
  const std::string file = read_file(content_fixture_root() / "ROUTES/Demo/WORLD/w-000001+000002.w");
  // The name differs from the fixture's own, which does no harm because only the UiDs and the
  // number of objects are compared.
  const auto full = f::parse_world_tile(file, "w+000000+000000.w");
  // Steps of 11 bytes keep the number of parses down while the cuts still fall at many places
  // within objects.
  for (size_t cut = 0; cut < file.size(); cut += 11) {
    // A cut file gives the first objects of the whole one, never others.
    const auto tile = f::parse_world_tile(std::string_view(file).substr(0, cut), "w+000000+000000.w");
    // Has to stop the test on failure, because the loop below uses the same index in both lists.
    ASSERT_LE(tile.objects.size(), full.objects.size());
    for (size_t i = 0; i < tile.objects.size(); ++i) {
      ASSERT_EQ(tile.objects[i].uid, full.objects[i].uid) << "cut at " << cut;
    }
  }
  std::string flipped = file;
  for (size_t i = 0; i < flipped.size(); i += 17) {
    // The changes pile up, as earlier bytes are not restored, so the file gets more damaged with
    // each pass. An opening bracket (0x28) becomes 0x01 and a closing one (0x29) becomes 0, which
    // breaks up the nesting.
    flipped[i] = static_cast<char>(flipped[i] ^ 0x29);
    (void)f::parse_world_tile(flipped, "w+000000+000000.w");
  }
}

// Dynamic track and platforms as a route editor writes them. Pieces of no length are kept and
// unused slots lay nothing; a Dyntrack with a piece that cannot be laid, or with nothing to lay,
// is reported and left out, and the objects after it are read.
TEST(WorldTile, DyntrackAndPlatformObjects) {
  // An unused slot has the largest 32-bit number, 4294967295, as its section number.
  const std::string empty_slot = " TrackSection ( SectionCurve ( 0 ) 4294967295 0 0 )";
  // A section is written as the curve flag in its own block, the section number, and two more
  // values, of which the warnings call the first the length of a straight and the second the
  // radius of a curve. Static objects 25 and 30 come after damaged or empty track, to show that
  // reading goes on.
  const f::WorldTile tile = parse(
      "Dyntrack ( UiD ( 20 ) TrackSections ( 5\r\n"
      " TrackSection ( SectionCurve ( 0 ) 40000 120 0 )\r\n"
      " TrackSection ( SectionCurve ( 1 ) 40001 -0.25 400 )\r\n"
      " TrackSection ( SectionCurve ( 1 ) 40002 0.3 600 )\r\n"
      " TrackSection ( SectionCurve ( 0 ) 4294967295 0 0 )\r\n"
      " TrackSection ( SectionCurve ( 0 ) 4294967295 0 0 ) )\r\n"
      " SectionIdx ( 30000 ) Elevation ( 0 ) CollideFlags ( 39 ) StaticFlags ( 00100000 )\r\n"
      " Position ( 10 20.5 -30 ) QDirection ( 0 0.5 0 0.8660254 ) VDbId ( 1 ) )\r\n"
      "Dyntrack ( UiD ( 21 ) TrackSections ( 5 ) SectionIdx ( 30001 ) Position ( 0 0 0 ) )\r\n"
      "Dyntrack ( UiD ( 22 ) TrackSections ( 5 TrackSection ( SectionCurve ( 0 ) 40003 nan 0 ) )"
      " Position ( 0 0 0 ) )\r\n"
      "Dyntrack ( UiD ( 23 ) TrackSections ( 5 TrackSection ( SectionCurve 0 40004 ) ) Position ( 0 0 0 ) "
      ")\r\n"
      "Platform ( UiD ( 24 ) PlatformData ( ffff0000 ) TrItemId ( 0 12 ) TrItemId ( 0 13 )"
      " PlatformName ( \"Up main\" ) Station ( \"Halt\" ) Position ( 1 2 3 ) QDirection ( 0 0 0 1 ) )\r\n"
      "Static ( UiD ( 25 ) FileName ( a.s ) Position ( 1 2 3 ) )\r\n"
      "Dyntrack ( UiD ( 26 ) TrackSections ( 5 TrackSection ( SectionCurve ( 0 ) 50004 0 5.19882e-43 )"
      " TrackSection ( SectionCurve ( 0 ) 40000 120 0 ) TrackSection ( SectionCurve ( 1 ) 50005 0 500 )" +
      empty_slot + empty_slot + " ) SectionIdx ( 30004 ) Position ( 4 5 6 ) )\r\n" +
      "Dyntrack ( UiD ( 27 ) TrackSections ( 5" + empty_slot + empty_slot + empty_slot + empty_slot +
      empty_slot + " ) Position ( 0 0 0 ) )\r\n" +
      "Dyntrack ( UiD ( 28 ) TrackSections ( 5 TrackSection ( SectionCurve ( 0 ) 40005 -3 0 ) ) "
      "Position ( 0 0 0 ) )\r\n"
      "Dyntrack ( UiD ( 29 ) TrackSections ( 5 TrackSection ( SectionCurve ( 0 ) 40006 10 0 ) "
      "TrackSection ( SectionCurve ( 1 ) 40007 0.2 inf ) ) Position ( 0 0 0 ) )\r\n"
      "Static ( UiD ( 30 ) FileName ( b.s ) Position ( 1 2 3 ) )");
  ASSERT_EQ(tile.error, "");
  std::vector<uint32_t> uids;
  for (const auto& o : tile.objects) uids.push_back(o.uid);
  EXPECT_EQ(uids, (std::vector<uint32_t>{20, 24, 25, 26, 30}));
  // One bad piece drops the whole object: UiD 29 is left out for the infinite radius of 40007
  // although 40006 is sound. UiD 27 has five slots, all unused, and is reported like UiD 21, which
  // has none.
  EXPECT_EQ(tile.warnings,
            (std::vector<std::string>{
                "Dyntrack UiD 21: no track sections; object left out",
                "Dyntrack UiD 22: track section 40003: straight of length nan; object left out",
                "Dyntrack UiD 23: track section damaged; object left out",
                "Dyntrack UiD 27: no track sections; object left out",
                "Dyntrack UiD 28: track section 40005: straight of length -3; object left out",
                "Dyntrack UiD 29: track section 40007: curve of radius inf; object left out"}));
  const f::WorldObjectPlacement* slots = by_uid(tile, 26);
  ASSERT_NE(slots, nullptr);
  // The straight 50004 and the curve 50005 have no length and are kept, whereas the negative
  // length in UiD 28 is refused. The radius of 50004 is below the smallest normal float and must
  // come through without becoming 0. The two unused slots leave no entry.
  EXPECT_EQ(slots->dynamic_sections,
            (std::vector<f::DynamicTrackSection>{
                {50004, 0, 0, 5.19882e-43f}, {40000, 0, 120, 0}, {50005, 1, 0, 500}}));
  const f::WorldObjectPlacement* dyn = by_uid(tile, 20);
  ASSERT_NE(dyn, nullptr);
  EXPECT_EQ(dyn->kind, f::kWorldDyntrack);
  EXPECT_EQ(f::world_object_kind_name(dyn->kind), "Dyntrack");
  EXPECT_EQ(dyn->section_index, 30000u);
  // The fields are the section number, the curve flag and the two values in file order, so 40001
  // -0.25 400 becomes 40001, 1, -0.25, 400. A negative value is allowed here because the piece is
  // a curve.
  EXPECT_EQ(dyn->dynamic_sections, (std::vector<f::DynamicTrackSection>{
                                       {40000, 0, 120, 0}, {40001, 1, -0.25f, 400}, {40002, 1, 0.3f, 600}}));
  EXPECT_EQ(dyn->x, 10);
  EXPECT_EQ(dyn->y, 20.5);
  EXPECT_EQ(dyn->z, -30);
  EXPECT_EQ(dyn->rotation, (std::array<float, 4>{0, 0.5f, 0, 0.8660254f}));
  // These flags are written in decimal, while PlatformData is read as hexadecimal: the text
  // ffff0000 gives 0xffff0000.
  EXPECT_EQ(dyn->collide_flags, 39u);
  const f::WorldObjectPlacement* platform = by_uid(tile, 24);
  ASSERT_NE(platform, nullptr);
  EXPECT_EQ(platform->kind, f::kWorldPlatform);
  EXPECT_EQ(f::world_object_kind_name(platform->kind), "Platform");
  EXPECT_EQ(platform->platform_data, 0xffff0000u);
  // Both TrItemId fields are kept, in file order; a second one adds to the list and does not
  // replace the first.
  EXPECT_EQ(platform->track_items, (std::vector<uint32_t>{12, 13}));
  EXPECT_EQ(platform->platform_name, "Up main");
  EXPECT_EQ(platform->station_name, "Halt");
}
