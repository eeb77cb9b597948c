/*
 * Keeps the control options as process-wide values that the getters and setters share without a
 * lock. load_control_settings reads the settings map once and passes each text through a parser or
 * a comparison and then through the setter, so the setters' limits hold for loaded values and
 * later changes alike. The key labels follow the keypad flag as it stands at the moment of the
 * call.
 */
#include "tarvelo/viewer/shell/settings/control_settings.h"

#include <cmath>
#include <cstring>
#include <optional>
#include <string>

#include "tarvelo/formats/text/text_numbers.h"
#include "tarvelo/viewer/shell/settings/settings_store.h"
#include "tarvelo/viewer/shell/text/text_table.h"

namespace tarvelo::viewer {

namespace {

bool no_keypad = false;
bool hints = true;
float mouse = 1.0f;
float head = 0.25f;
bool own_joints = true;
bool rts_motion = false;
float throws = 1.0f;
bool panel = false;

// The text's leading decimal number; none when nothing could be read or it is not finite.
std::optional<float> leading_number(const char* text) {
  if (!text) return std::nullopt;
  std::size_t used = 0;
  const double value = formats::c_strtod(text, &used);
  if (used == 0 || !std::isfinite(value)) return std::nullopt;
  return static_cast<float>(value);
}

}  // namespace

bool no_keypad_layout() { return no_keypad; }
void set_no_keypad_layout(bool on) { no_keypad = on; }
bool key_hints() { return hints; }
void set_key_hints(bool on) { hints = on; }
float mouse_sensitivity() { return mouse; }
// NaN fails the comparison and so ends at 0.2; std::fmin alone would turn it into 3.
void set_mouse_sensitivity(float value) { mouse = value >= 0.2f ? std::fmin(value, 3.0f) : 0.2f; }
float head_motion() { return head; }
void set_head_motion(float value) { head = value > 0.0f ? std::fmin(value, 3.0f) : 0.0f; }
bool own_rail_joints() { return own_joints; }
void set_own_rail_joints(bool on) { own_joints = on; }
bool rts_body_motion() { return rts_motion; }
void set_rts_body_motion(bool on) { rts_motion = on; }
float switch_throws() { return throws; }
// A value that is no number counts as none.
void set_switch_throws(float value) { throws = value > 0.0f ? std::fmin(value, 2.0f) : 0.0f; }
bool panel_visible() { return panel; }
void set_panel_visible(bool on) { panel = on; }

float parse_mouse_sensitivity(const char* text) {
  const auto value = leading_number(text);
  // Text that is unreadable, zero or negative gives the default, while a small positive number is
  // raised: "0" becomes 1, "0.05" becomes 0.2.
  if (!value || !(*value > 0.0f)) return 1.0f;
  return *value < 0.2f ? 0.2f : std::fmin(*value, 3.0f);
}

float parse_head_motion(const char* text) {
  const auto value = leading_number(text);
  // Unlike the mouse value, 0 is accepted here, so "0" stays 0, "-1" falls back to 0.25 and "9" is
  // cut to 3.
  if (!value || !(*value >= 0.0f)) return 0.25f;
  return std::fmin(*value, 3.0f);
}

bool equals_rts(const char* text) { return text && std::strcmp(text, "rts") == 0; }
bool differs_from_rts(const char* text) { return !equals_rts(text); }

void load_control_settings() {
  const SettingsMap settings = load_settings();
  // Returns a copy, so a c_str() taken from it below is valid only until the end of that
  // statement.
  const auto text_or = [&settings](const char* key, const char* absent) {
    const auto it = settings.find(key);
    return it == settings.end() ? std::string(absent) : it->second;
  };
  set_no_keypad_layout(text_or("key_layout", "rts") == "tarvelo");
  set_key_hints(text_or("key_hints", "1") != "0");
  set_mouse_sensitivity(parse_mouse_sensitivity(text_or("mouse_sensitivity", "1").c_str()));
  set_head_motion(parse_head_motion(text_or("head_motion", "").c_str()));
  // The two comparisons mirror each other: an absent or unknown word gives own joints and no RTS
  // body motion. Only the exact, case-sensitive "rts" selects the other behaviour.
  set_own_rail_joints(differs_from_rts(text_or("rail_joints", "tarvelo").c_str()));
  set_rts_body_motion(equals_rts(text_or("body_motion", "tarvelo").c_str()));
  // An absent key leaves the current value alone, whereas a present but unreadable text sets 0.
  if (const auto it = settings.find("switch_throws"); it != settings.end())
    set_switch_throws(leading_number(it->second.c_str()).value_or(0.0f));
}

const char* key_label_num0() { return no_keypad ? tr("'-'") : "Num0"; }
const char* key_label_num1() { return no_keypad ? tr("'='") : "Num1"; }
const char* key_label_num2() { return no_keypad ? tr("Shift+'`'") : "Num2"; }
const char* key_label_num3() { return no_keypad ? tr("'`'") : "Num3"; }
const char* key_label_ctrl_num5() { return no_keypad ? tr("Ctrl+'`'") : "Ctrl+Num5"; }

}  // namespace tarvelo::viewer
