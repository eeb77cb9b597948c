// The menu's one window: the title, the tab bar, the open tab, the start bar and the message line.

#include <imgui.h>

#include <algorithm>
#include <cstdio>

#include "tarvelo/formats/activities/activity.h"
#include "tarvelo/game/launcher.h"
#include "tarvelo/game/launcher_state.h"
#include "tarvelo/game/menu_style.h"
#include "tarvelo/game/menu_tabs.h"
#include "tarvelo/game/menu_window.h"
#include "tarvelo/viewer/shell/panels/interface_setup.h"
#include "tarvelo/viewer/shell/settings/settings_store.h"
#include "tarvelo/viewer/shell/text/text_table.h"

namespace tarvelo::game {

namespace {

using viewer::tr;

// The id follows the translated label. ImGui takes a tab's identity from "###" onwards, so a
// change of language renames the tab without making it a new one.
struct TabItem {
  const char* label;
  const char* id;
  const char* word;
};
// The position here is the tab's number in State::tab, so the order has to match tab_word() and
// the tab_ constants, and the count the loop in draw_tabs().
constexpr TabItem tab_items[] = {
    {"Single player", "###single", "single"}, {"Network game", "###network", "network"},
    {"Settings", "###settings", "settings"},  {"Graphics", "###graphics", "graphics"},
    {"Information", "###info", "info"},
};

}  // namespace

// Draws only the tab bar and reports a click through choose_tab(); the open tab's content is drawn
// later by draw().
void draw_tabs(Launcher& launcher) {
  Launcher::State& s = launcher.state();
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(20, 8));
  ImFont* heading = viewer::heading_font();
  if (heading) ImGui::PushFont(heading);
  // The request to select a tab lasts one frame. ImGui may still report the previous tab as open
  // in that frame, so choose_tab() is held back while forced is set; otherwise the old tab could
  // win over the requested one.
  const bool forced = s.select_tab;
  s.select_tab = false;
  if (ImGui::BeginTabBar("##tabs", ImGuiTabBarFlags_NoTooltip)) {
    for (int tab = 0; tab < 5; ++tab) {
      const std::string label = std::string(tr(tab_items[tab].label)) + tab_items[tab].id;
      const ImGuiTabItemFlags flags = forced && tab == s.tab ? ImGuiTabItemFlags_SetSelected : 0;
      // BeginTabItem is true for the open tab alone, and EndTabItem may be called only then.
      if (!ImGui::BeginTabItem(label.c_str(), nullptr, flags)) continue;
      ImGui::EndTabItem();
      if (!forced && s.tab != tab) launcher.choose_tab(tab);
    }
    ImGui::EndTabBar();
  }
  if (heading) ImGui::PopFont();
  ImGui::PopStyleVar();
}

