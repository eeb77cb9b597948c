// The control settings as the settings file feeds them, their setters' clamps and the key labels.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "isolated_settings.h"
#include "tarvelo/viewer/shell/settings/control_settings.h"
#include "tarvelo/viewer/shell/text/text_table.h"

namespace {

using namespace tarvelo::viewer;
using namespace tarvelo::viewer::testing;

// The two parsers share the upper limit 3 but differ at the bottom. Zero is a valid head motion,
// yet for the mouse it falls back to 1; 0.1 is raised to 0.2 for the mouse and kept for the head.
// Negative, non-finite, empty and null texts give the fallbacks 1 and 0.25, while "1.5x" is read
// up to the "x".
TEST(ControlSettings, TextsOfTheSettingsFileParseWithTheirFallbacks) {
  struct Case {
    const char* text;
    float mouse, head;
  };
  for (const Case& c : {Case{nullptr, 1.0f, 0.25f}, Case{"", 1.0f, 0.25f}, Case{"0", 1.0f, 0.0f},
                        Case{"-2", 1.0f, 0.25f}, Case{"-1", 1.0f, 0.25f}, Case{"abc", 1.0f, 0.25f},
                        Case{"0.1", 0.2f, 0.1f}, Case{"5", 3.0f, 3.0f}, Case{"7", 3.0f, 3.0f},
                        Case{"1.5x", 1.5f, 1.5f}, Case{"nan", 1.0f, 0.25f}, Case{"inf", 1.0f, 0.25f}}) {
    SCOPED_TRACE(c.text ? c.text : "(null)");
    EXPECT_FLOAT_EQ(parse_mouse_sensitivity(c.text), c.mouse);
    EXPECT_FLOAT_EQ(parse_head_motion(c.text), c.head);
  }
  // Only the exact lower-case word matches. Null, which stands for no text, is not equal, and so
  // differs_from_rts is true for it.
  EXPECT_TRUE(equals_rts("rts"));
  for (const char* text : {"RTS", "rts ", "", "tarvelo"}) EXPECT_FALSE(equals_rts(text)) << text;
  EXPECT_FALSE(equals_rts(nullptr));
  EXPECT_TRUE(differs_from_rts(nullptr));
}

TEST(ControlSettings, SettersClampAndTheHeadMotionSetterDiffersFromTheFileRule) {
  // The setter clamps -1 to 0, where the same number in the settings file gives the fallback 0.25.
  // NaN leaves the value at the lower bound here and for the mouse below, so it is never stored.
  // The values are shared by the whole program and outlast the test.
  set_head_motion(-1.0f);
  EXPECT_EQ(head_motion(), 0.0f);
  set_head_motion(std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(head_motion(), 0.0f);
  set_head_motion(9.0f);
  EXPECT_EQ(head_motion(), 3.0f);
  set_mouse_sensitivity(0.05f);
  EXPECT_FLOAT_EQ(mouse_sensitivity(), 0.2f);
  set_mouse_sensitivity(std::numeric_limits<float>::quiet_NaN());
  EXPECT_FLOAT_EQ(mouse_sensitivity(), 0.2f);
  set_mouse_sensitivity(4.0f);
  EXPECT_FLOAT_EQ(mouse_sensitivity(), 3.0f);
  set_switch_throws(-1.0f);
  EXPECT_EQ(switch_throws(), 0.0f);
  set_switch_throws(3.0f);
  EXPECT_EQ(switch_throws(), 2.0f);
}

TEST(ControlSettings, TheSettingsFileFeedsEveryValue) {
  write_settings(
      "body_motion=RTS\nhead_motion=-1\nkey_hints=no\nkey_layout=tarvelo\nmouse_sensitivity=abc\n"
      "rail_joints=RTS\nswitch_throws=3\n");
  // The test before this one leaves switch_throws at 2, the very value expected below, so it is
  // first moved to 1 to prove that the load sets it: 3 in the file is clamped to 2.
  set_switch_throws(1.0f);
  load_control_settings();
  EXPECT_TRUE(no_keypad_layout());
  // "no" does not turn the hints off; the "0" in the second file does.
  EXPECT_TRUE(key_hints());
  EXPECT_FLOAT_EQ(mouse_sensitivity(), 1.0f);
  EXPECT_FLOAT_EQ(head_motion(), 0.25f);
  // "RTS" in capitals is not the exact word, so the rail joints count as our own and the body
  // motion is not the rts one.
  EXPECT_TRUE(own_rail_joints());
  EXPECT_FALSE(rts_body_motion());
  EXPECT_EQ(switch_throws(), 2.0f);

  write_settings("body_motion=rts\nkey_hints=0\nrail_joints=rts\nswitch_throws=abc\nhead_motion=0\n");
  load_control_settings();
  // The second text has no key_layout line, and the layout returns to the keypad instead of
  // keeping the earlier choice.
  EXPECT_FALSE(no_keypad_layout());
  EXPECT_FALSE(key_hints());
  EXPECT_FALSE(own_rail_joints());
  EXPECT_TRUE(rts_body_motion());
  EXPECT_EQ(switch_throws(), 0.0f);
  EXPECT_EQ(head_motion(), 0.0f);

  // An absent "switch_throws" leaves the value as it was.
  set_switch_throws(1.0f);
  empty_settings();
  load_control_settings();
  // Absent differs from unreadable: "abc" above gave 0, but with no entry the 1 stays. The head
  // motion, by contrast, goes back to its fallback.
  EXPECT_EQ(switch_throws(), 1.0f);
  EXPECT_TRUE(key_hints());
  EXPECT_FLOAT_EQ(head_motion(), 0.25f);
}

TEST(ControlSettings, KeyLabelsFollowTheLayoutAndTheLanguage) {
  struct Case {
    bool no_keypad;
    std::uint8_t language;
    const char* num0;
    const char* num3;
    const char* ctrl_num5;
  };
  // Keypad names are the same in both languages; only the replacement keys are translated. Without
  // a keypad, Num3 and Ctrl+Num5 share one key and are told apart by Ctrl, as Num2 is by Shift.
  for (const Case& c :
       {Case{false, 0, "Num0", "Num3", "Ctrl+Num5"}, Case{false, 1, "Num0", "Num3", "Ctrl+Num5"},
        Case{true, 0, "«-»", "«Ё»", "Ctrl+«Ё»"}, Case{true, 1, "'-'", "'`'", "Ctrl+'`'"}}) {
    set_no_keypad_layout(c.no_keypad);
    set_language(c.language);
    EXPECT_STREQ(key_label_num0(), c.num0);
    EXPECT_STREQ(key_label_num3(), c.num3);
    EXPECT_STREQ(key_label_ctrl_num5(), c.ctrl_num5);
  }
  set_no_keypad_layout(true);
  set_language(0);
  EXPECT_STREQ(key_label_num1(), "«=»");
  EXPECT_STREQ(key_label_num2(), "Shift+«Ё»");
  // Layout and language are shared state, so the test ends with the keypad layout and language 0
  // for whatever runs next.
  set_no_keypad_layout(false);
}

}  // namespace
