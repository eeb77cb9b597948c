/*
 * Runs one interface frame and chooses what it shows: the menu, the loading overlay, the small
 * remains of a hidden panel, or the panel window with its tabs. draw_main_panel makes the choice,
 * and each of its paths ends the frame it began. FrameSettings carries the open tab, the start of
 * the fade and the end of the Escape hint from frame to frame; a negative time means not started.
 * slider_with_entry is a widget of its own that joins a slider to a typed number.
 */
#include "tarvelo/viewer/shell/panels/main_panel.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "main_panel_tabs.h"
#include "panel_widgets.h"
#include "tarvelo/formats/text/text_numbers.h"
#include "tarvelo/viewer/shell/panels/flow_layout.h"
#include "tarvelo/viewer/shell/panels/interface_setup.h"
#include "tarvelo/viewer/shell/panels/keys_help.h"
#include "tarvelo/viewer/shell/panels/screen_message_area.h"
#include "tarvelo/viewer/shell/panels/slider_aside.h"
#include "tarvelo/viewer/shell/panels/time_panel.h"
#include "tarvelo/viewer/shell/settings/control_settings.h"
#include "tarvelo/viewer/shell/text/text_table.h"

namespace tarvelo::viewer {

namespace {

constexpr ImU32 loading_colour(int alpha) { return IM_COL32(0x16, 0x18, 0x1D, alpha); }

// Uncovers the scene over half a second, counted from the first frame in which it is ready.
void draw_fade(FrameSettings& fs, double now) {
  if (fs.fade_start < 0.0) fs.fade_start = now;
  const double t = std::clamp(2.0 * (now - fs.fade_start), 0.0, 1.0);
  const double a = 1.0 - t;
  if (a <= 0.0) return;
  // A smooth curve with a flat start and end: after 0.25 s a is 0.5 and alpha is 0.5 * 255, cut to
  // 127.
  const int alpha = static_cast<int>((3.0 - 2.0 * a) * a * a * 255.0);
  ImGui::GetForegroundDrawList()->AddRectFilled(ImVec2(0, 0), ImGui::GetIO().DisplaySize,
                                                loading_colour(alpha));
}

void draw_escape_hint() {
  const char* text = tr("Esc: the Tarvelo panel and the DLL cab window");
  const ImVec2 size = ImGui::CalcTextSize(text);
  ImDrawList* list = ImGui::GetForegroundDrawList();
  // The box leaves 4 pixels around the text, which starts at 10, 10.
  list->AddRectFilled(ImVec2(6.0f, 6.0f), ImVec2(size.x + 14.0f, size.y + 14.0f), IM_COL32(0, 0, 0, 0x90),
                      3.0f);
  list->AddText(ImVec2(10.0f, 10.0f), IM_COL32(0xD0, 0xD0, 0xD0, 0xFF), text);
}

void draw_hidden(ViewerScene& scene, ViewerCamera& camera, ViewerState& state, double now) {
  FrameSettings& fs = state.settings;
  // A one-pixel window outside the screen gives draw_scene_panel_hidden a window to run in. It
  // takes no input or focus and leaves no entry in the saved layout.
  ImGui::SetNextWindowPos(ImVec2(-10.0f, -10.0f));
  ImGui::SetNextWindowSize(ImVec2(1.0f, 1.0f));
  ImGui::Begin("##viewer_hidden", nullptr,
               ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                   ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoCollapse |
                   ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoSavedSettings |
                   ImGuiWindowFlags_NoMouseInputs | ImGuiWindowFlags_NoFocusOnAppearing |
                   ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoNav);
  draw_scene_panel_hidden(scene, camera);
  ImGui::End();
  // The first hidden frame after loading allows 10 seconds; an end already set by Escape in
  // draw_main_panel is positive and is kept.
  if (fs.esc_hint_until < 0.0) fs.esc_hint_until = now + 10.0;
  draw_fps_overlay(state);
  if (key_hints() && now < fs.esc_hint_until) draw_escape_hint();
}

void draw_panel_window(ViewerScene& scene, ViewerCamera& camera, ClockState& clock,
                       renderer::ModelRenderer* renderer, ViewerState& state, bool has_environment) {
  FrameSettings& fs = state.settings;
  draw_fps_overlay(state);
  // A fixed first width, so that the wrapped labels do not steer the fit to the content; the
  // height fits the first tab.
  ImGui::SetNextWindowSize(ImVec2(33.0f * ImGui::GetFontSize(), 0.0f), ImGuiCond_FirstUseEver);
  // ImGui takes the id from "###viewer" on, so the window keeps its saved place when the
  // translated title changes.
  ImGui::Begin(tr("Tarvelo viewer###viewer"));
  const std::string name(scene.display_name());
  ImGui::TextUnformatted(name.c_str());
  ImGui::TextUnformatted(trf("FPS %.0f  |  %.2f ms avg, %.2f ms worst", state.stats.fps, state.stats.avg_ms,
                             state.stats.worst_ms)
                             .c_str());
  const char* counter = fs.fps_counter ? tr("FPS on screen: on") : tr("FPS on screen: off");
  // Beside the figures while it fits there, else under them.
  const float counter_width = ImGui::CalcTextSize(counter).x + 2.0f * ImGui::GetStyle().FramePadding.x;
  same_line_if_fits(counter_width);
  if (ImGui::SmallButton(counter)) {
    fs.fps_counter = !fs.fps_counter;
    panel::save_flag("fps_counter", fs.fps_counter);
  }
  if (ImGui::BeginTabBar("##panel_tabs")) {
    const bool train = scene.has_train_panel();
    // BeginTabItem is true for the selected tab, so fs.tab follows ImGui's choice. Contents are
    // drawn by the switch below, after the tab bar is closed.
    const auto tab = [&fs](const char* label, std::uint8_t number) {
      if (!ImGui::BeginTabItem(label)) return;
      fs.tab = number;
      ImGui::EndTabItem();
    };
    tab(tr("General"), 0);
    tab(tr("Graphics"), 1);
    if (train) tab(tr("Train"), 2);
    tab(tr("World"), 3);
    tab(tr("Performance"), 4);
    tab(tr("Controls"), 5);
    ImGui::EndTabBar();
    // The train may go while its tab is open; without this the switch would still call
    // draw_train_panel in this frame.
    if (fs.tab == 2 && !train) fs.tab = 0;
  }
  // Tabs other than World also run draw_scene_panel_hidden, so that call goes on while its tab is
  // not shown; a new tab needs it too.
  switch (fs.tab) {
    case 5:
      draw_keys_help();
      draw_scene_panel_hidden(scene, camera);
      break;
    case 2:
      scene.draw_train_panel();
      draw_scene_panel_hidden(scene, camera);
      break;
    case 0:
      draw_general_tab(fs, clock, has_environment);
      draw_scene_panel_hidden(scene, camera);
      break;
    case 1:
      draw_graphics_tab(fs, renderer);
      draw_experimental_section(fs);
      draw_scene_panel_hidden(scene, camera);
      break;
    case 3:
      draw_world_tab(scene, camera, fs);
      break;
    case 4:
      draw_scene_panel_hidden(scene, camera);
      draw_performance_tab(state, renderer);
      break;
    default:
      break;
  }
  ImGui::End();
}

}  // namespace

void draw_main_panel(ViewerScene& scene, ViewerCamera& camera, ClockState& clock,
                     renderer::ModelRenderer* renderer, ViewerState& state, bool has_environment) {
  FrameSettings& fs = state.settings;
  begin_interface_frame();
  if (fs.menu_window) {
    scene.draw_panel(camera);
    end_interface_frame();
    return;
  }
  const SceneStatus status = scene.status();
  if (!status.ready) {
    draw_loading_overlay(status);
    // Both times are reset while loading, so the fade and the first hint start afresh when the
    // scene is ready again.
    fs.fade_start = -1.0;
    fs.esc_hint_until = -1.0;
    end_interface_frame();
    return;
  }
  const double now = ImGui::GetTime();
  draw_fade(fs, now);
  if (fs.paused) post_screen_message(tr("PAUSE (Pause)"), IM_COL32(0xFF, 0xE0, 0x40, 0xFF));
  // False ignores key repeat, so holding Escape toggles once. The key is left alone when the scene
  // handles it or a text field is being edited.
  if (ImGui::IsKeyPressed(ImGuiKey_Escape, false) && !scene.handles_escape() &&
      !ImGui::GetIO().WantTextInput) {
    // Switched before the test below, so the panel appears or goes in this same frame.
    set_panel_visible(!panel_visible());
    if (!panel_visible()) fs.esc_hint_until = now + 8.0;
  }
  if (!panel_visible())
    draw_hidden(scene, camera, state, now);
  else
    draw_panel_window(scene, camera, clock, renderer, state, has_environment);
  end_interface_frame();
}

// Returns true when either the slider or the typed number changed the value.
bool slider_with_entry(const char* label, float& value, float min, float max, const char* display_format,
                       const char* entry_format, int slider_flags) {
  const ImGuiStyle& style = ImGui::GetStyle();
  const float entry_width = ImGui::CalcTextSize("000000.0").x + 2.0f * style.FramePadding.x;
  // Slider, gap and entry together fill the usual item width; in a narrow panel the slider keeps
  // 40 pixels and the pair grows wider.
  const float slider_width = std::max(40.0f, ImGui::CalcItemWidth() - entry_width - style.ItemInnerSpacing.x);
  bool changed = false;
  // The inner ids are the same for each slider, so label has to set them apart.
  ImGui::PushID(label);
  ImGui::SetNextItemWidth(slider_width);
  // Only the logarithmic flag is let through; other bits in slider_flags have no effect.
  changed = slider_float_aside("##slider", &value, min, max, display_format,
                               slider_flags & ImGuiSliderFlags_Logarithmic);
  ImGui::SameLine(0.0f, style.ItemInnerSpacing.x);
  ImGui::SetNextItemWidth(entry_width);
  char typed[64];
  // Refilled from value on each frame, while ImGui keeps the text being edited in its own buffer.
  // entry_format must take exactly one double.
  std::snprintf(typed, sizeof typed, entry_format, static_cast<double>(value));
  ImGui::InputText("##typed", typed, sizeof typed, ImGuiInputTextFlags_CharsDecimal);
  // The number is applied when the field is left after an edit, not at each keystroke.
  if (ImGui::IsItemDeactivatedAfterEdit()) {
    std::size_t used = 0;
    const double number = formats::c_strtod(typed, &used);
    // Empty text or a number too large for a double leaves value as it was; 7 typed with a max of
    // 4 gives 4.
    if (used > 0 && std::isfinite(number)) {
      value = std::clamp(static_cast<float>(number), min, max);
      changed = true;
    }
  }
  label_aside(label);
  ImGui::PopID();
  return changed;
}

}  // namespace tarvelo::viewer
