/*
 * Checks the path from raw bytes to a filled InteriorDetails: decoding the text, searching the
 * block tree, and reading switches, lights, animations and signal data. Whole texts enter through
 * parse_esd_interior, which reports failure in its error field, while smaller cases call the
 * decoders and value readers directly. The link cases fill the switch list by hand, since
 * resolve_link works from those entries alone. Many expectations fix how counts, number
 * conversions and empty blocks behave, and these rules differ between block types.
 */
#include "tarvelo/formats/cabs/cab_interior.h"

#include "cab_fixtures.h"
#include "tarvelo/formats/sound/esd_text.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace tarvelo::formats {
namespace {

InteriorDetails interior(const std::string& body) {
  return parse_esd_interior("ESD_Interior ( " + body + " )");
}

TEST(EsdText, Windows1251ToUtf8) {
  // Covers each output length: C0 becomes the two bytes of U+0410, B9 the three bytes of U+2116.
  // Byte 98 has no character in the code page and passes through as U+0098.
  EXPECT_EQ(cp1251_to_utf8("a\xC0\xFF\x98\xA8\xB9\x88"),
            "a\xD0\x90\xD1\x8F\xC2\x98\xD0\x81\xE2\x84\x96\xE2\x82\xAC");
  std::string error;
  // The mark FF FE selects UTF-16LE, so the bytes 10 04 form U+0410 and are not looked up in the
  // code page.
  EXPECT_EQ(read_text_cp1251("\xFF\xFE\x10\x04", &error), "\xD0\x90")
      << "a marked file is UTF-16, never 8-bit";
  EXPECT_FALSE(read_text_cp1251("\xFF\xFE\x41", &error));
  EXPECT_EQ(error, "UTF-16LE file has an odd byte count.");
  // The two bytes are decoded separately into U+0420 and U+0452, so UTF-8 text without a mark does
  // not survive this reader.
  EXPECT_EQ(read_text_cp1251("\xD0\x90", &error), "\xD0\xA0\xD1\x92") << "unmarked UTF-8 is read as 8-bit";
}

TEST(TextBlockSearch, DepthAndBreadthFirst) {
  TextBlock root;
  parse_text_blocks("a ( x ( target ( 1 ) ) target ( 2 ) ) b ( target ( 3 ) )", root);
  // Depth first enters x before looking at its later sibling and finds 1. Breadth first finishes
  // the children of a before going deeper and finds 2.
  EXPECT_EQ(root.find_depth_first("target")->values, std::vector<std::string>{"1"});
  EXPECT_EQ(root.find_breadth_first("target")->values, std::vector<std::string>{"2"});
  EXPECT_EQ(root.children[1].find_depth_first("b"), nullptr) << "the block itself is never a result";
  EXPECT_EQ(root.find_depth_first("none"), nullptr);
}

TEST(CabInterior, ReadsTheWindows1251Cab) {
  const InteriorDetails cab = parse_esd_interior(testing::cab_sd_cp1251());
  ASSERT_EQ(cab.error, "");
  EXPECT_EQ(cab.switch_count, 3u);
  ASSERT_EQ(cab.switches.size(), 3u);
  // This reference points into cab and is used again at the end of the case, so cab must stay
  // alive and its switch list must not change.
  const auto& s = cab.switches[0];
  EXPECT_EQ(s.name, "Контроллер машиниста");
  EXPECT_EQ(s.hint, "Ручка контроллера");
  EXPECT_EQ(s.state_hints, (std::vector<std::string>{"Ноль", "Ход", "Тормоз"}));
  EXPECT_EQ(s.position, (std::array<float, 3>{0.3f, 1.2f, 1.5f}));
  EXPECT_EQ(s.state_count, 3);
  EXPECT_EQ(s.initial_state, 1);
  EXPECT_EQ(s.flags, 0x1u | 0x2u | 0x40000u);
  EXPECT_EQ(s.assign_keys, (std::vector<std::string>{"KEY_A", "SHIFT"}));
  EXPECT_EQ(s.switch_precision, (std::array<float, 2>{0.2f, 0.3f}));
  EXPECT_EQ(s.parent_object, -1);
  EXPECT_EQ(cab.find_item(3)->name, "Horn");
  EXPECT_EQ(cab.find_item(4), nullptr);
  // Item 3 leads to item 1 through its parent, and the link is resolved to the end of that chain.
  EXPECT_EQ(cab.resolve_link(3), 1);

  EXPECT_EQ(cab.display_count, 4u);
  EXPECT_EQ(cab.displays.size(), 4u);
  EXPECT_EQ(cab.displays[0].name, "Скоростемер");

  ASSERT_EQ(cab.light_sources.size(), 1u);
  const auto& light = cab.light_sources[0];
  EXPECT_EQ(light.name, "Подсветка");
  EXPECT_EQ(light.colour, 0xFF0000u);
  EXPECT_EQ(light.global_id, 4u);
  EXPECT_EQ((std::array<float, 3>{light.attenuation_a, light.attenuation_b, light.attenuation_c}),
            (std::array<float, 3>{0, 1, 3}));

  ASSERT_EQ(cab.texture_changes.size(), 1u);
  EXPECT_EQ(cab.texture_changes[0].texture, "panel_night.ace");
  EXPECT_EQ(cab.texture_changes[0].third_number, 3u);
  ASSERT_EQ(cab.animations.size(), 1u);
  EXPECT_EQ(cab.animations[0].flags, "loop auto");
  EXPECT_EQ(cab.animations[0].key_frame_count, 3);
  EXPECT_EQ(cab.animations[0].child_nodes, (std::vector<std::string>{"wiper_l", "wiper_r"}));

  EXPECT_TRUE(cab.has_signalization);
  EXPECT_EQ(cab.block_check_ahead, 3u);
  // The empty third name is kept, so the positions in this list do not move.
  EXPECT_EQ(cab.signal_lights, (std::vector<std::string>{"red", "yellow", ""}));
  // An aspect without numbers stays as an empty list between its neighbours.
  EXPECT_EQ(cab.signal_aspects, (std::vector<std::vector<std::uint32_t>>{{1, 2}, {}, {0, 7}}));
  EXPECT_TRUE(cab.signalization_scripted);

  // The extended animation stands outside ESD_Interior; the nameless node is skipped.
  ASSERT_EQ(cab.extended_animations.size(), 1u);
  EXPECT_EQ(cab.extended_animations[0].name, "pantograph");
  EXPECT_EQ(cab.extended_animations[0].shortcuts, (std::vector<std::vector<std::uint16_t>>{{2, 7, 10}}));
  EXPECT_EQ(cab.doors.size(), 2u);

  // The same cab saved as UTF-16 reads the same.
  const InteriorDetails wide = parse_esd_interior(testing::read_fixture("cab/cab_utf16.sd"));
  ASSERT_EQ(wide.error, "");
  EXPECT_EQ(wide.switches[0].state_hints, s.state_hints);
}

TEST(CabInterior, Failures) {
  EXPECT_EQ(parse_esd_interior("\xFF\xFE\x41").error, "UTF-16LE file has an odd byte count.");
  // The animation block is valid in itself, but without ESD_Interior the parse ends with an error
  // and reports no animations.
  const InteriorDetails none = parse_esd_interior(
      "shape ( x ESD_Extended_Animation ( AnimationNode ( Name ( a ) Shortcut ( 2 1 2 ) ) ) )");
  EXPECT_EQ(none.error, "no ESD_Interior block");
  EXPECT_TRUE(none.extended_animations.empty());
  // ESD_Interior need not be at the top level; it is also found inside another block.
  const InteriorDetails nested =
      parse_esd_interior("shape ( x ESD_Interior ( Switches ( 1 Switch ( ID ( 5 ) ) ) ) )");
  EXPECT_EQ(nested.error, "");
  ASSERT_EQ(nested.switches.size(), 1u);
  EXPECT_EQ(nested.switches[0].id, 5);
}

TEST(CabInterior, ShortcutLists) {
  // Returns an empty list both when the node was dropped and when it was kept without shortcuts,
  // so the cases below do not tell these two apart.
  const auto shortcuts = [](const std::string& list) {
    const InteriorDetails cab = parse_esd_interior(
        "ESD_Interior ( ) ESD_Extended_Animation ( AnimationNode ( Name ( n ) " + list + " ) )");
    return cab.extended_animations.empty() ? std::vector<std::vector<std::uint16_t>>{}
                                           : cab.extended_animations[0].shortcuts;
  };
  using Lists = std::vector<std::vector<std::uint16_t>>;
  // The first value is the count and the keys are stored in ascending order.
  EXPECT_EQ(shortcuts("Shortcut ( 3 10 2 7 )"), (Lists{{2, 7, 10}}));
  // One key or none does not make a shortcut, so neither block leaves a list.
  EXPECT_EQ(shortcuts("Shortcut ( 1 5 ) Shortcut ( 0 )"), Lists{});
  EXPECT_EQ(shortcuts("Shortcut ( 5 1 2 )"), (Lists{{1, 2}}));
  // A negative count takes the remaining values, while the count 5 above stops at the two present.
  EXPECT_EQ(shortcuts("Shortcut ( -1 9 8 7 )"), (Lists{{7, 8, 9}}));
  // 65537 wraps to 1 and -1 to 65535. Sorting follows the conversion, otherwise -1 would come
  // first.
  EXPECT_EQ(shortcuts("Shortcut ( 2 65537 -1 )"), (Lists{{1, 65535}})) << "stored as 16-bit numbers";
}

TEST(CabInterior, SwitchValues) {
  // The inner lambda runs at once and returns a copy of the block, so the parser does not depend
  // on the local root.
  const auto sw = [](const std::string& body) {
    return parse_esd_switch([&] {
      TextBlock root;
      parse_text_blocks("switch ( " + body + " )", root);
      return root.children.at(0);
    }());
  };
  // No States block means two states, while a count of 0 or one that is not a number gives one.
  EXPECT_EQ(sw("").state_count, 2);
  EXPECT_EQ(sw("States ( 0 )").state_count, 1);
  EXPECT_EQ(sw("States ( nan )").state_count, 1);
  // An initial state must lie below the count, otherwise it becomes 0. Fractions are cut off
  // first, so 3.9 2.9 means three states starting at the last, index 2.
  EXPECT_EQ(sw("States ( 3 5 )").initial_state, 0);
  EXPECT_EQ(sw("States ( 3 -1 )").initial_state, 0);
  EXPECT_EQ(sw("States ( 3.9 2.9 )").initial_state, 2);
  // An empty ParentObject block means no parent, unlike ParentSub of a control, where it gives 0.
  EXPECT_EQ(sw("ParentObject ( )").parent_object, -1);
  EXPECT_EQ(sw("ParentObject ( 4 )").parent_object, 4);
  // Flag words match in any case, and both the double space and the unknown word are passed over.
  EXPECT_EQ(sw("Flags ( Key  LOOP other )").flags, 0x10002u);
  // A quoted value may hold several words and is split again, so this yields three flags.
  EXPECT_EQ(sw("Flags ( \"nonfixed disabled\" stretch_uv )").flags, 0x4u | 0x20000u | 0x80000u);
  EXPECT_EQ(sw("ID ( 12abc ) FixedState ( 1.7 )").id, 12) << "numbers are read from the start of a value";
}

TEST(CabInterior, ResolveLinkStopsAtEndsAndCycles) {
  InteriorDetails cab;
  auto add = [&](int id, int parent) {
    cab.switches.emplace_back();
    cab.switches.back().id = id;
    cab.switches.back().parent_object = parent;
  };
  // An id with no matching item is returned as it stands, here with no switches at all.
  EXPECT_EQ(cab.resolve_link(7), 7);
  add(1, 2);
  add(2, 3);
  add(3, -1);
  add(5, 5);
  add(10, 11);
  add(11, 10);
  // The walk goes 1, 2, 3 and stops at 3 because its parent is -1.
  EXPECT_EQ(cab.resolve_link(1), 3);
  EXPECT_EQ(cab.resolve_link(5), 5);
  // An even number of hops in a cycle of two ends where it began. An odd limit would return the
  // other switch.
  EXPECT_EQ(cab.resolve_link(10), 10) << "sixteen hops around a two-switch cycle";
  EXPECT_EQ(cab.resolve_link(11), 11);
  EXPECT_EQ(cab.resolve_link(99), 99);
  // A chain longer than sixteen links stops after sixteen hops.
  cab.switches.clear();
  // Switches 0 to 29 each point to the next, so sixteen hops from 0 end at 16, well before the
  // chain does.
  for (int i = 0; i < 30; ++i) add(i, i + 1);
  EXPECT_EQ(cab.resolve_link(0), 16);
}

TEST(CabInterior, LightsWithoutColourAndAttenuationRule) {
  const InteriorDetails cab = interior(
      "LightSources ( LightSource ( ) LightSource ( Colour ( 0x10 ) Attenuation ( 0 0 3 ) Flags ( A b ) "
      "LightFade ( 1 2 ) Radius ( 3 ) ) )");
  ASSERT_EQ(cab.light_sources.size(), 2u);
  EXPECT_EQ(cab.light_sources[0].colour, 0u);
  EXPECT_EQ(cab.light_sources[1].colour, 16u);
  // With the first two factors at 0, the written values are replaced by 0.6 for the first and 2
  // for the third. The stored cab has 0 1 3, which is kept.
  EXPECT_EQ(cab.light_sources[1].attenuation_a, 0.6f);
  EXPECT_EQ(cab.light_sources[1].attenuation_c, 2.0f);
  // Light flags stay text joined by a space, whereas switch flags become bits.
  EXPECT_EQ(cab.light_sources[1].flags, "A b");
  EXPECT_EQ(cab.light_sources[1].light_fade, (std::array<float, 2>{1, 2}));
  EXPECT_EQ(cab.light_sources[1].radius, (std::array<float, 2>{3, 0}));
}

TEST(EsdValues, PlanesTrajectoriesAndNodes) {
  TextBlock root;
  parse_text_blocks(
      "p6 ( 1 2 3 4 5 6 ) p7 ( floor 1 2 3 4 5 6 ) p2 ( 1 2 ) "
      "t ( 2 1 2 3 4 5 6 7 ) t0 ( ) tbig ( 4294967295 1 2 3 4 ) "
      "n ( Name ( a ) ChildNodes ( 1 x y ) )",
      root);
  EXPECT_EQ(read_interior_plane(root.find_child("p6")).name, "");
  EXPECT_EQ(read_interior_plane(root.find_child("p6")).numbers, (std::array<float, 6>{1, 2, 3, 4, 5, 6}));
  // Seven values mean that the first is the name, and the numbers start one place later.
  EXPECT_EQ(read_interior_plane(root.find_child("p7")).name, "floor");
  EXPECT_EQ(read_interior_plane(root.find_child("p7")).numbers, (std::array<float, 6>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(read_interior_plane(root.find_child("p2")).numbers, (std::array<float, 6>{1, 2, 0, 0, 0, 0}));
  // A null block is accepted and gives zeros, so the result of a failed find_child can be passed
  // straight in.
  EXPECT_EQ(read_interior_plane(nullptr).numbers, (std::array<float, 6>{}));
  const auto t = read_trajectory(root.find_child("t"));
  // The count asks for two points, but a point takes four values. After 1 2 3 4 just three remain,
  // so the second is dropped.
  ASSERT_EQ(t.size(), 1u);
  EXPECT_EQ((std::array<float, 4>{t[0].x, t[0].y, t[0].z, static_cast<float>(t[0].marker)}),
            (std::array<float, 4>{1, 2, 3, 4}));
  EXPECT_TRUE(read_trajectory(root.find_child("t0")).empty());
  EXPECT_TRUE(read_trajectory(nullptr).empty());
  EXPECT_EQ(read_trajectory(root.find_child("tbig")).size(), 1u) << "a huge count stops where the values end";
  // The count 1 does not cap ChildNodes: both names are taken, unlike StateNodes of a display.
  EXPECT_EQ(parse_animation_node(*root.find_child("n")).child_nodes, (std::vector<std::string>{"x", "y"}));
}

}  // namespace
// A name matches when it begins with wagon in any case. A shorter name fails, and so does one with
// the word further in.
TEST(CabInterior, WagonObjectNames) {
  for (const auto& [name, wagon] : std::vector<std::pair<std::string, bool>>{{"WAGON", true},
                                                                             {"wagon_front", true},
                                                                             {"Wagon2", true},
                                                                             {"wago", false},
                                                                             {"", false},
                                                                             {"exterior", false},
                                                                             {"xwagon", false}})
    EXPECT_EQ(is_wagon_object_name(name), wagon) << name;
}

}  // namespace tarvelo::formats
