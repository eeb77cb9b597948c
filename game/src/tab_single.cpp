// The single-player tab: route, consist and path lists beside the trip panel.

#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <cstdio>
#include <string>

#include "tarvelo/core/ascii.h"
#include "tarvelo/game/launcher.h"
#include "tarvelo/game/launcher_state.h"
#include "tarvelo/game/menu_settings.h"
#include "tarvelo/game/menu_style.h"
#include "tarvelo/game/menu_tabs.h"
#include "tarvelo/game/menu_window.h"
#include "tarvelo/viewer/shell/panels/slider_aside.h"
#include "tarvelo/viewer/shell/text/consist_fault_text.h"
#include "tarvelo/viewer/shell/text/text_table.h"

namespace tarvelo::game {

namespace {

using viewer::tr;

// Draws the single-player tab: the lists of routes, consists and paths on the left, the trip panel
// on the right, or a hint leading to Settings while no RTS folder is open. Everything works on the
// launcher's shared state; picks that affect other lists go through its choose methods, while
// time, season, weather and the like are written straight into it. The lists are drawn first, so
// the panel already works with a pick made there in the same frame. A scenario, a situation or a
// start without a train takes over some of the choices, and the two _enabled functions decide
// which widgets are greyed for it.
constexpr const char* seasons[] = {"Spring", "Summer", "Autumn", "Winter"};
constexpr const char* weathers[] = {"Clear", "Snow", "Rain"};
constexpr const char* starts[] = {"Running", "Switched on", "Cold"};
// The position in each of these arrays is the number kept in the state, so the order matters:
// index 3 here is the start without a train, which consist_lists_enabled and the notes of the trip
// panel test as a plain 3. The texts are translated when drawn, not here, so a change of language
// reaches them.
constexpr const char* spawns[] = {"In the cab", "Beside the car", "Above the train",
                                  "No train (fly over the route)"};

constexpr ImGuiChildFlags panel_flags = ImGuiChildFlags_Borders | ImGuiChildFlags_AlwaysUseWindowPadding;

// Turns seconds since midnight into hours and minutes, dropping the odd seconds: 30600 gives
// 08:30, and so does 30659.
std::string clock_text(long long seconds) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d", static_cast<int>((seconds / 3600) % 24),
                static_cast<int>((seconds / 60) % 60));
  return text;
}

// Takes the array by reference so that N comes from its type and the item count cannot drift from
// the table. The value is clamped only for showing and written only on a pick: a stored 7 with
// four seasons shows Winter and stays 7 until the player chooses.
template <std::size_t N>
void option_combo(const char* id, std::int32_t& value, const char* const (&items)[N]) {
  const char* shown[N];
  for (std::size_t i = 0; i < N; ++i) shown[i] = tr(items[i]);
  int v = std::clamp<int>(value, 0, static_cast<int>(N) - 1);
  if (ImGui::Combo(id, &v, shown, static_cast<int>(N))) value = v;
}

void draw_choice_lists(Launcher& launcher);
void draw_trip_panel(Launcher& launcher, float panel_width);

}  // namespace

// Falls back to the path's own name, so a path without a title does not become a blank row.
std::string path_display_name(const formats::TrackPath& path) {
  return path.display_name.empty() ? path.name : path.display_name;
}

std::string activity_display_name(const formats::RouteActivity& entry) {
  return entry.activity.name.empty() ? entry.id : entry.activity.name;
}

// Finds the consist in three steps: the player's service, then in it the train with the player's
// ID, then the service's first train when no ID is given or none matches. The result is empty when
// there is no service or it has no trains, so the caller must expect that.
std::string activity_player_consist(const formats::Activity& activity) {
  const formats::ActivityService* service = activity.player_service();
  if (!service || service->trains.empty()) return {};
  const formats::ActivityTrain* train =
      activity.player_train ? service->find_train(activity.player_train->train_id) : nullptr;
  return (train ? *train : service->trains.front()).consist;
}

// Counts trains, not services: two traffic services with 3 and 2 trains give 5, and services of
// another kind add nothing.
std::size_t traffic_train_count(const formats::Activity& activity) {
  std::size_t trains = 0;
  for (const auto& service : activity.services)
    if (service.kind == formats::ActivityServiceKind::traffic) trains += service.trains.size();
  return trains;
}

