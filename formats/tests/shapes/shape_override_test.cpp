/*
 * Takes shape overrides through their whole life: set_entry fills the list, write_shape_override
 * turns it into text, parse_prim_state_override reads that text back, and apply_shape_override
 * puts the entries into a model. The first tests compare entries after a round trip and feed the
 * reader damaged text, which must yield the usable entries without an error. The last one builds a
 * small model by hand and checks that changing one primitive state leaves another that shares its
 * vertex state alone.
 */
#include <tarvelo/formats/shapes/shape_override.h>

#include <gtest/gtest.h>

namespace tarvelo::formats {
namespace {

using Entry = ShapeOverride::Entry;

TEST(ShapeOverride, WritesAndReadsBack) {
  ShapeOverride o;
  o.set_entry(3, "wall.ace", -5, true);
  o.set_entry(1, "", -8, true);
  const std::string text = write_shape_override(o);
  // State 3 was set first but state 1 is written first, since set_entry keeps the list sorted. An
  // empty image name leaves out the Image block.
  EXPECT_EQ(text,
            "TarveloShapeOverride ( 1\n"
            "\tPrimState ( 1 LightMaterial ( -8 ) )\n"
            "\tPrimState ( 3 Image ( \"wall.ace\" ) LightMaterial ( -5 ) )\n"
            ")\n");
  EXPECT_EQ(parse_prim_state_override(text).entries, o.entries);
  // A UTF-8 byte order mark before the block must not hide its name.
  EXPECT_EQ(parse_prim_state_override("\xEF\xBB\xBF" + text).entries, o.entries);
}

TEST(ShapeOverride, QuotesInNamesReadBackAsWritten) {
  ShapeOverride o;
  // The name holds both a quote and the literal text %22. If quotes were written as %22 and the
  // percent sign left as it is, both would read back as quotes.
  o.set_entry(0, "odd\"name%22.ace", -5, true);
  EXPECT_EQ(o.entries[0].image, "odd\"name%22.ace");
  const ShapeOverride back = parse_prim_state_override(write_shape_override(o));
  ASSERT_EQ(back.entries.size(), 1u);
  EXPECT_EQ(back.entries[0], o.entries[0]);
}

TEST(ShapeOverride, ReadingSkipsWhatItCannotUse) {
  const ShapeOverride o = parse_prim_state_override(
      "TarveloShapeOverride ( 1\n"
      " PrimState ( 2 Image ( \"Textures\\Sub/Wall.ACE\" ) LightMaterial ( -5 ) )\n"
      " PrimState ( 4 )\n"                             // no light material: dropped
      " PrimState ( -1 LightMaterial ( -5 ) )\n"       // negative: skipped
      " PrimState ( x LightMaterial ( -5 ) )\n"        // not a number: skipped
      " PrimState ( LightMaterial ( -5 ) )\n"          // no value: skipped
      " PrimState ( 6.7 LightMaterial ( bright ) )\n"  // light material not a number: -5
      " PrimState ( 2 LightMaterial ( -8 ) )\n"        // a second entry for one state is kept
      " Other ( 9 )\n"
      "\tPrimState ( 5 LightMaterial ( -3 )");  // missing closing brackets: read as far as it goes
  // The reader keeps file order and duplicates, unlike set_entry. State 6.7 is cut to 6, and the
  // image name loses its folders and capitals.
  EXPECT_EQ(o.entries,
            (std::vector<Entry>{
                {2, "wall.ace", -5, true}, {6, "", -5, true}, {2, "", -8, true}, {5, "", -3, true}}));
  EXPECT_EQ(o.find_entry(2)->light_material, -5) << "the first entry of a state";
  EXPECT_EQ(o.find_entry(7), nullptr);
  // The override block counts only at the top level, not inside another block.
  EXPECT_TRUE(
      parse_prim_state_override("Outer ( TarveloShapeOverride ( 1 PrimState ( 1 LightMaterial ( 1 ) ) ) )")
          .entries.empty());
  EXPECT_TRUE(parse_prim_state_override("just words").entries.empty());
}

TEST(ShapeOverride, SetEntryKeepsOneSortedEntryPerState) {
  ShapeOverride o;
  // Disabling a state that has no entry adds nothing.
  o.set_entry(4, "x.ace", 1, false);
  EXPECT_TRUE(o.entries.empty());
  o.set_entry(7, "A\\B.ACE", 1, true);
  o.set_entry(2, "", 2, true);
  o.set_entry(5, "", 3, true);
  // A second call for state 7 replaces its entry, so the list stays at three.
  o.set_entry(7, "c/D.ace", 4, true);
  EXPECT_EQ(o.entries, (std::vector<Entry>{{2, "", 2, true}, {5, "", 3, true}, {7, "d.ace", 4, true}}));
  o.set_entry(5, "", 0, false);
  EXPECT_EQ(o.entries, (std::vector<Entry>{{2, "", 2, true}, {7, "d.ace", 4, true}}));
  EXPECT_EQ(lower_file_name("Textures\\Sub/Wall.ACE"), "wall.ace");
  EXPECT_EQ(lower_file_name("Plain"), "plain");
}

TEST(ShapeOverride, ApplyCopiesTheVertexState) {
  ShapeModel m;
  m.images = {"Textures\\Wall.ACE", "roof.ace"};
  m.textures = {{0, 0, 0}, {1, 0, 0}};
  m.vtx_states = {{0, 0, -8, 0}, {0, 0, -6, 0}};
  m.prim_states.resize(4);
  m.prim_states[0] = {0, 0, 1, 0, 0, 0, 0, 1};   // wall, shares vertex state 0 with state 1
  m.prim_states[1] = {0, 1, 1, 0, 0, 0, 0, 1};   // roof
  m.prim_states[2] = {0, 0, 0, 0, -1, 0, 0, 1};  // no texture, no vertex state
  m.prim_states[3] = {0, 1, 1, 0, 1, 0, 0, 1};
  EXPECT_EQ(m.prim_state_texture_name(0), "wall.ace");
  EXPECT_EQ(m.prim_state_texture_name(2), "");
  EXPECT_EQ(m.prim_state_texture_name(9), "");

  ShapeOverride o;
  // The list is filled directly because set_entry would merge the three entries for state 3 and
  // drop the disabled one.
  o.entries = {{0, "wall.ace", -5, true}, {1, "wall.ace", -5, true},   // image mismatch: skipped
               {2, "", -5, true},                                      // no vertex state: skipped
               {3, "", -5, false},                                     // disabled
               {8, "", -5, true},                                      // out of range
               {3, "", -7, true},         {3, "roof.ace", -2, true}};  // the last that applies wins
  const std::vector<int32_t> before = apply_shape_override(m, o);
  // One light material per primitive state, taken before any entry applies: state 3 reports -6,
  // not the -7 in between. State 2 has no vertex state and reports -5.
  EXPECT_EQ(before, (std::vector<int32_t>{-8, -8, -5, -6}));
  // Two to begin with, one for state 0 and two for state 3; the copy holding -7 stays in the list
  // although nothing points to it any more.
  ASSERT_EQ(m.vtx_states.size(), 5u) << "one new vertex state per applied entry";
  EXPECT_EQ(m.vtx_states[0].light_material, -8) << "state 1 still shares the old vertex state";
  EXPECT_EQ(m.prim_states[1].vtx_state, 0);
  EXPECT_EQ(m.vtx_states[static_cast<size_t>(m.prim_states[0].vtx_state)].light_material, -5);
  EXPECT_EQ(m.vtx_states[static_cast<size_t>(m.prim_states[3].vtx_state)].light_material, -2);
}

}  // namespace
}  // namespace tarvelo::formats
