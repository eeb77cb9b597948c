// The graphics tab: the presets, the screen and the renderer's settings with what each costs.

#include <imgui.h>

#include <string>

#include <algorithm>
#include <cfloat>
#include <optional>

#include "tarvelo/game/graphics_table.h"
#include "tarvelo/game/launcher.h"
#include "tarvelo/game/launcher_state.h"
#include "tarvelo/game/menu_style.h"
#include "tarvelo/game/menu_tabs.h"
#include "tarvelo/game/menu_window.h"
#include "tarvelo/renderer/device/gpu_device.h"
#include "tarvelo/viewer/shell/frame/frame_timer.h"
#include "tarvelo/viewer/shell/panels/graphics_api_texts.h"
#include "tarvelo/viewer/shell/panels/graphics_sliders.h"
#include "tarvelo/viewer/shell/panels/main_panel.h"
#include "tarvelo/viewer/shell/panels/slider_aside.h"
#include "tarvelo/viewer/shell/settings/graphics_settings.h"
#include "tarvelo/viewer/shell/settings/rts_config.h"
#include "tarvelo/viewer/shell/settings/settings_store.h"
#include "tarvelo/viewer/shell/text/text_table.h"
#include "tarvelo/viewer/shell/window/window_geometry.h"

namespace tarvelo::game {

namespace {

using viewer::tr;

// In degrees; current_fov falls back on it when RTS's config.ini gives no value.
constexpr float default_rts_fov = 48.7f;

// The result of the click is not passed on. For a value in the graphics settings that is enough,
// as save_graphics_changes finds the difference by comparing.
void check(const char* id, bool& value) { ImGui::Checkbox(id, &value); }

// The setting's row, its slider (id "##" and its key) and its note.
void slider(const viewer::GraphicsSlider& s, float& value, Load cpu = Load::NoEffect,
            Load gpu = Load::NoEffect) {
  // Must be called between the begin and end of a graphics table. The row shows the label; ImGui
  // does not draw text after "##", so the key only serves to tell the widgets apart.
  graphics_row(s.label, cpu, gpu);
  viewer::draw_graphics_slider((std::string("##") + s.key).c_str(), value, s);
  if (s.help) note_text(tr(s.help));
}

void int_slider(const viewer::GraphicsIntSlider& s, std::int32_t& value, Load cpu, Load gpu) {
  graphics_row(s.label, cpu, gpu);
  // The widget works on an int of its own, and the setting is written only when the slider reports
  // a change.
  int v = value;
  if (viewer::slider_int_aside((std::string("##") + s.key).c_str(), &v, s.min, s.max, "%d")) value = v;
  if (s.help) note_text(tr(s.help));
}

// The limits belong to the lower step: 250 m is still Medium, 251 m is AboveMedium and anything
// over 500 m is High.
Load shadow_distance_load(float metres) {
  return metres <= 250.0f ? Load::Medium : metres <= 500.0f ? Load::AboveMedium : Load::High;
}

Load cascade_load(int cascades) {
  return cascades <= 2 ? Load::Medium : cascades == 3 ? Load::AboveMedium : Load::High;
}

// No shadows cost nothing; 1 or 2 are Medium, 3 or 4 AboveMedium, and from 5 on High.
Load lamp_shadow_load(int shadows) {
  return shadows <= 0   ? Load::NoEffect
         : shadows <= 2 ? Load::Medium
         : shadows <= 4 ? Load::AboveMedium
                        : Load::High;
}

// A range below 1 metre is rated almost free; 1000 m is still Medium.
Load light_range_load(float metres) {
  return metres < 1.0f ? Load::AlmostNone : metres <= 1000.0f ? Load::Medium : Load::AboveMedium;
}

// Gives every stored size one of the three list entries: 1024 is 0, 2048 is 1, 4096 is 2, and an
// odd size such as 3000 falls to 1. draw_shadows goes the other way with 1024 << index.
int shadow_quality_index(int size) { return size <= 1024 ? 0 : size < 4096 ? 1 : 2; }

void draw_presets(viewer::GraphicsSettings& graphics, Launcher& launcher) {
  ImGui::SeparatorText(tr("Preset"));
  // Found from the settings themselves on each frame, so changing a setting a preset covers by
  // hand turns the mark to "Custom" without any flag to maintain.
  const std::optional<viewer::QualityPreset> match = viewer::matching_quality_preset(graphics);
  for (viewer::QualityPreset preset = 0; preset < 4; ++preset) {
    if (preset > 0) ImGui::SameLine();
    // Settled before the button is drawn. A press changes the settings but not this value, so the
    // colours pushed for the button and the pop after it stay paired.
    const bool chosen = match == preset;
    if (chosen) push_button_colours(go_colours);
    if (ImGui::Button(tr(viewer::quality_preset_name(preset)), ImVec2(140, 0)))
      press_graphics_preset(launcher, preset);
    if (chosen) ImGui::PopStyleColor(3);
  }
  // Something must end this line: the amber text does, and otherwise NewLine. Without that the
  // note would land beside the buttons.
  ImGui::SameLine();
  ImGui::AlignTextToFramePadding();
  if (!match)
    ImGui::TextColored(amber_colour, "%s", tr("Custom (changed by hand)"));
  else
    ImGui::NewLine();
  note_text(
      match ? tr(viewer::quality_preset_description(*match))
            : tr("A preset sets the costly settings together: the shadows, the ambient occlusion, the lamp "
                 "and cloud shadows. Anti-aliasing and the look (HDR, exposure, the lamps' strength, the sky "
                 "and the water) stay as they are."));
  ImGui::Spacing();
  ImGui::TextDisabled("%s", tr("The load on the processor (CPU) and the video card (GPU):"));
  // The legend casts 1 to 6 to Load, so it depends on the numbering of that enum; a level outside
  // this range would not appear.
  for (int load = 1; load <= 6; ++load) {
    ImGui::SameLine();
    ImGui::TextColored(load_colour(static_cast<Load>(load)), "%s", tr(load_text(static_cast<Load>(load))));
  }
}

void draw_screen(Launcher& launcher, float label_width) {
  Launcher::State& s = launcher.state();
  ImGui::SeparatorText(tr("Screen"));
  // ImGui wants EndTable only after a table that really began, so a false result leaves the
  // function at once. The other groups follow the same pattern.
  if (!begin_graphics_table("##screen", label_width)) return;
  graphics_row("Graphics API", Load::NotApplicable, Load::NotApplicable);
  const std::optional<std::string> backend_text = viewer::read_setting("backend");
  // A missing or unknown setting shows as entry 0, Automatic. The chosen index goes straight to
  // backend_setting_name, so the list below must keep the order of the backend numbers.
  int backend = backend_text ? renderer::parse_backend_setting(*backend_text).value_or(0) : 0;
  const char* backends[] = {tr("Automatic"), "Vulkan", "DirectX 12", "OpenGL"};
  if (ImGui::Combo("##backend", &backend, backends, 4))
    viewer::save_setting("backend", renderer::backend_setting_name(backend));
  note_text(tr(viewer::graphics_api_advice));

  graphics_row("Window mode", Load::NoEffect, Load::NoEffect);
  const char* modes[] = {tr(viewer::window_mode_label(viewer::WindowMode::windowed)),
                         tr(viewer::window_mode_label(viewer::WindowMode::borderless)),
                         tr(viewer::window_mode_label(viewer::WindowMode::fullscreen))};
  // Clamped because the number picks one of three labels. The labels must follow the order of
  // WindowMode, as the index is cast back to it for saving.
  int mode = std::clamp<int>(s.window_mode, 0, 2);
  if (ImGui::Combo("##window_mode", &mode, modes, 3)) {
    s.window_mode = static_cast<std::uint8_t>(mode);
    viewer::save_setting("window_mode", viewer::window_mode_name(static_cast<viewer::WindowMode>(mode)));
  }

  graphics_row("VSync", Load::NoEffect, Load::NoEffect);
  check("##vsync", s.vsync);

  graphics_row("FPS limit", Load::NotApplicable, Load::NotApplicable);
  // The slider has one position more than the real limits: 30 to 500 are frames a second and 501
  // stands for no limit, which is stored as 0.
  int fps = fps_slider_position(s.fps_limit);
  // The finished text is given to the slider in place of a number format, so that its last
  // position can show words.
  const std::string fps_text = fps >= 501 ? tr("no limit") : viewer::trf("%d frames/s", fps);
  if (viewer::slider_int_aside("##fps_limit", &fps, 30, 501, fps_text.c_str(), ImGuiSliderFlags_AlwaysClamp))
    move_fps_slider(launcher, fps);
  note_text(tr("In the background (another window in front, or minimised): at most 30 frames/s."));

  const int samples = s.graphics.msaa_samples;
  graphics_row("Anti-aliasing (MSAA)", Load::NoEffect, samples >= 8 ? Load::High : Load::AboveMedium);
  static constexpr int sample_counts[] = {1, 2, 4, 8};
  // Finds the list entry for the stored count: 1, 2 and 8 have their own, and any other value
  // shows as 4x.
  const int shown = samples == 1 ? 0 : samples == 2 ? 1 : samples == 8 ? 3 : 2;
  int index = shown;
  const char* msaa[] = {tr("no anti-aliasing"), "2x", "4x", "8x"};
  // Picking the entry already shown writes nothing, so an unusual stored count is not replaced by
  // accident.
  if (ImGui::Combo("##msaa", &index, msaa, 4) && index != shown)
    s.graphics.msaa_samples = sample_counts[index];
  // Reads the setting again instead of the copy taken above, so the note fits a choice made in
  // this same frame.
  if (s.graphics.msaa_samples < 2)
    note_text(
        tr("Without it RTS's content loses its alpha to coverage: glass and see-through overlays hide what "
           "is drawn behind them, thin wires break up."));
  else if (s.graphics.msaa_samples != 4)
    note_text(tr("2x and 8x where the video card takes them, else 4x. RTS draws with 4x."));

  graphics_row("Field of view", Load::AlmostNone, Load::AlmostNone);
  // Either the player's own value or the one from RTS's configuration; the slider moves a copy.
  float fov = current_fov(launcher);
  const viewer::GraphicsSlider& range = viewer::graphics_sliders::fov;
  if (viewer::slider_with_entry("##fov", fov, range.min, range.max, tr("%.1f degrees"), range.entry)) {
    // From here on current_fov returns this value and no longer looks at RTS's configuration. It
    // is saved at once because the field of view is kept in the launcher's state, apart from the
    // graphics settings compared at the end of the frame.
    s.fov = fov;
    viewer::save_setting("fov", viewer::float_to_text(fov));
  }
  if (!s.fov) note_text(tr("RTS's, from its config.ini, until changed here or in the game (Num+ / Num-)."));
  ImGui::EndTable();
  note_text(
      tr("Window mode: full screen takes the monitor in its own mode; a borderless window covers it and "
         "Alt+Tab is quicker. In the game Alt+Enter switches between the window and full screen."));
}

void draw_renderer(viewer::GraphicsSettings& g, float label_width) {
  ImGui::SeparatorText(tr("Renderer"));
  if (!begin_graphics_table("##renderer", label_width)) return;
  graphics_row("Experimental renderer", Load::AlmostNone, Load::Medium);
  check("##experimental", g.experimental);
  note_text(
      tr("Tarvelo's own lighting, with the shadows, the ambient occlusion and the lamps below. Off: as RTS "
         "draws."));
  graphics_row("HDR", Load::NoEffect, Load::AlmostNone);
  check("##hdr", g.hdr);
  ImGui::SameLine();
  ImGui::TextDisabled("%s", tr("tone curve with the experimental renderer"));
  // Without HDR these rows are left out rather than greyed. Their values stay as they are and
  // return with the rows.
  if (g.hdr) {
    graphics_row("Tone curve", Load::NoEffect, Load::NoEffect);
    const char* tones[] = {tr("none (as RTS)"), "Khronos PBR Neutral", "AgX (punchy)", "ACES",
                           tr("auto: Khronos by day, AgX by night")};
    // Only the shown index is clamped; the setting itself changes when an entry is picked. The
    // order of the list is the meaning of tone_mode, so entries cannot be moved freely.
    int tone = std::clamp(g.tone_mode, 0, 4);
    if (ImGui::Combo("##tone", &tone, tones, 5)) g.tone_mode = tone;
    slider(viewer::graphics_sliders::exposure, g.exposure);
    // Only entry 4 changes the curve between day and night, so the night exposure is offered for
    // that one alone.
    if (g.tone_mode == 4) slider(viewer::graphics_sliders::night_exposure, g.night_exposure);
    slider(viewer::graphics_sliders::saturation, g.saturation);
  }
  ImGui::EndTable();
}

void draw_shadows(viewer::GraphicsSettings& g, float label_width) {
  ImGui::SeparatorText(tr("Shadows"));
  if (!begin_graphics_table("##shadows", label_width)) return;
  graphics_row("Sun shadows", Load::AboveMedium, Load::High);
  check("##shadows", g.effect_shadows);
  // Called with a condition on every frame instead of inside an if, so the EndDisabled below has
  // its partner whatever the checkbox says.
  ImGui::BeginDisabled(!g.effect_shadows);
  // Rated before the slider is drawn, so the load colours follow a drag one frame later.
  const Load distance = shadow_distance_load(g.shadow_distance);
  slider(viewer::graphics_sliders::shadow_distance, g.shadow_distance, distance, distance);
  const int quality = shadow_quality_index(g.shadow_quality);
  graphics_row("Shadow quality", Load::NoEffect,
               quality == 0   ? Load::Medium
               : quality == 1 ? Load::AboveMedium
                              : Load::High);
  // The three entries stand for 1024 << 0, << 1 and << 2, which are 1024, 2048 and 4096. Writing
  // only when the entry differs keeps a stored size between them until another is picked.
  int chosen = quality;
  const char* sizes[] = {"1024", "2048", "4096"};
  if (ImGui::Combo("##shadow_quality", &chosen, sizes, 3) && chosen != quality)
    g.shadow_quality = 1024 << chosen;
  // The 64 MB come from 4096 x 4096 texels at 4 bytes each; at the same depth 2048 would take 16
  // MB a cascade.
  note_text(
      tr("Texels a side of each cascade's map: sharper shadows, more video memory (4096: 64 MB a cascade)."));
  // One rating serves both columns: up to 2 cascades are Medium, 3 AboveMedium, 4 or more High.
  const Load cascades = cascade_load(g.shadow_cascades);
  int_slider(viewer::graphics_sliders::shadow_cascades, g.shadow_cascades, cascades, cascades);
  slider(viewer::graphics_sliders::shadow_softness, g.shadow_softness, Load::NoEffect, Load::AlmostNone);
  graphics_row("Keep the far cascades", Load::AlmostNone, Load::AlmostNone);
  check("##shadow_cache", g.shadow_cache);
  note_text(tr("The far cascades are drawn every other frame, and at once when the view leaves them."));
  graphics_row("Sharp shadows in the cab", Load::Medium, Load::Medium);
  check("##shadow_cab", g.shadow_cab);
  note_text(tr("A shadow map of its own around the cab: sharp edges on the desk, one more pass."));
  ImGui::EndDisabled();
  ImGui::EndTable();
}

void draw_occlusion(viewer::GraphicsSettings& g, float label_width) {
  ImGui::SeparatorText(tr("Ambient occlusion"));
  if (!begin_graphics_table("##occlusion", label_width)) return;
  // Used for both rows of this group, so the switch and the quality show the same load.
  const Load gpu = g.ao_low ? Load::High : Load::VeryHigh;
  graphics_row("Ambient occlusion, GTAO", Load::Medium, gpu);
  check("##ao", g.effect_ao);
  note_text(tr("Darkens the sky light in corners and creases, from the depth of the scene."));
  ImGui::BeginDisabled(!g.effect_ao);
  graphics_row("Occlusion quality", Load::NoEffect, gpu);
  // Both buttons stand for one bool, so exactly one of them is marked. RadioButton only reports
  // the click, and the value has to be set here.
  if (ImGui::RadioButton(tr("low (half resolution, several times faster)"), g.ao_low)) g.ao_low = true;
  ImGui::SameLine();
  // ImGui draws only "high"; the part after "##" keeps this button's id apart from others with the
  // same label.
  if (ImGui::RadioButton(tr("high##occlusion"), !g.ao_low)) g.ao_low = false;
  ImGui::EndDisabled();
  ImGui::EndTable();
}

void draw_lamps(viewer::GraphicsSettings& g, float label_width) {
  ImGui::SeparatorText(tr("Lamps"));
  if (!begin_graphics_table("##lamps", label_width)) return;
  graphics_row("Every lamp, clustered", Load::AlmostNone, Load::Medium);
  check("##clusters", g.effect_clusters);
  note_text(tr("Every lamp and headlight near the camera lights the scene, not RTS's nine a ring."));
  // The count is rated once for both columns: 0 gives no load, 4 gives AboveMedium.
  const Load lamp_shadows = lamp_shadow_load(g.lamp_shadows);
  int_slider(viewer::graphics_sliders::lamp_shadows, g.lamp_shadows, lamp_shadows, lamp_shadows);
  const Load range = light_range_load(g.light_range);
  slider(viewer::graphics_sliders::light_range, g.light_range, range, range);
  slider(viewer::graphics_sliders::headlight_reach, g.headlight_reach, Load::NoEffect, Load::AlmostNone);
  // The rows from here on do not depend on the clustered lamps switch, so they are not greyed with
  // it.
  graphics_row("Physical light falloff", Load::NoEffect, Load::NoEffect);
  check("##light_falloff", g.physical_falloff);
  note_text(
      tr("Headlights and lamps fall off as 1/distance squared with a soft cone edge; off: the RTS light "
         "shapes."));
  slider(viewer::graphics_sliders::lamps_daylight, g.lamps_daylight);
  slider(viewer::graphics_sliders::night_ambient, g.night_ambient);
  slider(viewer::graphics_sliders::ground_bounce, g.ground_bounce, Load::NoEffect, Load::AlmostNone);
  graphics_row("Light FullBright as ordinary surfaces", Load::NoEffect, Load::NoEffect);
  check("##fullbright", g.light_fullbright);
  note_text(
      tr("MSTS FullBright surfaces (platforms, signs) take sun, sky and lamps; their darkened night textures "
         "are left out."));
  graphics_row("A lamp throws no shadow of its own model", Load::AlmostNone, Load::NoEffect);
  check("##lamp_own_model", g.lamp_own_model);
  ImGui::EndTable();
}

// Called outside the block that greys the experimental groups, so the rows here that need the
// experimental renderer disable themselves.
void draw_sky(viewer::GraphicsSettings& g, float label_width) {
  ImGui::SeparatorText(tr("Sky and water"));
  if (!begin_graphics_table("##sky", label_width)) return;
  graphics_row("Tarvelo sky: atmosphere, volumetric clouds (not as in RTS)", Load::AlmostNone,
               Load::AboveMedium);
  check("##native_sky", g.native_sky);
  // Disabled blocks add up in ImGui: an inner block with a false condition does not enable what an
  // outer one has disabled. Without the native sky everything down to the matching end is
  // therefore grey.
  ImGui::BeginDisabled(!g.native_sky);
  graphics_row("Cloud cover by the weather (clear 42 %, snow 85 %, rain 92 %)", Load::NoEffect,
               Load::NoEffect);
  check("##cloud_cover_weather", g.cloud_cover_weather);
  // The slider is grey while the weather sets the cover, since the two would decide the same
  // thing.
  ImGui::BeginDisabled(g.cloud_cover_weather);
  slider(viewer::graphics_sliders::cloud_cover, g.cloud_cover, Load::NoEffect, Load::AlmostNone);
  ImGui::EndDisabled();
  // Cloud shadows need both the native sky around this block and the experimental renderer; their
  // two sliders also need the shadows switched on. Three EndDisabled calls close these levels from
  // the inside out.
  ImGui::BeginDisabled(!g.experimental);
  graphics_row("Cloud shadows on the ground (experimental renderer)", Load::NoEffect, Load::Medium);
  check("##cloud_shadows", g.cloud_shadows);
  ImGui::BeginDisabled(!g.cloud_shadows);
  slider(viewer::graphics_sliders::cloud_shadow_darkness, g.cloud_shadow_darkness);
  slider(viewer::graphics_sliders::cloud_shadow_sharpness, g.cloud_shadow_sharpness);
  ImGui::EndDisabled();
  ImGui::EndDisabled();
  ImGui::EndDisabled();
  // Opened again on its own because aerial perspective depends on the experimental renderer but
  // not on the native sky.
  ImGui::BeginDisabled(!g.experimental);
  graphics_row("Aerial perspective", Load::NoEffect, Load::AlmostNone);
  check("##aerial", g.effect_aerial);
  note_text(
      tr("Distance haze thinning with height and brighter towards the sun, instead of RTS's linear fog."));
  ImGui::EndDisabled();
  // The water stands outside both conditions and can be switched in either renderer.
  graphics_row("Tarvelo water: waves, sky reflection, soft shores (not as in RTS)", Load::NoEffect,
               Load::Medium);
  check("##native_water", g.native_water);
  ImGui::EndTable();
}

void draw_world(viewer::GraphicsSettings& g, float label_width) {
  ImGui::SeparatorText(tr("World"));
  if (!begin_graphics_table("##world", label_width)) return;
  graphics_row("Keep trees off tracks and roads (not as in RTS)", Load::AlmostNone, Load::NoEffect);
  check("##forest_clearance", g.forest_clearance);
  // The distance has no use without the clearance, so it is greyed but keeps its value.
  ImGui::BeginDisabled(!g.forest_clearance);
  slider(viewer::graphics_sliders::forest_clearance_distance, g.forest_clearance_distance);
  ImGui::EndDisabled();
  graphics_row("Signal lights at the lens's size, far off a dot (not as in RTS)", Load::NoEffect,
               Load::NoEffect);
  check("##signal_lights", g.signal_lights_real_size);
  graphics_row("Sharp cab screens: drawn at a higher resolution (not as in RTS)", Load::AlmostNone,
               Load::AlmostNone);
  check("##screen_supersampling", g.screen_supersampling);
  graphics_row("Depth for ReShade", Load::NoEffect, Load::AlmostNone);
  check("##reshade_depth", g.reshade_depth);
  note_text(
      tr("Keeps the scene depth to the end of the frame and, with anti-aliasing, adds a copy ReShade can "
         "take. In ReShade: RESHADE_DEPTH_INPUT_IS_REVERSED 1, RESHADE_DEPTH_MULTIPLIER 20 (see "
         "INSTALL.md)."));
  ImGui::EndTable();
}

}  // namespace

// Turns the stored limit into a slider position: 0 becomes 501, 144 stays 144, and 10 is raised to
// 30.
int fps_slider_position(int fps_limit) { return fps_limit == 0 ? 501 : std::clamp(fps_limit, 30, 501); }

// The way back from fps_slider_position: 501 and above are stored as 0, no limit. It clamps for
// itself because it can be called without the slider, and it saves at once, as the limit is not
// part of the graphics settings.
void move_fps_slider(Launcher& launcher, int position) {
  Launcher::State& s = launcher.state();
  position = std::clamp(position, 30, 501);
  s.fps_limit = position >= 501 ? 0 : position;
  viewer::save_setting("fps_limit", std::to_string(s.fps_limit));
}

// Changes only the settings in memory; writing them is left to the next save_graphics_changes.
void press_graphics_preset(Launcher& launcher, int preset) {
  viewer::apply_quality_preset(launcher.state().graphics, preset);
}

void save_graphics_changes(Launcher& launcher) {
  Launcher::State& s = launcher.state();
  // Compared with what the file got last rather than with the frame's start, so a change made
  // between two frames (a widget's function called directly) is saved as well.
  if (!s.graphics_saved) s.graphics_saved = viewer::read_graphics_settings();
  // The usual case on a frame without changes, which then writes nothing.
  if (s.graphics == *s.graphics_saved) return;
  // Both versions are passed so that the changed settings can be told from the rest. The copy
  // below must follow, or the same difference would be saved again on each frame.
  viewer::save_changed_graphics_settings(s.graphics, *s.graphics_saved);
  s.graphics_saved = s.graphics;
}

// The player's own value wins. Otherwise RTS's value is kept together with the folder it was read
// from, so the configuration is read again only when the folder changes and not on every frame.
float current_fov(Launcher& launcher) {
  Launcher::State& s = launcher.state();
  if (s.fov) return *s.fov;
  if (s.root != s.rts_fov_root) {
    // Noted before the reading, so a folder without a usable value is not tried again on each
    // frame; it keeps the default set next. A value that is found is held between 15 and 100
    // degrees.
    s.rts_fov_root = s.root;
    s.rts_fov = default_rts_fov;
    if (!s.root.empty())
      if (const std::optional<float> fov = viewer::config_value(viewer::read_rts_config(s.root), "fov"))
        s.rts_fov = std::clamp(*fov, 15.0f, 100.0f);
  }
  return s.rts_fov;
}

// Draws the groups from top to bottom into a scrolling child window of the given height and saves
// what changed. The groups edit the settings in the launcher's state directly, so the order of
// calls decides which rows already see a change made in this frame.
void draw_graphics_tab(Launcher& launcher, float height) {
  Launcher::State& s = launcher.state();
  if (!s.graphics_saved) s.graphics_saved = viewer::read_graphics_settings();
  if (ImGui::BeginChild("##graphics", ImVec2(0, height),
                        ImGuiChildFlags_Borders | ImGuiChildFlags_AlwaysUseWindowPadding)) {
    // Three tenths of the width within limits: 1000 pixels give 300, 600 would give 180 and are
    // raised to 220, 1400 would give 420 and are cut to 360. The groups share it so that their
    // columns line up.
    const float label_width = std::clamp(ImGui::GetContentRegionAvail().x * 0.3f, 220.0f, 360.0f);
    viewer::GraphicsSettings& g = s.graphics;
    draw_presets(g, launcher);
    ImGui::Spacing();
    draw_screen(launcher, label_width);
    draw_renderer(g, label_width);
    // Read after draw_renderer, which holds the switch, so the warning and the greying below react
    // in the same frame.
    if (!g.experimental)
      warning_text(
          tr("The shadows, the ambient occlusion and the lamps below work with the experimental renderer "
             "only."));
    // Covers the shadows, the occlusion and the lamps; the sky and the world have rows that work
    // without the experimental renderer and stay outside.
    ImGui::BeginDisabled(!g.experimental);
    draw_shadows(g, label_width);
    draw_occlusion(g, label_width);
    draw_lamps(g, label_width);
    ImGui::EndDisabled();
    draw_sky(g, label_width);
    draw_world(g, label_width);
    note_text(
        tr("The game reads these at its start; they are in the game's panel as well, and what is changed "
           "there shows here."));
  }
  // ImGui wants EndChild even when BeginChild returned false, so it stands outside the if.
  ImGui::EndChild();
  // Runs once after all the widgets, also when the child was not drawn, so changes from elsewhere
  // are saved too.
  save_graphics_changes(launcher);
}

}  // namespace tarvelo::game