// The consist and the path are the player's to choose only when nothing else settles them: not in
// a flight without a train (spawn 3), not with a situation, whose trains replace the consist, and
// not with a scenario. Negative indices mean none chosen.
bool consist_lists_enabled(const Launcher& launcher) {
  const Launcher::State& s = launcher.state();
  return s.spawn != 3 && s.situation_index < 0 && s.activity_index < 0;
}

// A scenario brings its own time, season and weather, so the trip form is greyed as a whole while
// one is selected.
bool trip_enabled(const Launcher& launcher) { return !launcher.selected_activity(); }

namespace {

void draw_choice_lists(Launcher& launcher) {
  Launcher::State& s = launcher.state();
  if (!ImGui::BeginTable(
          "##choice", 3,
          ImGuiTableFlags_Resizable | ImGuiTableFlags_BordersInnerV | ImGuiTableFlags_SizingStretchSame,
          ImGui::GetContentRegionAvail()))
    return;
  // ImGui takes a label's ID only from what follows ###, so the column remains the same one when
  // the count before it changes, for example on another route.
  const std::string route_header =
      std::string(tr("Route")) + "  " + std::to_string(s.routes.size()) + "###route";
  const std::string consist_header =
      std::string(tr("Consist")) + "  " + std::to_string(s.consists.size()) + "###consist";
  const std::string path_header =
      std::string(tr("Train path")) + "  " + std::to_string(s.paths.size()) + "###path";
  ImGui::TableSetupColumn(route_header.c_str());
  ImGui::TableSetupColumn(consist_header.c_str());
  ImGui::TableSetupColumn(path_header.c_str());
  ImGui::TableHeadersRow();
  ImGui::TableNextRow();

  ImGui::TableSetColumnIndex(0);
  if (ImGui::BeginListBox("##routes", ImVec2(-FLT_MIN, -FLT_MIN))) {
    for (int i = 0; i < static_cast<int>(s.routes.size()); ++i)
      // The route already chosen keeps its lists and their choices.
      if (ImGui::Selectable(s.routes[i].c_str(), i == s.route_index) && i != s.route_index)
        launcher.choose_route(i);
    ImGui::EndListBox();
  }

  ImGui::TableSetColumnIndex(1);
  ImGui::BeginDisabled(!consist_lists_enabled(launcher));
  ImGui::SetNextItemWidth(-FLT_MIN);
  ImGui::InputTextWithHint("##filter", tr("search"), s.consist_filter.data(), s.consist_filter.size());
  // Both sides are lowered before the search, so case does not matter for ASCII letters; other
  // letters must match as typed. An empty filter lets every consist through.
  const std::string filter = core::to_lower_ascii(std::string(buffer_text(s.consist_filter)));
  if (ImGui::BeginListBox("##consists", ImVec2(-FLT_MIN, -FLT_MIN))) {
    for (int i = 0; i < static_cast<int>(s.consists.size()); ++i) {
      if (!filter.empty() && core::to_lower_ascii(s.consists[i]).find(filter) == std::string::npos) continue;
      // A consist that has no check result at its index counts as able to run, so a shorter list
      // of checks is never read past its end and marks nothing wrongly in the meantime.
      const bool runs = i >= static_cast<int>(s.consist_checks.size()) || s.consist_checks[i].can_run();
      if (runs) {
        if (ImGui::Selectable(s.consists[i].c_str(), i == s.consist_index)) launcher.choose_consist(i);
        continue;
      }
      // Still chosen like any other, so that the start bar says why it does not start.
      const std::string label = s.consists[i] + "  (" + tr("cannot run") + ")##" + s.consists[i];
      // Only the colour is that of a disabled item; the row itself still takes clicks.
      ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
      if (ImGui::Selectable(label.c_str(), i == s.consist_index)) launcher.choose_consist(i);
      ImGui::PopStyleColor();
      // IsItemHovered asks about the last item drawn, so it must follow the Selectable before
      // another widget comes.
      if (ImGui::IsItemHovered())
        ImGui::SetTooltip("%s", viewer::consist_fault_text(s.consist_checks[i]).c_str());
    }
    ImGui::EndListBox();
  }

  ImGui::TableSetColumnIndex(2);
  // The BeginDisabled of the consist column is still open here and this one nests in it, which is
  // why two EndDisabled follow the list.
  ImGui::BeginDisabled(!consist_lists_enabled(launcher));
  if (ImGui::BeginListBox("##paths", ImVec2(-FLT_MIN, -FLT_MIN))) {
    // A path index of -1 stands for the route's first path, so this row is lit when no path was
    // picked by hand.
    if (ImGui::Selectable(tr("(the route's first path)"), s.path_index < 0)) launcher.choose_path(-1);
    for (int i = 0; i < static_cast<int>(s.paths.size()); ++i) {
      const formats::TrackPath& path = s.paths[i];
      // Two paths may share a display name; the name after ## is not shown but goes into the ID,
      // which keeps their rows apart.
      const std::string label = path_display_name(path) + "##" + path.name;
      if (ImGui::Selectable(label.c_str(), i == s.path_index)) launcher.choose_path(i);
      if (!path.start_name.empty() && ImGui::IsItemHovered())
        ImGui::SetTooltip("%s -> %s (%s)", path.start_name.c_str(), path.end_name.c_str(), path.name.c_str());
    }
    ImGui::EndListBox();
  }
  ImGui::EndDisabled();
  ImGui::EndDisabled();
  ImGui::EndTable();
}

void draw_trip_panel(Launcher& launcher, float panel_width) {
  Launcher::State& s = launcher.state();
  const float label_width = std::clamp(panel_width * 0.48f, 190.0f, 240.0f);
  ImGui::SeparatorText(tr("Trip"));
  const formats::RouteActivity* scenario = launcher.selected_activity();
  bool named_below = false;
  if (begin_form_table("##scenario_form", label_width)) {
    form_row("Scenario");
    ImGui::BeginDisabled(s.activities.empty());
    std::string preview = scenario ? activity_display_name(*scenario) : std::string(tr("none"));
    // A name longer than the field: the field shows the file's name, the note under it the whole.
    const float field =
        ImGui::CalcItemWidth() - ImGui::GetFrameHeight() - 2 * ImGui::GetStyle().FramePadding.x;
    named_below = scenario && ImGui::CalcTextSize(preview.c_str()).x > field;
    if (named_below) preview = scenario->id;
    if (ImGui::BeginCombo("##activity", preview.c_str())) {
      if (ImGui::Selectable(tr("none"), s.activity_index < 0)) launcher.choose_activity(-1);
      for (int i = 0; i < static_cast<int>(s.activities.size()); ++i) {
        const std::string label = activity_display_name(s.activities[i]) + "##" + s.activities[i].id;
        if (ImGui::Selectable(label.c_str(), i == s.activity_index)) launcher.choose_activity(i);
      }
      ImGui::EndCombo();
    }
    ImGui::EndDisabled();
    ImGui::EndTable();
  }
  if (named_below) note_text(activity_display_name(*scenario).c_str());
  // Asked again because the combo above may just have chosen another scenario or none; the notes,
  // the form and the early return below must go by the new choice.
  scenario = launcher.selected_activity();
  if (scenario) {
    const formats::Activity& a = scenario->activity;
    if (!a.starts_in.empty() || !a.ends_in.empty())
      note_text(viewer::trf("From %s to %s", a.starts_in.c_str(), a.ends_in.c_str()).c_str());
    // Season and weather come from the scenario's data, so they are clamped to the arrays before
    // they index them.
    note_text(viewer::trf("Starts at %s, lasts %s; %s, %s", clock_text(a.start_time).c_str(),
                          clock_text(a.duration).c_str(), tr(seasons[std::clamp<int>(a.season, 0, 3)]),
                          tr(weathers[std::clamp<int>(a.weather, 0, 2)]))
                  .c_str());
    if (!a.description.empty()) note_text(a.description.c_str());
    note_text(viewer::trf(
                  "The scenario's events run: its messages (F11), its reports (F8), signals, sounds; its %zu "
                  "traffic trains come out at their times and run as RTS's traffic (block points, the end of "
                  "their paths).",
                  traffic_train_count(a))
                  .c_str());
  } else if (s.activities.empty() && s.route_index >= 0) {
    note_text(tr("The route has no scenarios (RTS_ACT)."));
  }

  ImGui::Spacing();
  ImGui::BeginDisabled(!trip_enabled(launcher));
  if (begin_form_table("##trip", label_width)) {
    form_row("Time");
    // Minutes of the day, 0 to 1439, that is 00:00 to 23:59; 754 is shown as 12:34. As with the
    // combos, a value out of range is corrected for showing and stored only when the slider moves.
    int minutes = std::clamp(s.time_minutes, 0, 1439);
    char time[16];
    std::snprintf(time, sizeof time, "%02d:%02d", minutes / 60, minutes % 60);
    if (viewer::slider_int_aside("##time", &minutes, 0, 1439, time)) s.time_minutes = minutes;
    form_row("Season");
    option_combo("##season", s.season, seasons);
    form_row("Weather");
    option_combo("##weather", s.weather, weathers);
    form_row("Train start");
    option_combo("##start", s.start_mode, starts);
    form_row("Start at");
    option_combo("##spawn", s.spawn, spawns);
    form_row("Situation");
    ImGui::BeginDisabled(s.situations.empty());
    // Both ends are checked before the list is indexed, so an index left over from a longer list
    // shows none rather than reading past the end.
    const bool situation =
        s.situation_index >= 0 && s.situation_index < static_cast<int>(s.situations.size());
    if (ImGui::BeginCombo("##situation", situation ? s.situations[s.situation_index].c_str() : tr("none"))) {
      if (ImGui::Selectable(tr("none"), s.situation_index < 0)) launcher.choose_situation(-1);
      for (int i = 0; i < static_cast<int>(s.situations.size()); ++i)
        if (ImGui::Selectable(s.situations[i].c_str(), i == s.situation_index)) launcher.choose_situation(i);
      ImGui::EndCombo();
    }
    ImGui::EndDisabled();
    ImGui::EndTable();
  }
  ImGui::EndDisabled();
  ImGui::Spacing();
  // The notes below explain the player's own choices, which a scenario overrides.
  if (scenario) return;
  if (s.spawn == 1) note_text(tr("On foot next to the cab car, as RTS starts an activity."));
  if (s.spawn == 3)
    note_text(
        tr("A flight over the route; the first consist put on the track in Track control (Ctrl+Shift+F7 or "
           "Ctrl+Alt+F7) is "
           "yours."));
  if (s.situation_index >= 0)
    note_text(tr("The situation's trains replace the consist chosen here."));
  else if (s.situations.empty())
    note_text(tr("Situations are saved in the game: Train window, Situations."));
}

}  // namespace

