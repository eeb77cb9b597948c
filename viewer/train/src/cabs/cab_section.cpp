// The 3D cab section of the trains window and of the locomotive-DLL cab window: the switch of
// the 3D cab, its help, the walking options and the walking speeds.
#include <imgui.h>

#include <algorithm>

#include "core/train_model.h"
#include "tarvelo/viewer/shell/panels/wrapped_checkbox.h"
#include "tarvelo/viewer/shell/settings/control_settings.h"
#include "tarvelo/viewer/shell/text/text_table.h"

namespace tarvelo::viewer {
namespace {

constexpr float kSliderWidth = 160.0f;  // pixels

// A walking option's box; the setting changes with it.
void option(const char* label, bool on, TrainSettings& settings, void (TrainSettings::*set)(bool)) {
  // The box edits the local copy, and the setter runs only in the frame in which it was clicked.
  if (wrapped_checkbox(label, &on)) (settings.*set)(on);
}

}  // namespace

// Runs anew for each frame drawn: the values are read from the engineer and the settings, shown,
// and written back only on a change.
void TrainModel::draw_cab_section() {
  if (!cabs.driven()) return;
  bool in_cab = engineer.state().mode != kEngineerOff;
  // After a click in_cab already holds the new choice, so the rest of the section appears or goes
  // in the same frame.
  if (ImGui::Checkbox(tr("3D cab view"), &in_cab)) drop_second_cab(in_cab);
  if (!in_cab) return;
  ImGui::SameLine();
  if (cabs.driven()->bound) {
    // Only the switch parts that were found in the shape have a part number of zero or more. The
    // cast gives the size_t that %zu needs.
    const auto shaped = static_cast<std::size_t>(
        std::count_if(cabs.driven()->switch_parts.begin(), cabs.driven()->switch_parts.end(),
                      [](const CabView::NodeFrames& part) { return part.part >= 0; }));
    ImGui::TextUnformatted(trf("(%zu controls in the shape)", shaped).c_str());
  } else {
    ImGui::TextUnformatted(tr("(loading the cab)"));
  }
  // The translated text goes in as an argument, so a percent sign in it is not read as a format.
  ImGui::TextWrapped("%s",
                     tr("Arrows: walk (Shift: run), Enter: stand up / sit down / a door, Ctrl+Enter: "
                        "steps, ladders, through a door, RMB: look round, Alt: captions of the controls"));
  ImGui::TextWrapped("%s",
                     trf("Mouse: a click works a switch, the wheel turns it a step; %s: the window, %s: "
                         "head out",
                         key_label_num0(), key_label_num1())
                         .c_str());
  option(tr("On foot outside: collide with objects (off: only the ground and trains)"),
         settings.walk_collides_objects(), settings, &TrainSettings::set_walk_collides_objects);
  option(tr("Through an open passage door: the next car's salon or cab"), settings.see_through_open_passage(),
         settings, &TrainSettings::set_see_through_open_passage);
  option(tr("And through a shut one (its glass)"), settings.see_through_shut_passage(), settings,
         &TrainSettings::set_see_through_shut_passage);
  // The sliders work on copies; the engineer gets both speeds together once either has moved.
  float walk = engineer.state().walk_speed;
  float run = engineer.state().run_speed;
  ImGui::SetNextItemWidth(kSliderWidth);
  bool changed = ImGui::SliderFloat(tr("Walk, m/s"), &walk, 0.5f, 10.0f, "%.1f");
  ImGui::SetNextItemWidth(kSliderWidth);
  // The |= draws the second slider in any case, where || would leave it out in a frame in which
  // the first one changed. The logarithmic scale keeps walking paces easy to set on a range up to
  // 150.
  changed |=
      ImGui::SliderFloat(tr("With Shift, m/s"), &run, 1.0f, 150.0f, "%.1f", ImGuiSliderFlags_Logarithmic);
  if (changed) engineer.set_speeds(walk, run);
  ImGui::TextWrapped("%s", tr("End: slower, Shift+End: twice the Shift pace. From config.ini "
                              "(engineer.velocity, engineer.velocity1)."));
}

}  // namespace tarvelo::viewer
