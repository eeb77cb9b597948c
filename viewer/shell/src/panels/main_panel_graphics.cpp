// The Graphics tab of the main panel and its Experimental renderer section.

#include <imgui.h>

#include <cstdio>
#include <string>

#include "main_panel_tabs.h"
#include "panel_widgets.h"
#include "tarvelo/renderer/device/gpu_device.h"
#include "tarvelo/renderer/models/model_renderer.h"
#include "tarvelo/viewer/shell/panels/graphics_api_texts.h"
#include "tarvelo/viewer/shell/panels/graphics_sliders.h"
#include "tarvelo/viewer/shell/panels/main_panel.h"
#include "tarvelo/viewer/shell/window/window_geometry.h"

namespace tarvelo::viewer {

namespace {

constexpr float graphics_width = 220.0f;
constexpr float experimental_width = 200.0f;
// The tooltip of the renderer combo and of the ReShade flag while depth_readable is false and both
// are greyed.
constexpr const char* opengl_text = graphics_api_not_on_opengl;

void save_if(bool changed, const char* key, float value) {
  if (changed) panel::save_float(key, value);
}

// The setting's slider, saved as it changes, with its note as the tooltip.
void slider(float width, float& value, const GraphicsSlider& s) {
  ImGui::SetNextItemWidth(width);
  save_if(draw_graphics_slider(tr(s.label), value, s), s.key, value);
  // A tooltip goes with the last widget drawn, so this has to follow the slider directly. A null
  // help means no tooltip.
  if (s.help) panel::hover(tr(s.help));
}

// SliderInt edits an int, so the setting goes through a local and is written back and saved on a
// change. AlwaysClamp holds numbers typed into the slider between s.min and s.max, not just
// dragged ones.
void int_slider(float width, std::int32_t& value, const GraphicsIntSlider& s) {
  ImGui::SetNextItemWidth(width);
  int v = value;
  if (ImGui::SliderInt(tr(s.label), &v, s.min, s.max, "%d", ImGuiSliderFlags_AlwaysClamp)) {
    value = v;
    panel::save_int(s.key, v);
  }
  if (s.help) panel::hover(tr(s.help));
}

// The preset shown is worked out from the current settings at each draw and is not stored as a
// choice of its own. An empty match shows as Custom, both in the combo and in the line below it.
void draw_preset(FrameSettings& fs) {
  const GraphicsSettings current = graphics_settings_of(fs);
  const auto match = matching_quality_preset(current);
  ImGui::SetNextItemWidth(graphics_width);
  if (ImGui::BeginCombo(tr("Graphics preset"), match ? tr(quality_preset_name(*match)) : tr("Custom"))) {
    for (QualityPreset preset = 0; preset < 4; ++preset) {
      // With no match, comparing the empty optional with a preset is false, so no row is marked as
      // selected.
      if (!ImGui::Selectable(tr(quality_preset_name(preset)), match == preset)) continue;
      // The preset is laid over a copy of the current settings, so fields it leaves alone keep
      // their values. The save takes both the new and the old set, which is why current must stay
      // unchanged.
      GraphicsSettings chosen = current;
      apply_quality_preset(chosen, preset);
      save_changed_graphics_settings(chosen, current);
      apply_graphics_settings(fs, chosen);
      fs.graphics = chosen;
    }
    ImGui::EndCombo();
  }
  panel::explanation(match ? tr(quality_preset_description(*match)) : tr("Custom (changed by hand)"));
}

// A new sample count is stored and saved at once, but this run goes on with the count it started
// with. The note under the combo tells the two apart.
void draw_antialiasing(FrameSettings& fs) {
  static constexpr int samples[] = {1, 2, 4, 8};
  // Turns a sample count into its place in the list. A count other than 1, 2, 4 or 8 shows as 4x,
  // and the setting itself is left alone until a different entry is picked.
  const int shown = fs.graphics.msaa_samples == 1   ? 0
                    : fs.graphics.msaa_samples == 2 ? 1
                    : fs.graphics.msaa_samples == 8 ? 3
                                                    : 2;
  const char* items[] = {tr("no anti-aliasing"), "2x", "4x", "8x"};
  int index = shown;
  ImGui::SetNextItemWidth(graphics_width);
  if (ImGui::Combo(tr("Anti-aliasing (MSAA)"), &index, items, 4) && index != shown) {
    const GraphicsSettings before = graphics_settings_of(fs);
    GraphicsSettings after = before;
    after.msaa_samples = samples[index];
    save_changed_graphics_settings(after, before);
    fs.graphics.msaa_samples = samples[index];
  }
  const auto chosen = static_cast<std::uint32_t>(fs.graphics.msaa_samples);
  // The first note that applies wins. With 4x asked at the start and 8x chosen now, it says from
  // the next start. With 8x asked, 8x chosen and 4x in use, it says what the card draws with. The
  // note for no anti-aliasing comes when the choice, the request and the use agree on less than 2.
  if (chosen != fs.msaa_asked)
    panel::explanation(tr("(from the next start)"));
  else if (fs.msaa_used != fs.msaa_asked)
    panel::explanation(
        trf("(%ux: this video card does not take it here, drawn with %ux)", fs.msaa_asked, fs.msaa_used)
            .c_str());
  else if (fs.msaa_used < 2)
    panel::explanation(tr("(off: RTS's content loses its alpha to coverage, thin wires break up)"));
}

// A stored 0 means no limit, which would sit below the slider's range. It is shown as 501, one
// step past the highest real limit of 500, and 501 is turned back into 0 on the way out: 500 is
// saved as 500, 501 as 0.
void draw_fps_limit(FrameSettings& fs) {
  int shown = fs.fps_limit == 0 ? 501 : fs.fps_limit;
  ImGui::SetNextItemWidth(graphics_width);
  // AlwaysClamp covers typed numbers too, so a typed 0 becomes 30 and is not taken for the stored
  // 0 that lifts the limit.
  if (ImGui::SliderInt(tr("FPS limit"), &shown, 30, 501, shown >= 501 ? tr("no limit") : tr("%d frames/s"),
                       ImGuiSliderFlags_AlwaysClamp)) {
    fs.fps_limit = shown >= 501 ? 0 : shown;
    panel::save_int("fps_limit", fs.fps_limit);
  }
  panel::explanation(tr("In the background (another window in front, or minimised): at most 30 frames/s."));
}

void draw_window_mode(FrameSettings& fs) {
  // With the mode fixed the combo is left out altogether, not greyed.
  if (fs.window_mode_fixed) return;
  // The combo index is cast straight to WindowMode and back, so these entries have to stay in the
  // order of the enumerators' values.
  const char* items[] = {tr(window_mode_label(WindowMode::windowed)),
                         tr(window_mode_label(WindowMode::borderless)),
                         tr(window_mode_label(WindowMode::fullscreen))};
  int mode = static_cast<int>(fs.window_mode);
  ImGui::SetNextItemWidth(graphics_width);
  if (ImGui::Combo(tr("Window (Alt+Enter)"), &mode, items, 3)) {
    fs.window_mode = static_cast<WindowMode>(mode);
    // Keeps the last mode that was not windowed. Picking windowed leaves it alone, so the choice
    // between borderless and fullscreen is still known afterwards.
    if (fs.window_mode != WindowMode::windowed) fs.fullscreen_mode = fs.window_mode;
    save_setting("window_mode", window_mode_name(static_cast<WindowMode>(mode)));
  }
}

// The details under the first flag are drawn only while the Tarvelo sky is on; turning it off
// hides them without changing their values.
void draw_sky(FrameSettings& fs) {
  panel::flag(tr("Tarvelo sky: atmosphere, volumetric clouds (not as in RTS)"), fs.native_sky, "native_sky");
  if (!fs.native_sky) return;
  ImGui::Indent();
  // Its label holds bare percent signs: drawn as it is, never as a format.
  panel::flag(tr("Cloud cover by the weather (clear 42 %, snow 85 %, rain 92 %)"), fs.cloud_cover_weather,
              "cloud_cover_weather");
  // While the weather sets the cover, the slider is greyed but keeps its value. The flag above has
  // been drawn already, so a click there takes effect on the slider in the same frame.
  ImGui::BeginDisabled(fs.cloud_cover_weather);
  slider(graphics_width, fs.cloud_cover, graphics_sliders::cloud_cover);
  ImGui::EndDisabled();
  panel::flag(tr("Cloud shadows on the ground (experimental renderer)"), fs.cloud_shadows, "cloud_shadows");
  ImGui::BeginDisabled(!fs.cloud_shadows);
  slider(graphics_width, fs.cloud_shadow_darkness, graphics_sliders::cloud_shadow_darkness);
  slider(graphics_width, fs.cloud_shadow_sharpness, graphics_sliders::cloud_shadow_sharpness);
  ImGui::EndDisabled();
  ImGui::Unindent();
}

void draw_hdr(FrameSettings& fs) {
  if (!fs.hdr) return;
  ImGui::SeparatorText("HDR");
  // The place in this list is the number kept as tone_mode, and the test for 4 further down means
  // the last entry. An entry put in before it would shift the saved choices and that test.
  const char* curves[] = {tr("none (as RTS)"), "Khronos PBR Neutral", "AgX (punchy)", "ACES",
                          tr("auto: Khronos by day, AgX by night")};
  int mode = fs.tone_mode;
  ImGui::SetNextItemWidth(graphics_width);
  if (ImGui::Combo(tr("Tone curve (experimental renderer)"), &mode, curves, 5)) {
    fs.tone_mode = mode;
    panel::save_int("tone_mode", mode);
  }
  slider(graphics_width, fs.exposure, graphics_sliders::exposure);
  // The night exposure and the night share appear only with the automatic curve. A night_factor of
  // 0.25 reads as night 25 %.
  if (fs.tone_mode == 4) {
    slider(graphics_width, fs.night_exposure, graphics_sliders::night_exposure);
    panel::explanation(trf("night %.0f %%", fs.night_factor * 100.0).c_str());
  }
  slider(graphics_width, fs.saturation, graphics_sliders::saturation);
}

}  // namespace

// Two kinds of settings meet here. Those in fs are edited in place, most of them saved by key as
// they change. The shading path, merging and back face culling live in the renderer: they are read
// from it, edited in a local and handed back, with no save here. With a null renderer the path
// combo shows RTS and its result goes nowhere, and the other two are not drawn.
void draw_graphics_tab(FrameSettings& fs, renderer::ModelRenderer* renderer) {
  draw_preset(fs);
  draw_antialiasing(fs);
  int path = renderer ? renderer->shading_path() : 0;
  const char* paths[] = {"RTS", tr("Experimental")};
  ImGui::BeginDisabled(!fs.depth_readable);
  ImGui::SetNextItemWidth(graphics_width);
  ImGui::Combo(tr("Renderer (F10)"), &path, paths, 2);
  ImGui::EndDisabled();
  // Placed after EndDisabled, yet still about the combo, which is the last widget drawn. The hover
  // helper accepts disabled widgets, so the reason can be read while the combo is greyed.
  if (!fs.depth_readable) panel::hover(tr(opengl_text));
  // Runs at each draw, changed or not; without a pick it hands back the value read above.
  if (renderer) renderer->set_shading_path(path);
  // The order is the numbering of backend_choice, which Combo writes directly; the store gets a
  // word made from that number.
  const char* backends[] = {tr("Automatic"), "Vulkan", "DirectX 12", "OpenGL"};
  ImGui::SetNextItemWidth(graphics_width);
  if (ImGui::Combo(tr("Graphics API"), &fs.backend_choice, backends, 4))
    save_setting("backend", renderer::backend_setting_name(fs.backend_choice));
  panel::hover(tr(graphics_api_restart_advice));
  panel::explanation(trf("now: %s", fs.backend_name.c_str()).c_str());
  // Dear ImGui takes the widget's identity from the part after ###, which it does not show. The
  // checkbox so stays the same one when the language or the present mode changes the visible text.
  const std::string vsync = std::string(tr("VSync")) + " (" + fs.present_mode_name + ")###vsync";
  ImGui::BeginDisabled(!fs.vsync_switchable);
  wrapped_checkbox(vsync.c_str(), &fs.vsync);
  ImGui::EndDisabled();
  draw_fps_limit(fs);
  draw_window_mode(fs);
  {
    // The range, the entry format and the key come from the shared slider table; the label and the
    // degree format are given here.
    const GraphicsSlider& fov = graphics_sliders::fov;
    ImGui::SetNextItemWidth(graphics_width);
    save_if(slider_with_entry(tr("Field of view (Num+ / Num-)"), fs.fov, fov.min, fov.max, "%.1f\u00b0",
                              fov.entry),
            fov.key, fs.fov);
  }
  ImGui::BeginDisabled(!fs.depth_readable);
  panel::flag(tr("Depth for ReShade"), fs.reshade_depth, "reshade_depth");
  ImGui::EndDisabled();
  panel::hover(fs.depth_readable
                   ? tr("Keeps the scene depth to the end of the frame and, with anti-aliasing, adds a "
                        "copy ReShade can take. In ReShade: RESHADE_DEPTH_INPUT_IS_REVERSED 1, "
                        "RESHADE_DEPTH_MULTIPLIER 20 (see INSTALL.md).")
                   : tr(opengl_text));
  panel::flag(tr("Keep trees off tracks and roads (not as in RTS)"), fs.forest_clearance, "forest_clearance");
  // The distance is greyed while the clearance is off and keeps its value.
  ImGui::BeginDisabled(!fs.forest_clearance);
  slider(graphics_width, fs.forest_clearance_distance, graphics_sliders::forest_clearance_distance);
  ImGui::EndDisabled();
  panel::flag(tr("Tarvelo water: waves, sky reflection, soft shores (not as in RTS)"), fs.native_water,
              "native_water");
  panel::flag(tr("Signal lights at the lens's size, far off a dot (not as in RTS)"),
              fs.signal_lights_real_size, "signal_lights_real_size");
  panel::flag(tr("Sharp cab screens: drawn at a higher resolution (not as in RTS)"), fs.screen_supersampling,
              "screen_supersampling");
  panel::explanation(
      tr("(each screen drawn into an image of its own and blended in linear light: thin lines keep "
         "their brightness, no steps on edges and needles)"));
  ImGui::SetNextItemWidth(graphics_width);
  save_if(slider_with_entry(tr("Near plane seated in the cab (experiment)"), fs.cab_near_plane, 0.0f, 0.3f,
                            tr("%.2f m"), "%.2f"),
          "cab_near_plane", fs.cab_near_plane);
  panel::explanation(
      tr("(0: as anywhere else, 1 cm; RTS draws with 0.2 m: what is nearer the eye is cut away)"));
  draw_sky(fs);
  if (renderer) {
    // Each of these two is read from the renderer, and the setter is called only on a click.
    bool merge = renderer->merge_identical();
    if (wrapped_checkbox(tr("Merge identical primitives (instancing)"), &merge))
      renderer->set_merge_identical(merge);
    bool cull = renderer->cull_back_faces();
    if (wrapped_checkbox(tr("Cull back faces (RTS)"), &cull)) renderer->set_cull_back_faces(cull);
  }
  draw_hdr(fs);
}

// The whole section lies in one disabled scope: without readable depth it is all shown but greyed.
// The details of sun shadows and ambient occlusion are drawn only while their flag is on, and the
// flag is tested after its checkbox, so they appear in the frame of the click.
void draw_experimental_section(FrameSettings& fs) {
  ImGui::SeparatorText(tr("Experimental renderer"));
  ImGui::BeginDisabled(!fs.depth_readable);
  const float w = experimental_width;
  ImGui::SeparatorText(tr("Sun"));
  panel::flag(tr("Sun shadows"), fs.effect_shadows, "effect_shadows");
  panel::hover(tr("Cascaded shadow maps of the sun, as far from the camera as set below."));
  if (fs.effect_shadows) {
    ImGui::Indent();
    slider(w, fs.shadow_distance, graphics_sliders::shadow_distance);
    panel::hover(tr("How far from the camera things cast shadows; farther makes the far cascade coarser."));
    const char* sizes[] = {"1024", "2048", "4096"};
    // Folds any stored size into the three entries: up to 1024 gives the first, below 4096 the
    // second, the rest the third, so 3000 would show as 2048.
    int size = fs.shadow_quality <= 1024 ? 0 : fs.shadow_quality < 4096 ? 1 : 2;
    ImGui::SetNextItemWidth(w);
    if (ImGui::Combo(tr("Shadow quality"), &size, sizes, 3)) {
      // Doubles 1024 once for each step of the index: 0 gives 1024, 1 gives 2048, 2 gives 4096.
      // The entries in sizes must stay in that order.
      fs.shadow_quality = 1024u << size;
      panel::save_int("shadow_quality", fs.shadow_quality);
    }
    panel::hover(
        tr("Texels a side of each cascade's map: sharper shadows, more video memory (4096: 64 MB a "
           "cascade)."));
    int_slider(w, fs.shadow_cascades, graphics_sliders::shadow_cascades);
    slider(w, fs.shadow_softness, graphics_sliders::shadow_softness);
    panel::hover(tr("How blurred shadow edges are, in shadow map texels."));
    panel::flag(tr("Keep the far cascades"), fs.shadow_cache, "shadow_cache");
    panel::hover(tr("The far cascades are drawn every other frame, and at once when the view leaves them."));
    panel::flag(tr("Sharp shadows in the cab"), fs.shadow_cab, "shadow_cab");
    panel::hover(tr("A shadow map of its own around the cab: sharp edges on the desk, one more pass."));
    ImGui::Unindent();
  }
  ImGui::SeparatorText(tr("Lamps"));
  panel::flag(tr("Every lamp, clustered"), fs.effect_clusters, "effect_clusters");
  panel::hover(tr("Every lamp and headlight near the camera lights the scene, not RTS's nine a ring."));
  int_slider(w, fs.lamp_shadows, graphics_sliders::lamp_shadows);
  slider(w, fs.light_range, graphics_sliders::light_range);
  slider(w, fs.headlight_reach, graphics_sliders::headlight_reach);
  // This key holds the word physical or rts, whereas panel::flag writes 1 or 0, so the checkbox
  // saves for itself.
  if (wrapped_checkbox(tr("Physical light falloff"), &fs.physical_falloff))
    save_setting("light_falloff", fs.physical_falloff ? "physical" : "rts");
  panel::hover(
      tr("Headlights and lamps fall off as 1/distance squared with a soft cone edge; off: the RTS light "
         "shapes."));
  slider(w, fs.lamps_daylight, graphics_sliders::lamps_daylight);
  ImGui::SeparatorText(tr("Sky and surroundings"));
  panel::flag(tr("Ambient occlusion, GTAO"), fs.effect_ao, "effect_ao");
  panel::hover(tr("Darkens the sky light in corners and creases, from the depth of the scene."));
  if (fs.effect_ao) {
    ImGui::Indent();
    // One choice a line: the first one's label is long for a narrow panel.
    ImGui::TextUnformatted(tr("Occlusion quality:"));
    // Both radio buttons stand for one flag, and each sets it outright instead of flipping it, so
    // a click on the active one changes nothing.
    if (ImGui::RadioButton(tr("low (half resolution, several times faster)"), fs.ao_low)) {
      fs.ao_low = true;
      save_setting("effect_ao_quality", "low");
    }
    // The part from ## on is not displayed; it only makes the widget's identity differ from
    // another one labelled high.
    if (ImGui::RadioButton(tr("high##occlusion"), !fs.ao_low)) {
      fs.ao_low = false;
      save_setting("effect_ao_quality", "high");
    }
    ImGui::Unindent();
  }
  panel::flag(tr("Aerial perspective"), fs.effect_aerial, "effect_aerial");
  panel::hover(
      tr("Distance haze thinning with height and brighter towards the sun, instead of RTS's linear fog."));
  slider(w, fs.night_ambient, graphics_sliders::night_ambient);
  slider(w, fs.ground_bounce, graphics_sliders::ground_bounce);
  // The FullBright explanation belongs to the FullBright switch.
  panel::flag(tr("Light FullBright as ordinary surfaces"), fs.light_fullbright, "light_fullbright");
  panel::hover(
      tr("MSTS FullBright surfaces (platforms, signs) take sun, sky and lamps; their darkened night textures "
         "are left out."));
  panel::flag(tr("A lamp throws no shadow of its own model"), fs.lamp_own_model, "lamp_own_model");
  // Closes the scope opened under the section's heading. A return added anywhere between the two
  // would leave that scope open for the widgets drawn later.
  ImGui::EndDisabled();
}

}  // namespace tarvelo::viewer
