// The window and its side panel: the trains, the selected train with its buttons, the "Show"
// options, the status line and the help texts.

#include "tarvelo/core/speed_units.h"
#include "tarvelo/simulation/signals/signal_system.h"
#include "tarvelo/simulation/track/speed_limits.h"
#include "tarvelo/simulation/traffic/traffic_control.h"
#include "tarvelo/simulation/trains/train.h"
#include "tarvelo/viewer/panels/track_control_panel.h"
#include "tarvelo/viewer/scenes/interfaces/train_role.h"
#include "tarvelo/viewer/shell/text/text_table.h"
#include "tarvelo/viewer/train/train_view.h"

#include <imgui.h>

namespace tarvelo::viewer {

// Draws the control window as a side panel beside the map canvas, and fills that panel from a
// fresh list of train summaries. The three drawing methods share the panel's own fields:
// selected_train and selected_signal decide which detail sections appear, placing adds a section
// at the top, and status holds the answer of the last role button. The consist chooser is drawn on
// all three ways out of draw, so it stays usable while the window is closed or collapsed. The side
// panel comes before the canvas, so a selection or option changed there already counts for the map
// in the same frame.
void TrackControlPanel::draw(TrainView& trains, simulation::SignalSystem* signals) {
  if (!open) return draw_consist_chooser(trains);
  if (!centred_once) {
    // The flag is set before a train is looked for, so only the first open frame moves the centre;
    // after that the view is left where the user dragged it.
    centred_once = true;
    if (const simulation::Train* first = trains.first_train()) {
      if (const auto front = first->front(); front && first->rear()) {
        const simulation::WorldPose pose = front->pose();
        std::tie(centre_x, centre_z) = map_point(pose.tile_x, pose.tile_z, pose.x, pose.z);
      }
    }
  }
  ImGui::SetNextWindowSize(ImVec2(1150, 720), ImGuiCond_FirstUseEver);
  // The part after ### is the window's identity, so position and size survive a change of the
  // translated title.
  if (!ImGui::Begin(tr("Track control (Ctrl+Shift+F7, Ctrl+Alt+F7)###track_control"), &open)) {
    // ImGui wants End even when Begin returns false, which is the case for a collapsed window.
    ImGui::End();
    draw_consist_chooser(trains);
    return;
  }
  window_focused = ImGui::IsWindowFocused(ImGuiFocusedFlags_RootAndChildWindows);
  ImGui::BeginChild("panel", ImVec2(320, 0), ImGuiChildFlags_Borders);
  draw_side_panel(trains, signals);
  // EndChild is due whatever BeginChild returned, unlike EndListBox and EndTable below, which
  // belong inside their if.
  ImGui::EndChild();
  ImGui::SameLine();
  // The map handles drags and the wheel itself: without these flags a drag would move the window
  // and the wheel would scroll it instead of zooming.
  ImGui::BeginChild(
      "map", ImVec2(0, 0), ImGuiChildFlags_Borders,
      ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
  draw_canvas(trains, signals);
  ImGui::EndChild();
  ImGui::End();
  // Drawn after End so that their output does not land inside this window.
  draw_signal_info(signals);
  draw_consist_chooser(trains);
}

// Works from top to bottom in one pass, and the buttons act at once: a train picked in the list is
// the one described below it in the same frame, and a status set by a button shows further down.
// Both signals and the parts fetched from trains may be null, and the sections that need them are
// then left out.
void TrackControlPanel::draw_side_panel(TrainView& trains, simulation::SignalSystem* signals) {
  if (placing.active) draw_placing_section(trains);
  ImGui::TextUnformatted(tr("Trains"));
  const std::vector<TrainSummary> summaries = trains.train_summaries();
  // Points into the local summaries, so it must not be kept beyond this call. It stays null when
  // the selected train is gone, which hides the whole train section.
  const TrainSummary* chosen = nullptr;
  if (ImGui::BeginListBox("##trains", ImVec2(-1, 150))) {
    for (const TrainSummary& summary : summaries) {
      const std::string role =
          summary.awake ? std::string(train_role_text(summary.role)) : std::string("STATIC");
      // The id after ## is not displayed; it keeps two rows with the same name, role and speed
      // apart for ImGui.
      const std::string label =
          trf("%s  [%s]  %.0f km/h%s##%llu", summary.name.c_str(), role.c_str(),
              core::kmh_of(double(summary.speed)), summary.marked ? tr("  DERAILED") : "",
              static_cast<unsigned long long>(summary.id));
      if (ImGui::Selectable(label.c_str(), summary.id == selected_train)) selected_train = summary.id;
      // IsItemHovered asks about the item drawn last, so this has to follow the Selectable
      // directly.
      if (ImGui::IsItemHovered() && ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left))
        trains.jump_to_train(summary.id);
      if (summary.id == selected_train) chosen = &summary;
    }
    ImGui::EndListBox();
  }
  // Searched again outside the list box, because the loop above does not run when BeginListBox
  // returns false and the details should still show.
  for (const TrainSummary& summary : summaries)
    if (summary.id == selected_train) chosen = &summary;
  if (chosen) {
    const std::uint64_t id = chosen->id;
    ImGui::SeparatorText(chosen->name.c_str());
    ImGui::TextUnformatted(trf("%s%s, %zu cars, %.0f m", train_role_text(chosen->role),
                               chosen->awake ? "" : tr(" (STATIC: not simulated until moved)"),
                               static_cast<std::size_t>(chosen->cars), chosen->length)
                               .c_str());
    // A negative value means there is no aim to show; 0 is a real aim and reads as 0 km/h.
    if (chosen->driver_value >= 0)
      ImGui::TextUnformatted(
          trf("Test driver aims at %.0f km/h", core::kmh_of(double(chosen->driver_value))).c_str());
    if (signals) {
      const simulation::TrainSignalChoice choice = signals->train_choice(id);
      // The line appears only if the train departs from the defaults in some way. With obeys_info
      // alone it reads "Signals: as they are, obeys info".
      if (choice.has_mode || choice.obeys_distance || choice.obeys_shunting || choice.obeys_info) {
        const char* mode = choice.has_mode ? (choice.mode == 1 ? "SHUNT" : "NORMAL") : tr("as they are");
        ImGui::TextUnformatted(trf("Signals: %s%s%s%s", mode,
                                   choice.obeys_shunting ? tr(", obeys shunting") : "",
                                   choice.obeys_distance ? tr(", obeys distance") : "",
                                   choice.obeys_info ? tr(", obeys info") : "")
                                   .c_str());
      }
    }
    // The text goes through "%s" so that a percent sign in it is printed and not taken as a
    // format.
    ImGui::TextWrapped("%s", tr(trains.path_progress_text(id).c_str()));
    const simulation::Train* train = trains.train_by_id(id);
    // The limit is evaluated from the train's ends, so both must be on the track.
    if (train && train->front() && train->rear() && trains.speed_limits()) {
      const simulation::SpeedLimit limit =
          trains.speed_limits()->evaluate(train->ends(), simulation::TrainCategory::passenger, 3000);
      // A limit of 0 or below counts as none. The next limit is shown only beside a current one; a
      // next limit alone prints nothing.
      if (limit.current > 0 && limit.next > 0)
        ImGui::TextUnformatted(trf("Speed limit %.0f km/h, next %.0f km/h in %.0f m",
                                   core::kmh_of(double(limit.current)), core::kmh_of(double(limit.next)),
                                   limit.next_distance)
                                   .c_str());
      else if (limit.current > 0)
        ImGui::TextUnformatted(trf("Speed limit %.0f km/h", core::kmh_of(double(limit.current))).c_str());
    }
    if (panel_button(tr("Jump to"))) trains.jump_to_train(id);
    ImGui::SameLine();
    // Decides only the button's wording; both wordings lead to edit_path.
    const bool has_path = trains.traffic_control() && trains.traffic_control()->path(id);
    if (editing_path) {
      if (panel_button(tr("Stop editing"))) editing_path = false;
    } else if (panel_button(has_path ? tr("Edit path") : tr("Create path"))) {
      edit_path(trains, id);
    }
    ImGui::SameLine();
    if (panel_button(tr("Cancel path"))) {
      trains.cancel_path(id);
      // Editing ends with the path, which also hides the editing help below in this same frame.
      editing_path = false;
    }
    // The three buttons differ only in the role number, 0, 1 or 2, and the text that comes back
    // replaces the previous status.
    if (panel_button(tr("Drive"))) status = trains.set_train_role(id, 0);
    ImGui::SameLine();
    if (panel_button(tr("Test driver"))) status = trains.set_train_role(id, 1);
    ImGui::SameLine();
    if (panel_button(tr("Stand"))) status = trains.set_train_role(id, 2);
    if (editing_path)
      ImGui::TextWrapped("%s",
                         tr("Editing: right-click the track for start, waiting, reverse and end points; "
                            "a junction to switch it on the path; a point to remove it."));
  }
  // The stored index is checked against the present signal count, since it outlives the frame in
  // which it was picked.
  if (selected_signal && signals && *selected_signal < signals->signals.size()) {
    const std::uint32_t index = *selected_signal;
    const simulation::SignalObject& object = signals->signals[index];
    const std::string name = signal_name ? signal_name(index) : std::string();
    ImGui::SeparatorText(tr("Signal"));
    ImGui::TextUnformatted(trf("%s%sUiD %u, %zu head(s)", name.c_str(), name.empty() ? "" : ", ",
                               object.placement.uid, object.heads.size())
                               .c_str());
    for (const std::uint32_t h : object.heads) {
      // Head numbers index the system's shared head list; one out of range is skipped.
      if (h >= signals->heads.size()) continue;
      const simulation::SignalHead& head = signals->heads[h];
      ImGui::TextWrapped(
          "%s", trf("%s: aspect %s, draw state %.0f, enabled %.0f, block %d, route %d, mode %s%s",
                    head.type ? head.type->display_name.c_str() : "?",
                    formats::signal_aspect_name(static_cast<formats::SignalAspect>(head.aspect_index())),
                    double(head.draw_state), double(head.enabled), signals->block_state(h, 0),
                    signals->route_set(h, 0), signal_mode_name(head.mode),
                    signals->forced_state(h) ? ", OVERRIDE" : "")
                    .c_str());
    }
    if (panel_button(tr("More..."))) signal_window = index;
  }
  ImGui::SeparatorText(tr("Show"));
  if (ImGui::BeginTable("##show", 2)) {
    // Labels stay untranslated here and pass through tr when drawn. A new option needs just one
    // more row; the eight boxes fill four rows of two columns.
    const std::pair<const char*, bool*> boxes[] = {
        {"Signals", &show_signals},           {"Platforms", &show_platforms},
        {"Sidings", &show_sidings},           {"Stations", &show_stations},
        {"Signal names", &show_signal_names}, {"Junction numbers", &show_junction_numbers},
        {"Every path", &show_every_path},     {"Electrification", &show_electrification}};
    for (const auto& [label, flag] : boxes) {
      ImGui::TableNextColumn();
      panel_check(tr(label), flag);
    }
    ImGui::EndTable();
  }
  if (show_electrification) draw_electrification(trains);
  if (!status.empty()) {
    ImGui::Separator();
    ImGui::TextWrapped("%s", tr(status.c_str()));
  }
  ImGui::Separator();
  // The pushed colour must be popped once at the end, or it would tint whatever is drawn later.
  ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
  ImGui::TextWrapped("%s", tr("Wheel: zoom. Right drag: move. Right click: menu.\nLeft click: select. Double "
                              "click a train: follow it."));
  ImGui::TextWrapped("%s", tr("Trains: magenta driven, blue traffic (AI), olive standing.\nJunctions: orange "
                              "reserved, red occupied."));
  ImGui::PopStyleColor();
}

// Shows the consist being placed and the commands for it; called only while placing.active is set.
// Lack of room takes precedence over a collision, so runs_into is mentioned only for a consist
// that fits.
void TrackControlPanel::draw_placing_section(TrainView& trains) {
  ImGui::SeparatorText(tr("Placing a consist"));
  ImGui::TextWrapped("%s", placing.outline.name.c_str());
  ImGui::TextUnformatted(
      trf("%zu cars, %.0f m", placing.outline.car_lengths.size(), placing.outline.total_length).c_str());
  if (!placing.fits)
    ImGui::TextColored(ImVec4(0.9f, 0.1f, 0.1f, 1), "%s", tr("Does not fit: not enough track"));
  else if (!placing.runs_into.empty())
    ImGui::TextColored(ImVec4(0.95f, 0.45f, 0, 1), "%s",
                       trf("Runs into %s", placing.runs_into.c_str()).c_str());
  // While the consist does not fit, the button is greyed and cannot be pressed, so place_consist
  // is not reached from here.
  ImGui::BeginDisabled(!placing.fits);
  if (panel_button(tr("Put it here (Enter)"))) place_consist(trains);
  ImGui::EndDisabled();
  ImGui::SameLine();
  if (panel_button(tr("Turn around (Space)"))) turn_placing(trains);
  // Signed distances in metres: "<< 10 m" passes -10 to nudge_placing, "1 m >" passes 1. The
  // loop's bound of 4 has to follow the number of entries.
  const std::pair<const char*, double> nudges[] = {
      {"<< 10 m", -10}, {"< 1 m", -1}, {"1 m >", 1}, {"10 m >>", 10}};
  for (std::size_t i = 0; i < 4; ++i) {
    if (i) ImGui::SameLine();
    if (panel_button(tr(nudges[i].first))) nudge_placing(trains, nudges[i].second);
  }
  panel_check(tr("As traffic (AI)"), &as_traffic);
  ImGui::SameLine();
  if (panel_button(tr("Drop (Esc)"))) drop_placing();
  draw_new_train_options();
  ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
  ImGui::TextWrapped(
      "%s", tr("Drag a car along the track; click another\ntrack to move it there. Arrows nudge it\n(1 "
               "m, Shift 10 m); > is the way it faces."));
  ImGui::PopStyleColor();
}

}  // namespace tarvelo::viewer