// Builds the two lines beside the start button; the flag between them says whether the first is
// drawn dimmed. With file_names a scenario is shown by its id instead of its display name, which
// draw_start_bar() asks for when the long text does not fit.
StartSummary start_bar_summary(const Launcher& launcher, bool file_names) {
  const Launcher::State& s = launcher.state();
  constexpr const char* separator = "  \u00b7  ";
  constexpr const char* seasons[] = {"Spring", "Summer", "Autumn", "Winter"};
  constexpr const char* weathers[] = {"Clear", "Snow", "Rain"};
  if (s.tab == 1) {
    const std::string address = launcher.address_text();
    const std::string nick = launcher.nick_text();
    return {std::string(address.empty() ? tr("no server address") : address.c_str()) + separator +
                (nick.empty() ? tr("no nick") : nick.c_str()),
            false, tr("The route, the time and the train come from the server.")};
  }
  // The indices may be negative or stale against their lists, so they are tested before anything
  // is looked up.
  const bool route = s.route_index >= 0 && s.route_index < static_cast<int>(s.routes.size());
  const bool situation = s.situation_index >= 0 && s.situation_index < static_cast<int>(s.situations.size());
  const bool activity = s.activity_index >= 0;
  const bool consist = s.consist_index >= 0 && s.consist_index < static_cast<int>(s.consists.size());
  // Spawn 3 means no train, so a route alone is enough there. Any other spawn needs a situation,
  // an activity or a consist as well.
  if (!route || (s.spawn != 3 && !situation && !activity && !consist))
    return {tr("Choose a route and a consist."), true, {}};
  // Minutes since midnight: 605 gives 10 and 5, shown as 10:05.
  const int hours = s.time_minutes / 60;
  const int minutes = s.time_minutes % 60;
  const char* season = tr(seasons[std::clamp(s.season, 0, 3)]);
  const char* weather = tr(weathers[std::clamp(s.weather, 0, 2)]);
  const std::string& route_name = s.routes[s.route_index];
  char text[1024];
  // The check above has returned for this case when no consist is chosen, so consist_index is
  // valid in here.
  if (s.spawn != 3 && !situation && !activity) {
    std::string path = tr("(the route's first path)");
    if (s.path_index >= 0 && s.path_index < static_cast<int>(s.paths.size()))
      path = path_display_name(s.paths[s.path_index]);
    std::snprintf(text, sizeof text, "%s  \u00b7  %02d:%02d  \u00b7  %s  \u00b7  %s", path.c_str(), hours,
                  minutes, season, weather);
    // A consist that cannot run shows its reason in place of the path, time and weather.
    if (std::string fault = launcher.consist_fault(); !fault.empty())
      return {route_name + separator + s.consists[s.consist_index], false, std::move(fault)};
    return {route_name + separator + s.consists[s.consist_index], false, text};
  }
  // A chosen situation goes before a chosen scenario. The scenario's start_time is in seconds and
  // wraps at midnight: 90000 is hour 25 and shows as 01:00.
  if (const formats::RouteActivity* scenario = launcher.selected_activity(); scenario && !situation) {
    // The scenario sets the train, the time, the season and the weather.
    const formats::Activity& a = scenario->activity;
    const std::string player_consist = activity_player_consist(a);
    std::snprintf(text, sizeof text, "%s  \u00b7  %02d:%02d  \u00b7  %s  \u00b7  %s",
                  file_names ? scenario->id.c_str() : activity_display_name(*scenario).c_str(),
                  static_cast<int>((a.start_time / 3600) % 24), static_cast<int>((a.start_time / 60) % 60),
                  tr(seasons[std::clamp<int>(a.season, 0, 3)]),
                  tr(weathers[std::clamp<int>(a.weather, 0, 2)]));
    return {route_name + separator +
                (player_consist.empty() ? std::string(tr("no player train")) : player_consist),
            false, text};
  }
  // Left for this point are a situation and a start without a train. An activity index for which
  // selected_activity() gives null also ends here and reads as no train.
  const std::string train = situation ? viewer::trf("situation %s", s.situations[s.situation_index].c_str())
                                      : std::string(tr("no train"));
  std::snprintf(text, sizeof text, "%02d:%02d  \u00b7  %s  \u00b7  %s", hours, minutes, season, weather);
  return {route_name + separator + train, false, text};
}

// Only the single-player and network tabs start a game, so the others give the bar's height to
// their content.
bool start_bar_shown(const Launcher& launcher) {
  return launcher.state().tab == 0 || launcher.state().tab == 1;
}

// Cancelling is offered for a network game that is still on its way in. A single-player game, or a
// network game past these phases, has to be closed in its own window.
bool cancel_shown(const Launcher& launcher) {
  const Launcher::State& s = launcher.state();
  return s.game_process && s.game_is_network && s.phase >= 1 && s.phase <= 3;
}

// One game at a time: a living game_process blocks the button whatever the tab. is_ready() takes
// the start mode, 1 for network and 0 for the rest, not the tab number.
bool start_enabled(const Launcher& launcher) {
  const Launcher::State& s = launcher.state();
  return !s.game_process && launcher.is_ready(s.tab == tab_network ? 1 : 0);
}

// The order matters: a connecting game also has a game_process, so the cancel case must be tested
// before the running one.
const char* start_label(const Launcher& launcher) {
  const Launcher::State& s = launcher.state();
  if (cancel_shown(launcher)) return tr("Cancel");
  if (s.game_process) return tr("The game is running");
  return s.tab == 1 ? tr("Connect") : tr("Start");
}