void draw_single_tab(Launcher& launcher, float height) {
  Launcher::State& s = launcher.state();
  // Without an open RTS folder there is nothing to list, so the tab offers only the way to
  // Settings. The button merely leaves its request in the shared state: the tab's number and the
  // flag that asks for it to be selected.
  if (!s.vfs) {
    if (ImGui::BeginChild("##single_empty", ImVec2(0, height), panel_flags)) {
      ImGui::TextWrapped("%s",
                         tr("The routes and consists are read from the RTS folder: give it in Settings."));
      ImGui::Spacing();
      if (ImGui::Button(tr("Go to Settings"))) {
        s.tab = 2;
        s.select_tab = true;
      }
    }
    ImGui::EndChild();
    return;
  }
  // The same 36% and limits as the right panel of the network tab, so the dividing line stays put
  // between the two tabs; the lists take the remaining width.
  const float trip_width = std::clamp(ImGui::GetIO().DisplaySize.x * 0.36f, 430.0f, 540.0f);
  if (ImGui::BeginChild(
          "##lists",
          ImVec2(ImGui::GetContentRegionAvail().x - trip_width - ImGui::GetStyle().ItemSpacing.x, height)))
    draw_choice_lists(launcher);
  ImGui::EndChild();
  ImGui::SameLine();
  if (ImGui::BeginChild("##trip_panel", ImVec2(trip_width, height), panel_flags))
    draw_trip_panel(launcher, trip_width);
  ImGui::EndChild();
}

}  // namespace tarvelo::game
