// The General, World and Performance tabs of the main panel.

#include <imgui.h>

#include <cstdio>
#include <string>

#include "main_panel_tabs.h"
#include "panel_widgets.h"
#include "tarvelo/audio/audio_engine.h"
#include "tarvelo/renderer/device/gpu_timer.h"
#include "tarvelo/renderer/models/model_renderer.h"
#include "tarvelo/viewer/shell/panels/main_panel.h"
#include "tarvelo/viewer/shell/panels/time_panel.h"
#include "tarvelo/viewer/shell/settings/control_settings.h"

namespace tarvelo::viewer {

namespace {

// Pixels. SetNextItemWidth holds for the one widget that follows it, so the width is set again
// before each combo and slider here.
constexpr float general_width = 220.0f;

// A two-item combo; true when the index changed.
bool choice(const char* label, int& index, const char* first, const char* second) {
  // Combo writes the picked index through the reference, so the caller's local already holds the
  // new choice when this returns true. The array has to keep two entries to agree with the count
  // passed below.
  const char* items[] = {first, second};
  ImGui::SetNextItemWidth(general_width);
  return ImGui::Combo(label, &index, items, 2);
}

// Shows the volume the engine reports at each draw and keeps no copy between frames. A null engine
// leaves the heading and the off line, and the pointer is not touched.
void draw_sound(FrameSettings& fs) {
  ImGui::SeparatorText(tr("Sound"));
  if (!fs.audio) {
    panel::explanation(tr("Sound: off"));
    return;
  }
  float volume = fs.audio->master_volume();
  ImGui::SetNextItemWidth(general_width);
  if (slider_with_entry(tr("Sound volume"), volume, 0.0f, 1.0f, "%.2f", "%.2f")) {
    fs.audio->set_master_volume(volume);
    panel::save_float("volume", volume);
  }
  panel::explanation(trf("%zu voices, %zu heard", static_cast<std::size_t>(fs.audio->voice_count()),
                         static_cast<std::size_t>(fs.audio->playing_count()))
                         .c_str());
}

}  // namespace

// The combos and sliders here share one pattern: read the live value into a local, let the widget
// edit the local, and on a change call the setter and then save under the setting's key. Nothing
// is kept between frames, so a value changed elsewhere shows at the next draw.
void draw_general_tab(FrameSettings& fs, ClockState& clock, bool has_environment) {
  // A language number other than 1 shows as Russian, index 0. The combo index doubles as the
  // language number, while the store gets the word en or ru.
  int english = language() == 1 ? 1 : 0;
  // The label holds both languages and bypasses tr, so it reads the same whichever language is
  // set.
  if (choice("Язык / Language", english, "Русский", "English")) {
    set_language(english == 1 ? 1 : 0);
    save_setting("language", english == 1 ? "en" : "ru");
  }
  int layout = no_keypad_layout() ? 1 : 0;
  if (choice(tr("Keys"), layout, tr("RTS (Num0 / Num1)"), tr("Tarvelo (no numeric keypad)"))) {
    set_no_keypad_layout(layout == 1);
    save_setting("key_layout", layout == 1 ? "tarvelo" : "rts");
  }
  bool hints = key_hints();
  if (wrapped_checkbox(tr("Key hints at the bottom of the screen"), &hints)) {
    set_key_hints(hints);
    panel::save_flag("key_hints", hints);
  }
  float mouse = mouse_sensitivity();
  ImGui::SetNextItemWidth(general_width);
  if (slider_with_entry(tr("Mouse sensitivity"), mouse, 0.2f, 3.0f, "%.2f", "%.2f")) {
    set_mouse_sensitivity(mouse);
    // Stores what the getter returns after the set, not the slider's local, so the saved number is
    // the one in force should the setter adjust it. Head motion and switch throws do the same.
    panel::save_float("mouse_sensitivity", mouse_sensitivity());
  }
  float head = head_motion();
  ImGui::SetNextItemWidth(general_width);
  if (slider_with_entry(tr("Head motion in the cab"), head, 0.0f, 3.0f, "%.2f", "%.2f")) {
    set_head_motion(head);
    panel::save_float("head_motion", head_motion());
  }
  panel::explanation(
      tr("(the head nods with speeding up, braking and rail joints and leans in curves; 0: as RTS, "
         "the cab only sways)"));
  // Tarvelo comes first in this combo, so the flag is inverted: own joints true gives index 0,
  // false gives 1. The setter below turns it back with joints == 0.
  int joints = own_rail_joints() ? 0 : 1;
  if (choice(tr("Rail joints"), joints, "Tarvelo", "RTS")) {
    set_own_rail_joints(joints == 0);
    save_setting("rail_joints", joints == 1 ? "rts" : "tarvelo");
  }
  // The combo has already updated joints, so the explanation changes in the same frame as the
  // choice.
  panel::explanation(joints == 1
                         ? tr("(as RTS: a joint every 50 m; on stretches over 2 km four joints 12.5 m apart "
                              "every 600 m)")
                         : tr("(25 m rails; on stretches of 1 km or more between switches welded strings of "
                              "about 800 m with 3 or 4 joints 12.5 m apart between them)"));
  // Here true is index 1, the opposite sense to the rail joints above, though the list and the
  // saved words are in the same order.
  int motion = rts_body_motion() ? 1 : 0;
  if (choice(tr("Body motion"), motion, "Tarvelo", "RTS")) {
    set_rts_body_motion(motion == 1);
    save_setting("body_motion", motion == 1 ? "rts" : "tarvelo");
  }
  panel::explanation(
      motion == 1 ? tr("(as RTS: one swing that grows with the speed, sideways, up and down)")
                  : tr("(each body on its own springs over its bogies: the track's errors under each "
                       "bogie, rail joints and switches, hunting, curves; bounce, pitch, sway, yaw and "
                       "roll)"));
  // The slider is drawn only with Tarvelo's motion. Choosing RTS hides it and writes nothing to
  // its value, which is there again on switching back.
  if (motion == 0) {
    float throws = switch_throws();
    ImGui::SetNextItemWidth(general_width);
    if (slider_with_entry(tr("Throws aside at switches"), throws, 0.0f, 2.0f, "%.2f", "%.2f")) {
      set_switch_throws(throws);
      panel::save_float("switch_throws", switch_throws());
    }
    panel::explanation(
        tr("(1: a smooth push of the bogie, harder with the speed and on the diverging route; 0: none)"));
  }
  // Edits the frame settings in place; unlike the settings above it has no key and is not saved
  // here.
  wrapped_checkbox(tr("Pause (Pause)"), &fs.paused);
  draw_sound(fs);
  ImGui::SeparatorText(tr("Time and weather"));
  draw_time_panel(clock, has_environment);
}

void draw_world_tab(ViewerScene& scene, ViewerCamera& camera, FrameSettings& fs) {
  ImGui::TextUnformatted(trf("Camera: %s", camera.flying ? "fly" : "orbit").c_str());
  scene.draw_panel(camera);
  // This only raises a request in the frame settings. The tab neither saves the view nor clears
  // the flag; the line below shows whatever message is there.
  if (ImGui::Button(tr("Save debug view (Ctrl+F6)"))) fs.save_view_requested = true;
  if (!fs.view_save_message.empty()) ImGui::TextWrapped("%s", fs.view_save_message.c_str());
}

// Prints the figures found in the state: CPU stages first, then the GPU passes, then the
// renderer's own counts. A null renderer ends the tab after the passes, which leaves out the
// multi-draw and parallel recording switches as well.
void draw_performance_tab(ViewerState& state, renderer::ModelRenderer* renderer) {
  const FrameStats& stats = state.stats;
  FrameSettings& fs = state.settings;
  double cpu = 0.0;
  for (int i = 0; i < stage_count; ++i) {
    ImGui::Text("%-7s %6.2f ms", stage_name(i), stats.stage_ms[i]);
    // The wait stage gets its row but stays out of the sum: stages of 3 and 2 ms with a wait of 10
    // ms give 5.00 ms of CPU work.
    if (std::string_view(stage_name(i)) != "wait") cpu += stats.stage_ms[i];
  }
  ImGui::TextUnformatted(trf("CPU work %5.2f ms (without wait)", cpu).c_str());
  if (!fs.gpu_timing) {
    ImGui::TextUnformatted(tr("GPU pass: no timestamp queries on this device"));
  } else {
    const double frame = stats.gpu_frame_ms;
    ImGui::TextUnformatted(
        trf("GPU frame %5.2f ms (the first pass's start to the last one's end)", frame).c_str());
    if (ImGui::BeginTable("##gpu_passes", 2, ImGuiTableFlags_SizingFixedFit)) {
      for (int pass = 0; pass < gpu_pass_count; ++pass) {
        // A pass whose flag is not set gets no row at all, rather than one reading 0 ms.
        if (!stats.gpu_seen_published[pass]) continue;
        const double ms = stats.gpu_ms[pass];
        // A frame time of zero gives a share of 0 instead of a division by zero. A pass of 2 ms in
        // a frame of 8 ms has a share of 0.25, shown as 25 % in orange.
        const double share = frame > 0.0 ? ms / frame : 0.0;
        ImGui::TableNextRow();
        ImGui::TableSetColumnIndex(0);
        const std::string name(renderer::pass_name(static_cast<std::uint32_t>(pass)));
        ImGui::TextUnformatted(tr(name.c_str()));
        ImGui::TableSetColumnIndex(1);
        // Tested from the highest limit down, so the order matters: red from 40 %, orange from 20
        // %, yellow from 10 %, and the style's text colour below that.
        const ImVec4 colour = share >= 0.4   ? ImVec4(1.0f, 0.4f, 0.32f, 1.0f)
                              : share >= 0.2 ? ImVec4(1.0f, 0.64f, 0.28f, 1.0f)
                              : share >= 0.1 ? ImVec4(0.92f, 0.84f, 0.36f, 1.0f)
                                             : ImGui::GetStyleColorVec4(ImGuiCol_Text);
        ImGui::TextColored(colour, "%6.2f ms  %3.0f %%", ms, 100.0 * share);
      }
      // Dear ImGui wants EndTable only after a BeginTable that returned true, so it stays inside
      // the if.
      ImGui::EndTable();
    }
  }
  if (!renderer) return;
  const auto memory = renderer->memory_statistics();
  // The casts give each argument the exact type its format names, std::size_t for %zu and unsigned
  // long long for %llu.
  ImGui::TextUnformatted(trf("GPU: %zu textures, %zu retired waiting, frame %llu done",
                             static_cast<std::size_t>(memory.textures),
                             static_cast<std::size_t>(memory.retired_waiting),
                             static_cast<unsigned long long>(memory.completed_frame))
                             .c_str());
  // A MB here is 1048576 bytes, so 268435456 bytes read as 256 MB.
  ImGui::TextUnformatted(trf("Textures on the GPU: %.0f MB, the trains' %.0f MB",
                             static_cast<double>(memory.texture_bytes) / 1048576.0,
                             static_cast<double>(memory.trains_texture_bytes) / 1048576.0)
                             .c_str());
  ImGui::TextUnformatted(
      trf("Models: %zu instances, %zu primitives, %zu draw calls", static_cast<std::size_t>(memory.instances),
          static_cast<std::size_t>(memory.candidates), static_cast<std::size_t>(memory.draw_entries))
          .c_str());
  ImGui::TextUnformatted(
      trf("Commands in the main pass: %zu", static_cast<std::size_t>(memory.commands_issued)).c_str());
  const bool supported = renderer->multi_draw_supported();
  std::string label = tr("Multi-draw indirect: a model's parts with one texture in one call");
  if (!supported) label += tr(" (not on this device)");
  // Without device support the checkbox is greyed and takes no click, so the stored choice stays
  // as it was. EndDisabled is due in both cases, since BeginDisabled(false) opens a level too.
  ImGui::BeginDisabled(!supported);
  panel::flag(label.c_str(), fs.multi_draw, "multi_draw");
  ImGui::EndDisabled();
  panel::flag(tr("Parallel recording"), fs.parallel_recording, "parallel_recording");
  panel::hover(tr(
      "The shadow cascades and the depth pre-pass are recorded on worker threads while the main pass is."));
}

}  // namespace tarvelo::viewer
