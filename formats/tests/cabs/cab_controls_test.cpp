/*
 * Feeds short text bodies to the display and control parsers and compares the fields they fill
 * with literal values, then checks where copied controls land on a screen. Parser cases go through
 * block_of, which turns text into the block the parsers take. Copy cases build Display values by
 * hand and run apply_screen_copies on them in place, while full cab texts go through
 * parse_esd_interior, which has applied the copies by the time it returns. Positions matter
 * throughout, because link_to and parent_sub are indices into a screen's control list.
 */
#include "tarvelo/formats/cabs/cab_controls.h"

#include "cab_fixtures.h"

#include <gtest/gtest.h>

namespace tarvelo::formats {
namespace {

using Control = InteriorDetails::Control;
using Display = InteriorDetails::Display;

// parse_text_blocks hangs the named block under a root, so the block wanted is the first child. It
// is returned by value because root ends with this call, and at(0) throws if the text holds no
// block.
TextBlock block_of(const std::string& text) {
  TextBlock root;
  parse_text_blocks(text, root);
  return root.children.at(0);
}

Control control(const std::string& body) {
  return parse_interior_control(block_of("subobject ( " + body + " )"));
}
Display display(const std::string& body) { return parse_esd_display(block_of("display ( " + body + " )")); }

// The trailing space lets more blocks be appended directly. These three corners are what a display
// of type Screen needs for has_screen to be set.
const std::string corners = "TopLeft ( 0 1 0 ) TopRight ( 1 1 0 ) BottomRight ( 1 0 0 ) ";

TEST(CabDisplays, KindsFlagsAndStateNodes) {
  EXPECT_EQ(display("DisplayType ( Screen )").kind, 3);
  EXPECT_EQ(display("DisplayType ( Screen )").flags, 0x800u);
  // Without a DisplayType the kind is 0, yet a type bit is still set.
  EXPECT_EQ(display("").kind, 0);
  EXPECT_EQ(display("").flags, 0x200u);
  EXPECT_EQ(display("DisplayType ( arrow )").flags, 0x100u);
  // The bit of the type and the bits of the Flags words are combined with OR, and neither replaces
  // the other.
  EXPECT_EQ(display("DisplayType ( DISPLAY ) Flags ( DisplaySequence )").flags, 0x400u | 0x40000u);
  // Negative fade values are raised to 0.
  EXPECT_EQ(display("DisplayFade ( -1 0.5 )").display_fade, (std::array<float, 2>{0, 0.5f}));
  // The first value is a count that caps the names taken: 2 drops c, and 5 stops at the two names
  // present. A negative count gives no names here, whereas Textures treats -1 as no cap.
  EXPECT_EQ(display("StateNodes ( 2 a b c )").state_nodes, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(display("StateNodes ( 5 a b )").state_nodes, (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(display("StateNodes ( a )").state_nodes.empty());
  EXPECT_TRUE(display("StateNodes ( -2 a b )").state_nodes.empty());
}

TEST(CabDisplays, ScreensNeedThreeCornersAndReferenceScreensHaveNoControls) {
  // BottomRight is left out, so the screen is rejected and its controls are dropped. The subobject
  // count is still taken from the text.
  const Display no_corner = display(
      "DisplayType ( Screen ) DisplayScreen ( TopLeft ( 0 1 0 ) TopRight ( 1 1 0 ) "
      "SubObjects ( 1 SubObject ( Type ( bar ) ) ) )");
  EXPECT_FALSE(no_corner.screen.has_screen);
  EXPECT_TRUE(no_corner.screen.controls.empty());
  EXPECT_EQ(no_corner.screen.reference_screen, -1);
  EXPECT_EQ(no_corner.subobject_count, 1);

  // A valid ReferenceScreen index makes the parser discard both the screen's own controls and its
  // copy requests, even though the corners are complete.
  const Display reference = display("DisplayType ( Screen ) DisplayScreen ( " + corners +
                                    "ReferenceScreen ( 5 ) SubObjects ( 1 SubObject ( ) ) "
                                    "CopySubObjects ( ScreenID ( 1 ) ) ) )");
  EXPECT_TRUE(reference.screen.has_screen);
  EXPECT_EQ(reference.screen.reference_screen, 5);
  EXPECT_TRUE(reference.screen.controls.empty());
  EXPECT_TRUE(reference.screen.copies.empty());

  // The count 2 caps the stored controls at two of the three blocks, while subobject_count reports
  // all three. An empty ScreenID block is enough to keep a copy request, with -1 as its screen.
  const Display limited =
      display("DisplayType ( Screen ) DisplayScreen ( " + corners +
              "SubObjects ( 2 SubObject ( ) SubObject ( ) SubObject ( ) ) "
              "CopySubObjects ( StartFrom ( 1 ) ) CopySubObjects ( ScreenID ( ) NumObjects ( -3 ) ) )");
  EXPECT_EQ(limited.screen.controls.size(), 2u);
  EXPECT_EQ(limited.subobject_count, 3);
  ASSERT_EQ(limited.screen.copies.size(), 1u) << "a copy without screenid is ignored";
  EXPECT_EQ(limited.screen.copies[0].screen_id, -1);
  // NumObjects of -3 is raised to 0, which apply_screen_copies takes as everything from the start
  // position on.
  EXPECT_EQ(limited.screen.copies[0].object_count, 0u);
  EXPECT_EQ(limited.screen.copies[0].insert_before, -1);

  // Complete corners do not help a display of another type: has_screen stays false, but the
  // subobject is counted.
  const Display not_screen =
      display("DisplayType ( Arrow ) DisplayScreen ( " + corners + "SubObjects ( 1 SubObject ( ) ) )");
  EXPECT_FALSE(not_screen.screen.has_screen);
  EXPECT_EQ(not_screen.subobject_count, 1);
}

TEST(CabControls, TypesRangesShadersAndFlags) {
  const Control bar = control("Type ( BAR ) BarStyle ( V_Down )");
  EXPECT_EQ(bar.type, 4);
  EXPECT_EQ(bar.bar_style, 3u);
  EXPECT_EQ(bar.value_range, (std::array<float, 4>{0, 1, 0, 0}));
  // Equal range ends are spread by one, so 5 5 becomes 5 6 and the range is not empty. A link does
  // not read ValuesRange and keeps zeros.
  EXPECT_EQ(control("Type ( bar ) ValuesRange ( 5 5 0 0 )").value_range, (std::array<float, 4>{5, 6, 0, 0}));
  EXPECT_EQ(control("Type ( link ) ValuesRange ( 5 5 0 0 )").value_range, (std::array<float, 4>{}));
  EXPECT_EQ(control("Type ( sector ) SectorShape ( RECT ) SectorFillType ( StartPos )").sector_fill, 1u);
  EXPECT_EQ(control("Type ( sector ) SectorShape ( RECT )").sector_rect, 1u);
  // A second column count that is not given reads as 0.
  EXPECT_EQ(control("Type ( grid ) GridNumRows ( 2 3 ) GridNumCols ( 4 )").grid_columns,
            (std::array<std::int32_t, 2>{4, 0}));
  EXPECT_EQ(control("Type ( arrow ) Center ( 0.5 0.25 )").center, (std::array<float, 2>{0.5f, 0.25f}));

  EXPECT_EQ(control("Flags ( controllery )").flags, 0x2u);
  EXPECT_EQ(control("Flags ( ControllerYAxis )").flags, 0x2u);
  // A word that is not a known flag adds no bit and causes no failure.
  EXPECT_EQ(control("Flags ( overscale )").flags, 0u);
  EXPECT_EQ(control("Flags ( Precise Stretch_UV )").flags, 0x200u | 0x80000u);
  // The presence of these four blocks sets four bits without any Flags block.
  EXPECT_EQ(control("Area ( 0 0 1 1 ) UV ( 0 0 1 1 ) Activation ( 1 ) SubColour ( ff00ff )").flags,
            0x20u | 0x80u | 0x40u | 0x100u);
  EXPECT_EQ(control("SubColour ( ff00ff )").subcolour, 0xFF00FFu);

  EXPECT_EQ(control("NamedShader ( TexDiff )").shader, 2u);
  EXPECT_EQ(control("NamedShader ( tex )").shader, 1u);
  EXPECT_EQ(control("NamedShader ( other )").shader, 0u);

  const Control plain = control("");
  EXPECT_EQ(plain.subfade, (std::array<float, 2>{0, -1}));
  EXPECT_EQ(plain.parent_sub, -1);
  EXPECT_EQ(plain.link_to, -1);
  // A SubFade block that is present gives 0 for both the negative and the absent value, while a
  // control with no such block keeps 0 and -1. ParentSub and LinkTo differ likewise: no block
  // gives -1, an empty one gives 0.
  EXPECT_EQ(control("SubFade ( -2 )").subfade, (std::array<float, 2>{0, 0}));
  EXPECT_EQ(control("ParentSub ( )").parent_sub, 0);
  EXPECT_EQ(control("Type ( Link ) LinkTo ( )").link_to, 0);
  EXPECT_EQ(control("Textures ( 2 a.ace b.ace c.ace )").textures,
            (std::vector<std::string>{"a.ace", "b.ace"}));
  // A negative count takes the whole list, and a count that is too large stops at its end.
  EXPECT_EQ(control("Textures ( -1 a.ace b.ace )").textures, (std::vector<std::string>{"a.ace", "b.ace"}));
  EXPECT_EQ(control("Textures ( 9 a.ace )").textures, (std::vector<std::string>{"a.ace"}));
}

TEST(CabControls, LabelLayout) {
  // The second number of each metric is the size of a glyph within the UV rectangle. A width of
  // 0.125 across a UV width of 1 gives 1 / 0.125 = 8 glyphs per row.
  const std::string metrics = "Type ( Label ) CharacterWidth ( 0.01 0.125 ) CharacterSpacing ( 0 0 ) ";
  const Control label = control(metrics +
                                "CharacterHeight ( 0.02 0.25 ) UV ( 0 0 1 1 ) Alphabet ( 0123456789 ) "
                                "Alignment ( Right bogus ) MaxStringLength ( 8191 )");
  // The largest accepted string length is 8191, and the unknown second alignment word falls back
  // to 0.
  EXPECT_EQ(label.glyphs_per_row, 8);
  EXPECT_EQ(label.alphabet.size(), 10u);
  EXPECT_EQ(label.alignment, (std::array<std::int16_t, 2>{2, 0}));
  EXPECT_EQ(label.max_string_length, 8191);
  EXPECT_EQ(label.character_width[1], 0.125f);

  // UV runs from 1 down to 0, so the glyph steps turn negative to follow it. The row count comes
  // from -1 / -0.125 and stays 8.
  const Control mirrored = control(metrics + "CharacterHeight ( 0.02 0.25 ) UV ( 1 1 0 0 )");
  EXPECT_EQ(mirrored.character_width[1], -0.125f);
  EXPECT_EQ(mirrored.character_height[1], -0.25f);
  EXPECT_EQ(mirrored.glyphs_per_row, 8);

  // A zero glyph height makes the strip unusable: the row count and glyph width are cleared and
  // the alphabet is dropped.
  const Control flat = control(metrics + "CharacterHeight ( 0.02 0 ) UV ( 0 0 1 1 ) Alphabet ( 01 )");
  EXPECT_EQ(flat.glyphs_per_row, 0);
  EXPECT_TRUE(flat.alphabet.empty());
  EXPECT_EQ(flat.character_width[1], 0.0f);

  // Lengths outside 1 to 8191 are replaced by 0, not clamped to the nearest bound.
  for (const char* length : {"8192", "0"})
    EXPECT_EQ(
        control(metrics + "CharacterHeight ( 0.02 0.25 ) UV ( 0 0 1 1 ) MaxStringLength ( " + length + " )")
            .max_string_length,
        0);
  // Without UV there is no rectangle to divide, so the glyph layout is cleared as well.
  const Control no_strip = control(metrics + "CharacterHeight ( 0.02 0.25 )");
  EXPECT_EQ(no_strip.glyphs_per_row, 0);
  EXPECT_EQ(no_strip.character_width[1], 0.0f);
}

TEST(CabControls, FramesAndTimeScales) {
  // Each frame's flags record which blocks it contains: Area gives 1, Activation gives 2, and
  // TexID with UV gives 4 | 8. Four frames get three time scales, where -2 is raised to 0 and the
  // absent third value reads as 0.
  const Control four = control(
      "AnimationFrames ( Frame ( Area ( 1 2 3 4 ) ) Frame ( TexID ( 3 ) UV ( 0 0 1 1 ) ) Frame ( Activation "
      "( 1 ) ) Frame ( ) ) "
      "AnimTimeScale ( 1 -2 )");
  ASSERT_EQ(four.frames.size(), 4u);
  EXPECT_EQ(four.frames[0].flags, 1);
  EXPECT_EQ(four.frames[0].area, (std::array<float, 4>{1, 2, 3, 4}));
  EXPECT_EQ(four.frames[1].flags, 4 | 8);
  EXPECT_EQ(four.frames[1].tex_id, 3);
  EXPECT_EQ(four.frames[2].flags, 2);
  EXPECT_EQ(four.time_scales, (std::vector<float>{1, 0, 0}));
  // Two frames get no time scales at all, even though one is written.
  EXPECT_TRUE(control("AnimationFrames ( Frame ( ) Frame ( ) ) AnimTimeScale ( 1 )").time_scales.empty());
}

TEST(CabControls, Utf8CodePoints) {
  EXPECT_EQ(utf8_to_code_points("09"), U"09");
  // A two-byte sequence joins its payload bits: 0x10 << 6 plus 0x10 is 0x410.
  EXPECT_EQ(utf8_to_code_points("\xD0\x90"), U"\u0410");
  // A lead byte with nothing after it is kept as its own value, and so is the stray continuation
  // byte in the next case.
  EXPECT_EQ(utf8_to_code_points("a\xE9"), std::u32string({U'a', 0xE9}));
  EXPECT_EQ(utf8_to_code_points("\xF0\x9F\x98\x80\x80"), std::u32string({0x1F600, 0x80}));
  // The three-byte reading keeps the low four bits of F0, which are 0, then 0x1F << 6 plus 0x18,
  // which makes 0x7D8.
  EXPECT_EQ(utf8_to_code_points("\xF0\x9F\x98"), std::u32string({0x7D8}))
      << "too short for four bytes: read as three";
  EXPECT_EQ(parse_esd_alignment("JUSTIFIED"), 3);
  EXPECT_EQ(parse_esd_alignment(""), 0);
}

TEST(CabScreens, FixtureCopiesAndKeepsLinks) {
  // Both the Windows-1251 decoding and the screen copies are finished here, so the list sizes
  // below include copied controls.
  const InteriorDetails cab = parse_esd_interior(testing::cab_sd_cp1251());
  ASSERT_EQ(cab.displays.size(), 4u);
  const Display& main = cab.displays[2];
  ASSERT_EQ(main.screen.controls.size(), 3u);
  EXPECT_EQ(main.screen.controls[0].hint, "Скорость");
  EXPECT_EQ(main.screen.controls[0].alphabet, U"0123456789АБ");
  EXPECT_EQ(main.screen.controls[0].max_string_length, 6);
  EXPECT_EQ(main.screen.controls[2].time_scales, (std::vector<float>{2, 0}));
  const Display& side = cab.displays[3];
  ASSERT_EQ(side.screen.controls.size(), 3u);
  EXPECT_EQ(side.subobject_count, 3);
  EXPECT_EQ(side.screen.controls[0].type, 6);
  EXPECT_EQ(side.screen.controls[1].type, 2);
  EXPECT_EQ(side.screen.controls[1].link_to, 0) << "moved by insert position 1 minus start 1";
  EXPECT_EQ(side.screen.controls[2].type, 4);
  EXPECT_EQ(cab.displays[1].state_nodes, (std::vector<std::string>{"lamp_red", "lamp_green"}));
}

// Writes id * 100 + index into anim_flags so that a control can be traced to its source after
// copying: 702 is the control at index 2 of screen 7. Indices stay below 100 in the cases that
// read these marks.
Display screen_display(int id, std::size_t controls) {
  Display d;
  d.id = id;
  d.kind = 3;
  d.screen.has_screen = true;
  for (std::size_t i = 0; i < controls; ++i) {
    d.screen.controls.emplace_back();
    d.screen.controls.back().anim_flags = id * 100 + static_cast<int>(i);
  }
  return d;
}

std::vector<int> marks(const Display& d) {
  std::vector<int> out;
  for (const Control& c : d.screen.controls) out.push_back(c.anim_flags);
  return out;
}

// A request lists the source screen, start index, count and insert position; a count of 0 means up
// to the end and a position of -1 means append. The first request gives 100 101 102 701 702 703,
// and the third then puts another 702 at index 1.
TEST(CabScreens, CopyRangesPositionsAndIndices) {
  std::vector<Display> displays{screen_display(1, 3), screen_display(7, 4)};
  displays[1].screen.controls[1].link_to = 0;
  displays[1].screen.controls[2].parent_sub = 3;
  displays[0].screen.copies.push_back({7, 1, 0, -1});  // from the second control on, appended
  displays[0].screen.copies.push_back({7, 9, 5, 0});   // start past the end: nothing
  displays[0].screen.copies.push_back({7, 2, 1, 1});   // one control, inserted before the second
  displays[0].screen.copies.push_back({3, 0, 0, -1});  // no such screen
  displays[1].screen.copies.push_back({7, 0, 0, -1});  // a screen never copies itself
  // Requests that find nothing to copy, or that name their own screen, are not counted as skipped.
  EXPECT_EQ(apply_screen_copies(displays), 0u);
  EXPECT_EQ(marks(displays[0]), (std::vector<int>{100, 702, 101, 102, 701, 702, 703}));
  const auto& controls = displays[0].screen.controls;
  // Copied indices move by insert position minus start: 0 + 3 - 1 = 2. The later insertion at
  // index 1 does not shift them again.
  EXPECT_EQ(controls[4].link_to, 2) << "link 0 copied from index 1 to index 3";
  EXPECT_EQ(controls[5].parent_sub, 5);
  EXPECT_EQ(controls[1].parent_sub, 2) << "index 3 copied from index 2 to index 1";
  EXPECT_EQ(controls[1].link_to, -1);
  // The subobject count is brought up to the length of the list after copying.
  EXPECT_EQ(displays[0].subobject_count, 7);
  EXPECT_EQ(marks(displays[1]), (std::vector<int>{700, 701, 702, 703}));

  // A screen copies what an earlier copy gave its source; a non-screen source is not used.
  std::vector<Display> chain{screen_display(1, 1), screen_display(2, 1), screen_display(3, 0)};
  chain[1].screen.copies.push_back({1, 0, 0, -1});
  chain[2].screen.copies.push_back({2, 0, 0, -1});
  // With another kind the first display is refused as a source although has_screen is still true,
  // so the second screen has just its own control to pass on.
  chain[0].kind = 2;
  apply_screen_copies(chain);
  EXPECT_EQ(marks(chain[2]), (std::vector<int>{200}));
  chain[0].kind = 3;
  chain[1].screen.controls.resize(1);
  // The requests survive a run, so a second run would add to the controls left by the first.
  // Clearing the list gives the expected order a fresh start.
  chain[2].screen.controls.clear();
  apply_screen_copies(chain);
  EXPECT_EQ(marks(chain[2]), (std::vector<int>{200, 100}));
}

TEST(CabScreens, ChainedCopiesStopAtTheLimit) {
  // Each screen copies the previous one ten times: unbounded, eight screens would hold 10^7 controls.
  std::string text =
      "ESD_Interior ( Displays ( 8 Display ( ID ( 0 ) DisplayType ( Screen ) DisplayScreen ( " + corners +
      "SubObjects ( 1 SubObject ( Type ( Link ) LinkTo ( 0 ) ) ) ) )";
  for (int id = 1; id < 8; ++id) {
    text += " Display ( ID ( " + std::to_string(id) + " ) DisplayType ( Screen ) DisplayScreen ( " + corners;
    for (int k = 0; k < 10; ++k) text += "CopySubObjects ( ScreenID ( " + std::to_string(id - 1) + " ) ) ";
    text += ") )";
  }
  text += " ) )";
  const InteriorDetails cab = parse_esd_interior(text);
  std::size_t total = 0;
  for (const Display& d : cab.displays) total += d.screen.controls.size();
  EXPECT_LE(total, max_screen_controls);
  EXPECT_GT(total, max_screen_controls / 2) << "copies go on until the limit is near";
  // Sizes grow tenfold per screen: 1, 10, 100, 1000, 10000. The next screen cannot take in even
  // one full copy of 10000.
  EXPECT_EQ(cab.displays[4].screen.controls.size(), 10000u);
  EXPECT_LT(cab.displays[5].screen.controls.size(), 10000u);
  EXPECT_GT(cab.skipped_screen_copies, 0u) << "the reader reports the copies it left out";
  EXPECT_EQ(parse_esd_interior(testing::cab_sd_cp1251()).skipped_screen_copies, 0u);

  // The byte limit stops heavy controls long before the count does.
  std::vector<Display> heavy{screen_display(1, 1), screen_display(2, 0)};
  // One control carries a texture name of 1 MiB, so shifting the byte limit right by 20 gives the
  // largest number of such controls that can fit. More than 100 of the 200 requests must be
  // refused.
  heavy[0].screen.controls[0].textures.assign(1, std::string(std::size_t{1} << 20, 'x'));
  for (int k = 0; k < 200; ++k) heavy[1].screen.copies.push_back({1, 0, 0, -1});
  EXPECT_GT(apply_screen_copies(heavy), 100u);
  EXPECT_LE(heavy[1].screen.controls.size(), max_screen_copy_bytes >> 20);

  // Controls read from the file are all kept; only copies stop.
  std::vector<Display> big{screen_display(1, max_screen_controls + 5), screen_display(2, 1)};
  // The first screen already exceeds the count limit with its own controls, so even a copy of a
  // single control is refused and counted once.
  big[1].screen.copies.push_back({1, 0, 1, -1});
  EXPECT_EQ(apply_screen_copies(big), 1u);
  EXPECT_EQ(big[0].screen.controls.size(), max_screen_controls + 5);
  EXPECT_EQ(big[1].screen.controls.size(), 1u);
}

}  // namespace
}  // namespace tarvelo::formats