// Puts the summary on the left and the button on the right, both centred on the same band.
// message_reserve is the height draw() keeps free below for the status message.
void draw_start_bar(Launcher& launcher, float width, float height, float message_reserve) {
  const std::int32_t tab = launcher.state().tab;
  const float line = ImGui::GetTextLineHeightWithSpacing();
  // With 80 pixels left, no message and a height of 46 the bar starts 17 pixels down. The lower
  // bound of 0 keeps it from climbing over the content in a small window.
  const float bar_top = ImGui::GetCursorPosY() +
                        std::max((ImGui::GetContentRegionAvail().y - message_reserve - height) * 0.5f, 0.0f);
  ImGui::SetCursorPosY(bar_top + std::max((height - 2 * line) * 0.5f, 0.0f));
  ImGui::BeginGroup();
  // The lines stop short of the button: a scenario's long name gives way to its file's.
  const float room = ImGui::GetWindowContentRegionMax().x - width - 2 * ImGui::GetStyle().ItemSpacing.x -
                     ImGui::GetCursorPosX();
  StartSummary summary = start_bar_summary(launcher);
  // Just the second line is measured, as it holds the scenario's name. If the shorter text is
  // still too wide, the wrap position below breaks it.
  if (ImGui::CalcTextSize(summary.second.c_str()).x > room) summary = start_bar_summary(launcher, true);
  ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + room);
  if (summary.first_disabled)
    ImGui::TextDisabled("%s", summary.first.c_str());
  else
    ImGui::TextUnformatted(summary.first.c_str());
  if (!launcher.consist_fault().empty())
    warning_text(summary.second.c_str());
  else if (!summary.second.empty())
    ImGui::TextDisabled("%s", summary.second.c_str());
  ImGui::PopTextWrapPos();
  ImGui::EndGroup();
  // Leaves the text group and goes back to the bar's top, so the button's place does not depend on
  // how many lines the summary took.
  ImGui::SetCursorPos(ImVec2(ImGui::GetWindowContentRegionMax().x - width, bar_top));
  ImFont* heading = viewer::heading_font();
  if (heading) ImGui::PushFont(heading);
  if (cancel_shown(launcher)) {
    push_button_colours(stop_colours);
    if (ImGui::Button(tr("Cancel"), ImVec2(width, height))) launcher.cancel_game();
    // Matches the three colours that push_button_colours() pushes; a different count would
    // unbalance ImGui's style stack.
    ImGui::PopStyleColor(3);
  } else {
    // A disabled button never reports a click, so start_game() is not reached while a game runs or
    // the choices are incomplete.
    ImGui::BeginDisabled(!start_enabled(launcher));
    push_button_colours(go_colours);
    if (ImGui::Button(start_label(launcher), ImVec2(width, height))) launcher.start_game(tab);
    ImGui::PopStyleColor(3);
    ImGui::EndDisabled();
  }
  if (heading) ImGui::PopFont();
}

// Draws one frame of the whole menu, top to bottom. Heights are worked out before the content,
// since the start bar and the message have to find room beneath it.
void Launcher::draw() {
  State& s = *state_;
  // Needs a name: the style is pushed by the constructor and popped by the destructor at the end
  // of draw(), after ImGui::End(). An unnamed temporary would be popped at once.
  const MenuStyle style;
  ImGui::SetNextWindowPos(ImVec2(0, 0), ImGuiCond_Always, ImVec2(0, 0));
  ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
  ImGui::Begin("##launcher", nullptr,
               ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                   ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoCollapse |
                   ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus);
  ImFont* title = viewer::title_font();
  if (title) ImGui::PushFont(title);
  ImGui::TextUnformatted("Tarvelo");
  if (title) ImGui::PopFont();
  // Comes before anything that reads s.tab, because a click in the bar calls choose_tab().
  draw_tabs(*this);
  ImGui::Spacing();

  const bool bar = start_bar_shown(*this);
  const float spacing = ImGui::GetStyle().ItemSpacing.y;
  // A game's messages stand under the start bar of the tab that started it.
  const bool message = !s.status_message.empty() && (s.status_tab < 0 || s.status_tab == s.tab);
  const float message_reserve = message ? 2 * ImGui::GetTextLineHeightWithSpacing() : 0.0f;
  const float reserve = bar ? 4 * spacing + 46 : 2 * spacing;
  // With MenuStyle's vertical spacing of 7 the bar reserves 74 pixels, and 6 more are taken off,
  // so 600 available pixels leave 520 for the tab, less two text lines if there is a message. Very
  // low windows still get 200, and the rest then runs past the bottom edge.
  const float content = std::max(ImGui::GetContentRegionAvail().y - (reserve + 6) - message_reserve, 200.0f);

  // Locks the choices while a game runs. The tab bar, the update popup and the start bar lie
  // outside this pair, so Cancel stays usable.
  ImGui::BeginDisabled(static_cast<bool>(s.game_process));
  switch (s.tab) {
    case tab_single:
      draw_single_tab(*this, content);
      break;
    case tab_network:
      draw_network_tab(*this, content);
      break;
    case tab_settings:
      draw_settings_tab(*this, content);
      break;
    case tab_graphics:
      draw_graphics_tab(*this, content);
      break;
    default:
      draw_info_tab(*this, content);
      break;
  }
  ImGui::EndDisabled();
  draw_update_popup(*this);
  ImGui::Separator();
  if (bar) draw_start_bar(*this, 240, 46, message_reserve);
  if (message) {
    if (s.phase == phase_failed)
      failure_text(s.status_message.c_str());
    else
      warning_text(s.status_message.c_str());
  }
  ImGui::End();
}

}  // namespace tarvelo::game
