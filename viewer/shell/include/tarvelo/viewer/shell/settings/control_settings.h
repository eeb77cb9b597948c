#pragma once
// Process-wide control settings: plain values set from the settings file at start-up and changed
// by the main panel; main thread only. Also the labels of the keys RTS puts on the keypad.

namespace tarvelo::viewer {

// Off: the RTS layout with the keypad; on: '-', '=' and the grave-accent key in its place.
bool no_keypad_layout();
void set_no_keypad_layout(bool on);
bool key_hints();
void set_key_hints(bool on);
float mouse_sensitivity();
void set_mouse_sensitivity(float value);  // clamped to 0.2..3; not a number gives 0.2
float head_motion();
void set_head_motion(float value);  // min(value, 3) when positive, else 0
bool own_rail_joints();
void set_own_rail_joints(bool on);
bool rts_body_motion();
void set_rts_body_motion(bool on);
float switch_throws();
void set_switch_throws(float value);  // negative gives 0, capped at 2
bool panel_visible();
void set_panel_visible(bool on);

// Settings texts (may be null).
float parse_mouse_sensitivity(const char* text);
float parse_head_motion(const char* text);
bool equals_rts(const char* text);
bool differs_from_rts(const char* text);

// Reads "key_layout", "key_hints", "mouse_sensitivity", "head_motion", "rail_joints",
// "body_motion" and "switch_throws" from the settings file into the values above.
void load_control_settings();

// The active layout's names of the keypad keys, valid for the program's life.
const char* key_label_num0();
const char* key_label_num1();
const char* key_label_num2();
const char* key_label_num3();
const char* key_label_ctrl_num5();

}  // namespace tarvelo::viewer
